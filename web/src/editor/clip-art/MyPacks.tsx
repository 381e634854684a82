/**
 * "My packs" in the clip-art dialog: the user's graphics packs, each pack's
 * graphics, and a graphic's detail with its size, colouring and (for logos)
 * the user's words, placed as a floating piece that uses the chart's own
 * colours where they are very close.
 */
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import { stitchFonts } from '../../lettering';
import { actionMessageKey, type GraphicPack, type GraphicsLibrary, type PackGraphic } from '../../store';
import { PackDrawing } from '../../store/pages';
import type { EditorController } from '../canvas/controller';
import { startFloatingPiece } from '../tools/pieces';
import { closeClipArt } from './close';
import { handleGridKey } from './grid-keys';
import { packArtToBlock } from './pack-block';
import { cutTyped, fillTextSlots } from './pack-words';

type T = (key: string, vars?: Record<string, string | number>) => string;

export interface PacksSource {
  library: GraphicsLibrary;
  storeEnabled: boolean;
  openStore(): void;
}

export const packsOf = (ctl: EditorController): PacksSource | null =>
  ((ctl.props.clipArt as { packs?: PacksSource } | null | undefined)?.packs ?? null);

const THUMB = 84;

/** The preview's largest side for a pane of that height. */
export function previewSide(paneHeight: number, logo: boolean): number {
  const within = Math.min(logo ? 260 : 200, paneHeight - (logo ? 350 : 180));
  return Math.max(72, Math.min(260, within));
}

/** The size indices a graphic offers: for a logo only those with text slots. */
export function offeredSizes(graphic: PackGraphic): number[] {
  const all = graphic.sizes.map((_, i) => i);
  if (graphic.kind !== 'logo') return all;
  return all.filter((i) => graphic.logo?.slots.some((s) => s.sizeIndex === i));
}

