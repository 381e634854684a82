/**
 * The palette strip's colorways button and its pop-over: one row per
 * colorway (dots of its first colours, its name, pressed when active), with
 * rename, move and delete while the chart is editable, then add and suggest.
 */
import { useEffect, useRef, useState } from 'react';
import type { EditorController } from '../canvas/controller';
import { colorwayDots, MAX_COLORWAY_NAME, readColorways, runColorwayOp, type ColorwayOp } from '../colorways';
import { useDocumentRevision } from '../react-bindings';

export function ColorwaysButton({ ctl }: { ctl: EditorController }) {
  useDocumentRevision(ctl.doc);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement | null>(null);
  const state = readColorways(ctl.doc.pattern, ctl.t('colorways.original'));
  const active = state.colorways.find((c) => c.id === state.activeId)!;
  return (
    <>
      <button ref={button} type="button" className="ql-strip__tool" aria-haspopup="dialog" aria-expanded={open} onClick={() => setOpen(!open)}>
        {ctl.t('colorways.button', { name: active.name })}
      </button>
      {open && <ColorwaysPopover ctl={ctl} onClose={() => { setOpen(false); button.current?.focus(); }} />}
    </>
  );
}

export function ColorwaysPopover({ ctl, onClose }: { ctl: EditorController; onClose: () => void }) {
  useDocumentRevision(ctl.doc);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const [error, setError] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  // The field's blur after Enter or Escape must not rename (again).
  const fieldDone = useRef(false);
  const ref = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    ref.current?.querySelector<HTMLElement>('[aria-pressed="true"]')?.focus();
  }, []);
  const state = readColorways(ctl.doc.pattern, t('colorways.original'));
  const editable = ctl.canEdit();
  const act = (op: ColorwayOp) => setError(runColorwayOp(ctl, op));
  const ids = state.colorways.map((c) => c.id);
  const move = (at: number, step: -1 | 1) => {
    const order = [...ids];
    [order[at], order[at + step]] = [order[at + step]!, order[at]!];
    act({ kind: 'reorder', ids: order });
  };
  const rename = (id: string, before: string, value: string) => {
    setRenaming(null);
    // The field goes away: keep the keys inside the pop-over.
    ref.current?.focus();
    const name = value.trim();
    if (name && name !== before) act({ kind: 'rename', id, name });
  };
  return (
    <div
      ref={ref} className="ql-popover ql-colorways" role="dialog" aria-label={t('colorways.title')} tabIndex={-1}
      onKeyDown={(ev) => {
        if (ev.key !== 'Escape') return;
        ev.stopPropagation();
        onClose();
      }}
    >
      <h2 className="ql-panel__title">{t('colorways.title')}</h2>
      <ul className="ql-colorways__list">
        {state.colorways.map((c, at) => (
          <li key={c.id} className="ql-colorways__row">
            <button type="button" aria-pressed={c.id === state.activeId} disabled={!editable && c.id !== state.activeId}
              onClick={() => c.id !== state.activeId && editable && act({ kind: 'switch', id: c.id })}>
              {colorwayDots(ctl.doc.pattern, c).map((rgb, i) => (
                <span key={i} className="ql-colorways__dot" aria-hidden="true" style={{ display: 'inline-block', width: 10, height: 10, borderRadius: 5, marginRight: 2, background: `rgb(${rgb.r}, ${rgb.g}, ${rgb.b})` }} />
              ))}
              {renaming === c.id ? null : c.name}
            </button>
            {editable && renaming === c.id && (
              <input
                type="text" aria-label={t('colorways.renameField', { name: c.name })} defaultValue={c.name} maxLength={MAX_COLORWAY_NAME} autoFocus
                onKeyDown={(ev) => {
                  ev.stopPropagation();
                  if (ev.key === 'Enter') {
                    fieldDone.current = true;
                    rename(c.id, c.name, ev.currentTarget.value);
                  } else if (ev.key === 'Escape') {
                    fieldDone.current = true;
                    setRenaming(null);
                    ref.current?.focus();
                  }
                }}
                onFocus={() => { fieldDone.current = false; }}
                onBlur={(ev) => !fieldDone.current && rename(c.id, c.name, ev.target.value)}
              />
            )}
            {editable && (
              <>
                <button type="button" onClick={() => setRenaming(c.id)}>{t('colorways.rename', { name: c.name })}</button>
                <button type="button" disabled={at === 0} onClick={() => move(at, -1)}>{t('colorways.earlier', { name: c.name })}</button>
                <button type="button" disabled={at === state.colorways.length - 1} onClick={() => move(at, 1)}>{t('colorways.later', { name: c.name })}</button>
                {state.colorways.length > 1 && <button type="button" onClick={() => act({ kind: 'delete', id: c.id })}>{t('colorways.delete', { name: c.name })}</button>}
              </>
            )}
          </li>
        ))}
      </ul>
      {editable && (
        <div className="ql-colorways__actions">
          <button type="button" onClick={() => act({ kind: 'add' })}>{t('colorways.add')}</button>
          <button type="button" onClick={() => act({ kind: 'suggest' })}>{t('colorways.suggest')}</button>
        </div>
      )}
      {error && <p role="alert" className="ql-caption">{error}</p>}
    </div>
  );
}
