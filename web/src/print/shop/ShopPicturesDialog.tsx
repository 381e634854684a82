// The shop pictures dialog: which pictures at which sizes, their format and
// ground, what the listing shows, and a preview of one picture redrawn a
// moment after the last change.
import { useEffect, useRef, useState } from 'react';
import { DialogFrame } from '../../overlays/DialogFrame';
import { useOverlayContext } from '../../overlays/context';
import type { DialogViewProps } from '../../overlays/dialog-views';
import type { CanvasLike } from '../../render/types';
import { SHOP_BACKGROUND_IDS, type ShopBackgroundId, type ShopPictureKind } from './shop-drawings';
import { SHOP_PICTURES_DIALOG } from './dialog-kind';
import './shop-dialog.css';

export { SHOP_PICTURES_DIALOG };
export const SHOP_KINDS: readonly ShopPictureKind[] = ['cover', 'chart', 'colors', 'closeup'];
/** The preview waits this long after the last change, so dragging a slider draws once. */
export const SHOP_PREVIEW_DELAY_MS = 30;
export const SHOP_PREVIEW_LONG_SIDE = 720;

export interface ShopSizeChoice { id: string; width: number; height: number }

export interface ShopChoice {
  kinds: ShopPictureKind[];
  sizes: ShopSizeChoice[];
  format: 'png' | 'jpeg';
  background: ShopBackgroundId;
  titleOnCover: boolean;
  caption: boolean;
  peekPercent: number;
}

export interface ShopSaveHooks {
  onProgress(done: number, total: number): void;
  /** Asks in the dialog whether to replace pictures already in the folder. */
  confirmReplace(question: string): Promise<boolean>;
}

export interface ShopDialogDeps {
  sizes: readonly ShopSizeChoice[];
  kinds: readonly ShopPictureKind[];
  peekPercent: { min: number; max: number; default: number };
  /** Draws one picture at the given size for the preview; null when it cannot be drawn. */
  preview(kind: ShopPictureKind, width: number, height: number, choice: ShopChoice): Promise<CanvasLike | null>;
  /** Saves the set; false when cancelled or failed (the failure is shown by the caller). */
  save(choice: ShopChoice, hooks: ShopSaveHooks): Promise<boolean>;
}

/** The preview's size: at most 720 pixels on the long side, at least 320 on each. */
export function previewSize(width: number, height: number): { width: number; height: number } {
  const k = Math.min(1, SHOP_PREVIEW_LONG_SIDE / Math.max(width, height));
  return { width: Math.max(320, Math.round(width * k)), height: Math.max(320, Math.round(height * k)) };
}