function GraphicDetail({ ctl, t, graphic, onBack }: { ctl: EditorController; t: T; graphic: PackGraphic; onBack: () => void }) {
  const offered = offeredSizes(graphic);
  const [sizeIndex, setSizeIndex] = useState(offered[1] ?? offered[0] ?? 0);
  const [colouring, setColouring] = useState<'full' | 'simple'>('full');
  const [typed, setTyped] = useState<Record<string, string>>(() => Object.create(null) as Record<string, string>);
  const [fontId, setFontId] = useState<string>(stitchFonts.defaultId);
  const [failed, setFailed] = useState(false);
  const size = graphic.sizes[sizeIndex]!;
  const slots = (graphic.logo?.slots ?? []).filter((s) => s.sizeIndex === sizeIndex);
  const font = stitchFonts.byId(fontId) ?? stitchFonts.list[0]!;
  const filled = useMemo(
    () => (graphic.kind === 'logo' ? fillTextSlots(size, colouring, slots, sizeIndex, typed, font) : null),
    // The slots follow from the size.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [graphic, size, colouring, sizeIndex, typed, font],
  );
  const drawing = size[colouring];
  const cells = filled?.cells ?? drawing.cells;
  const logo = graphic.kind === 'logo';
  const side = previewSide(typeof window === 'undefined' ? 600 : window.innerHeight * 0.8, logo);
  const missing = [...new Set(Object.values(filled?.slots ?? {}).flatMap((s) => (s.state === 'ok' ? s.missing : [])))];

  const insert = () => {
    setFailed(false);
    try {
      const block = packArtToBlock({ palette: drawing.palette, cells }, size.cols, size.rows, ctl.doc.pattern.palette);
      if (!startFloatingPiece(ctl, block, graphic.name, undefined, ctl.t('clipArt.inserted', { name: graphic.name }))) return;
      closeClipArt(ctl);
    } catch {
      setFailed(true);
    }
  };

  return (
    <div className="ql-clipart__detail" data-graphic={graphic.id}>
      <button type="button" onClick={onBack}>{t('clipArt.back')}</button>
      <h3>{graphic.name}</h3>
      <div className="ql-clipart__pic">
        <PackDrawing cells={cells} palette={drawing.palette} cols={size.cols} rows={size.rows} aspect={ctl.doc.pattern.grid.cellAspect || 1} size={side} label={graphic.name} />
      </div>
      <div role="radiogroup" aria-label={t('clipArt.sizes')} className="ql-clipart__row">
        {offered.map((i) => (
          <button key={i} type="button" role="radio" aria-checked={i === sizeIndex} onClick={() => setSizeIndex(i)}>
            {t('clipArt.packs.size', { cols: graphic.sizes[i]!.cols, rows: graphic.sizes[i]!.rows })}
          </button>
        ))}
      </div>
      <div role="radiogroup" aria-label={t('clipArt.packs.colouring')} className="ql-clipart__row">
        {(['full', 'simple'] as const).map((c) => (
          <button key={c} type="button" role="radio" aria-checked={c === colouring} onClick={() => setColouring(c)}>
            {t(`clipArt.packs.${c}`, { count: size[c].palette.length })}
          </button>
        ))}
      </div>
      {!logo && <p>{t('clipArt.packs.artNote')}</p>}
      {logo && (
        <>
          {slots.map((slot) => {
            const state = filled?.slots[slot.id];
            return (
              <div key={slot.id} className="ql-clipart__field">
                <label>
                  <span>{slot.label}</span>{' '}
                  <span>{t('clipArt.packs.upTo', { count: slot.maxChars })}</span>
                  <input type="text" data-slot={slot.id} value={Object.hasOwn(typed, slot.id) ? typed[slot.id] : ''}
                    onChange={(e) => {
                      const value = cutTyped(e.target.value, slot.maxChars);
                      setTyped((prev) => Object.assign(Object.create(null) as Record<string, string>, prev, { [slot.id]: value }));
                    }} />
                </label>
                {state?.state === 'tooBig' && <p role="alert">{t('clipArt.packs.tooLong', { count: state.fits })}</p>}
              </div>
            );
          })}
          {missing.length > 0 && <p role="status">{t('clipArt.packs.missing', { chars: missing.join(' ') })}</p>}
          <label className="ql-clipart__row">
            <span>{t('clipArt.packs.letters')}</span>
            <select value={font.id} onChange={(e) => setFontId(e.target.value)}>
              {stitchFonts.list.map((f) => <option key={f.id} value={f.id}>{f.name}</option>)}
            </select>
          </label>
          <p>{t('clipArt.packs.wordsNote')}</p>
        </>
      )}
      <div className="ql-clipart__row">
        <button type="button" className="ql-primary" data-autofocus data-action="insert" disabled={filled !== null && !filled.ready} onClick={insert}>{t('clipArt.insert')}</button>
      </div>
      {failed && <p role="alert" className="ql-clipart__error">{t('clipArt.packs.insertFailed')}</p>}
    </div>
  );
}