export function ShopPicturesDialog({ dialog, close }: DialogViewProps) {
  const { t } = useOverlayContext();
  const deps = dialog.deps as ShopDialogDeps;
  const [choice, setChoice] = useState<ShopChoice>(() => ({
    kinds: SHOP_KINDS.filter((k) => deps.kinds.includes(k)),
    sizes: [...deps.sizes],
    format: 'png',
    background: 'plain',
    titleOnCover: true,
    caption: true,
    peekPercent: deps.peekPercent.default,
  }));
  const [shown, setShown] = useState<ShopPictureKind>(() => choice.kinds[0] ?? 'cover');
  const [working, setWorking] = useState<{ done: number; total: number } | null>(null);
  const [question, setQuestion] = useState<{ text: string; answer(yes: boolean): void } | null>(null);
  const previewRef = useRef<HTMLCanvasElement | null>(null);
  const update = (change: Partial<ShopChoice>) => setChoice((c) => ({ ...c, ...change }));
  const toggle = <T,>(list: readonly T[], item: T, on: boolean, order: readonly T[]) =>
    order.filter((x) => (x === item ? on : list.includes(x)));

  const previewKind = choice.kinds.includes(shown) ? shown : choice.kinds[0] ?? null;
  const previewAt = choice.sizes[0] ?? null;
  useEffect(() => {
    if (!previewKind || !previewAt) return;
    let live = true;
    const timer = setTimeout(() => {
      const size = previewSize(previewAt.width, previewAt.height);
      void deps.preview(previewKind, size.width, size.height, choice).then((picture) => {
        const target = previewRef.current;
        if (!live || !picture || !target) return;
        target.width = picture.width;
        target.height = picture.height;
        target.getContext('2d')?.drawImage(picture as unknown as CanvasImageSource, 0, 0);
      }).catch(() => undefined);
    }, SHOP_PREVIEW_DELAY_MS);
    return () => { live = false; clearTimeout(timer); };
  }, [deps, choice, previewKind, previewAt]);

  const save = async () => {
    setWorking({ done: 0, total: choice.kinds.length * choice.sizes.length });
    try {
      const saved = await deps.save(choice, {
        onProgress: (done, total) => setWorking({ done, total }),
        confirmReplace: (text) => new Promise<boolean>((resolve) => setQuestion({ text, answer: (yes) => { setQuestion(null); resolve(yes); } })),
      });
      if (saved) close();
    } finally {
      setWorking(null);
    }
  };

  const busy = working !== null;
  const empty = choice.kinds.length === 0 || choice.sizes.length === 0;
  return (
    <DialogFrame kind={SHOP_PICTURES_DIALOG} className="ql-shop" title={t('shop.title')} onClose={close}
      buttons={<>
        {busy && <span role="status">{t('shop.working', { done: working.done, total: working.total })}</span>}
        <button type="button" className="ql-button ql-button--primary" disabled={busy || empty} data-shop-action="save" onClick={() => void save()}>{t('shop.save')}</button>
        <button type="button" className="ql-button" onClick={close}>{t('shop.close')}</button>
      </>}>
      {question && (
        <div role="alertdialog" aria-label={question.text} className="ql-shop__question">
          <p>{question.text}</p>
          <button type="button" className="ql-button ql-button--primary" autoFocus onClick={() => question.answer(true)}>{t('shop.replaceYes')}</button>
          <button type="button" className="ql-button" onClick={() => question.answer(false)}>{t('shop.replaceNo')}</button>
        </div>
      )}
      <div className="ql-shop__layout">
        <div className="ql-shop__options">
          <fieldset disabled={busy}>
            <legend>{t('shop.pictures')}</legend>
            {SHOP_KINDS.map((kind, i) => (
              <label key={kind} className="ql-switch">
                <input type="checkbox" data-shop-kind={kind} checked={choice.kinds.includes(kind)} {...(i === 0 ? { 'data-autofocus': true } : {})}
                  onChange={(e) => update({ kinds: toggle(choice.kinds, kind, e.currentTarget.checked, SHOP_KINDS) })} />
                {t(`shop.kind.${kind}`)}
              </label>
            ))}
          </fieldset>
          <fieldset disabled={busy}>
            <legend>{t('shop.sizes')}</legend>
            {deps.sizes.map((size) => (
              <label key={size.id} className="ql-switch">
                <input type="checkbox" data-shop-size={size.id} checked={choice.sizes.includes(size)}
                  onChange={(e) => update({ sizes: toggle(choice.sizes, size, e.currentTarget.checked, deps.sizes) })} />
                {t('shop.size', { id: size.id, width: size.width, height: size.height })}
              </label>
            ))}
          </fieldset>
          <fieldset disabled={busy}>
            <legend>{t('shop.format')}</legend>
            {(['png', 'jpeg'] as const).map((format) => (
              <label key={format}>
                <input type="radio" name="ql-shop-format" checked={choice.format === format} onChange={() => update({ format })} />
                {t(`shop.format.${format}`)}
              </label>
            ))}
          </fieldset>
          <label>
            {t('shop.background')}
            <select value={choice.background} disabled={busy} onChange={(e) => update({ background: e.currentTarget.value as ShopBackgroundId })}>
              {SHOP_BACKGROUND_IDS.map((id) => <option key={id} value={id}>{t(`shop.background.${id}`)}</option>)}
            </select>
          </label>
          <label className="ql-switch">
            <input type="checkbox" checked={choice.titleOnCover} disabled={busy} onChange={(e) => update({ titleOnCover: e.currentTarget.checked })} />
            {t('shop.titleOnCover')}
          </label>
          <label className="ql-switch">
            <input type="checkbox" checked={choice.caption} disabled={busy} onChange={(e) => update({ caption: e.currentTarget.checked })} />
            {t('shop.showCaption')}
          </label>
          <label>
            {t('shop.peek', { percent: choice.peekPercent })}
            <input type="range" min={deps.peekPercent.min} max={deps.peekPercent.max} step={1} value={choice.peekPercent} disabled={busy}
              onChange={(e) => update({ peekPercent: Number(e.currentTarget.value) })} />
          </label>
        </div>
        <div className="ql-shop__preview">
          <label>
            {t('shop.previewOf')}
            <select value={previewKind ?? ''} disabled={choice.kinds.length === 0} onChange={(e) => setShown(e.currentTarget.value as ShopPictureKind)}>
              {choice.kinds.map((kind) => <option key={kind} value={kind}>{t(`shop.kind.${kind}`)}</option>)}
            </select>
          </label>
          <canvas ref={previewRef} role="img" aria-label={t('shop.previewLabel')} className="ql-shop__canvas" />
        </div>
      </div>
    </DialogFrame>
  );
}