export function MyPacks({ ctl, t, packs }: { ctl: EditorController; t: T; packs: PacksSource }) {
  const { library } = packs;
  const state = useSyncExternalStore(library.subscribe, library.getSnapshot);
  const [selected, setSelected] = useState<string | null>(null);
  const [pack, setPack] = useState<{ id: string; version: number | null; pack: GraphicPack | null } | null>(null);
  const [open, setOpen] = useState<PackGraphic | null>(null);
  const [downloading, setDownloading] = useState(false);
  const [downloadFailure, setDownloadFailure] = useState<string | null>(null);
  // The one graphic in the tab order; the arrows move it, as in the clip art's own grid.
  const [focusAt, setFocusAt] = useState(0);
  const grid = useRef<HTMLDivElement | null>(null);
  // Back from a graphic's detail puts the focus on its card.
  const [backTo, setBackTo] = useState<number | null>(null);
  useEffect(() => void library.refresh(), [library]);
  useEffect(() => {
    if (open || backTo === null) return;
    grid.current?.querySelectorAll<HTMLElement>('[role="option"]')[backTo]?.focus();
    setBackTo(null);
  }, [open, backTo]);

  const list = [...state.packs].sort((a, b) => (a.listing?.name ?? a.id).localeCompare(b.listing?.name ?? b.id));
  const entry = list.find((p) => p.id === selected) ?? list[0];

  useEffect(() => {
    if (!entry?.downloaded) return;
    let live = true;
    void library.load(entry.id).then((loaded) => live && setPack({ id: entry.id, version: entry.version, pack: loaded }));
    return () => {
      live = false;
    };
  }, [library, entry?.id, entry?.version, entry?.downloaded]);

  if (state.status !== 'ready') return <p role="status">{t('clipArt.packs.looking')}</p>;
  if (!entry) {
    return (
      <div>
        <p>{t('clipArt.packs.none')}</p>
        {packs.storeEnabled && (
          <button type="button" className="ql-primary" data-autofocus onClick={() => {
            closeClipArt(ctl);
            packs.openStore();
          }}>{t('clipArt.packs.getMore')}</button>
        )}
      </div>
    );
  }
  if (open) return <GraphicDetail ctl={ctl} t={t} graphic={open} onBack={() => { setBackTo(focusAt); setOpen(null); }} />;

  const download = async () => {
    setDownloading(true);
    setDownloadFailure(null);
    const outcome = await library.download(entry.id);
    setDownloading(false);
    if (outcome !== 'complete') setDownloadFailure(t(actionMessageKey(outcome)));
  };

  let body;
  if (!entry.downloaded) {
    body = (
      <div>
        <p>{t('clipArt.packs.notHere')}</p>
        <button type="button" className="ql-primary" disabled={downloading} onClick={() => void download()}>
          {downloading ? t('store.v2.pack.downloading') : t('store.v2.pack.download')}
        </button>
        {downloadFailure && <p role="alert">{downloadFailure}</p>}
      </div>
    );
  } else if (pack === null || pack.id !== entry.id || pack.version !== entry.version) {
    body = <p role="status">{t('clipArt.packs.looking')}</p>;
  } else if (pack.pack === null) {
    body = <p role="alert">{t(actionMessageKey(library.failure(entry.id) ?? 'downloadOpen'))}</p>;
  } else {
    const graphics = pack.pack.graphics;
    const at = Math.min(focusAt, Math.max(0, graphics.length - 1));
    const onGridKey = (e: KeyboardEvent<HTMLDivElement>) => {
      handleGridKey(e, grid.current, graphics, at, setFocusAt, setOpen);
    };
    body = (
      <>
        <div ref={grid} role="listbox" aria-label={t('clipArt.packs.graphics')} className="ql-clipart__grid" onKeyDown={onGridKey}>
          {graphics.map((g, i) => {
            const first = g.sizes[0]!;
            return (
              <div key={g.id} role="option" aria-selected={i === at} aria-label={g.name} tabIndex={i === at ? 0 : -1} className="ql-clipart__card" data-graphic={g.id}
                onClick={() => { setFocusAt(i); setOpen(g); }}
                onFocus={() => setFocusAt(i)}>
                <div className="ql-clipart__pic">
                  <PackDrawing cells={first.full.cells} palette={first.full.palette} cols={first.cols} rows={first.rows} aspect={ctl.doc.pattern.grid.cellAspect || 1} size={THUMB} label={g.name} />
                </div>
                <span>{g.name}</span>
              </div>
            );
          })}
        </div>
        <p>{t('clipArt.packs.pick')}</p>
      </>
    );
  }

  return (
    <div className="ql-clipart__body">
      <nav className="ql-clipart__side" aria-label={t('clipArt.packs.list')}>
        {list.map((p) => (
          <button key={p.id} type="button" aria-current={p.id === entry.id} onClick={() => { setSelected(p.id); setDownloadFailure(null); setFocusAt(0); }}>
            {p.listing?.name ?? p.id}
          </button>
        ))}
      </nav>
      <div>{body}</div>
    </div>
  );
}
