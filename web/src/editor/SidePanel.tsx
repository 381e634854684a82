/**
 * The side panel: docked beside the chart, laid over it, or a bottom sheet on
 * small screens. It shows one view at a time; the views arrive with their
 * features, and the panel stays out of the way while none of them is open.
 */
import { useRef, type PointerEvent } from 'react';
import type { EditorController } from './controller';
import { HistoryPanel } from './HistoryPanel';
import { backFrom, closePanelPatch, hasBackButton, sheetGesture, sidePanelShown, sidePanelView, SHEET_DRAG_PX, type PanelForm } from './layout';
import { useUiState } from './react-bindings';

export function SidePanel({ ctl, form }: { ctl: EditorController; form: PanelForm }) {
  const s = useUiState(ctl.store);
  const dragFrom = useRef<number | null>(null);
  const dragged = useRef(false);
  const view = sidePanelView(s, { craft: ctl.doc.pattern.craft });
  if (view !== 'history' || !sidePanelShown(form, s)) return null;
  const t = (key: string) => ctl.t(key);

  const grabStart = (ev: PointerEvent<HTMLButtonElement>) => {
    dragFrom.current = ev.clientY;
  };
  const grabEnd = (ev: PointerEvent<HTMLButtonElement>) => {
    if (dragFrom.current === null) return;
    const dy = ev.clientY - dragFrom.current;
    dragFrom.current = null;
    dragged.current = Math.abs(dy) > SHEET_DRAG_PX;
    if (dragged.current) {
      ctl.store.set(sheetGesture(ctl.store.get(), dy, false));
    }
  };

  return (
    <aside
      className={`ql-side ql-side--${form}${form === 'sheet' ? ` ql-side--${s.sheetDetent}` : ''}`}
      aria-label={t('panel.label')}
    >
      {form === 'sheet' && (
        <button
          type="button"
          className="ql-side__grabber"
          aria-label={t('panel.grabber')}
          onPointerDown={grabStart}
          onPointerUp={grabEnd}
          onClick={() => {
            // The click that ends a drag is not a tap.
            if (dragged.current) dragged.current = false;
            else ctl.store.set(sheetGesture(ctl.store.get(), 0, true));
          }}
        />
      )}
      <div className="ql-side__bar">
        {hasBackButton(view) && (
          <button type="button" onClick={() => ctl.store.set(backFrom(view, ctl.store.get()))}>{t('panel.back')}</button>
        )}
        {form !== 'docked' && (
          <button type="button" onClick={() => ctl.store.set(closePanelPatch())}>{t('panel.close')}</button>
        )}
      </div>
      <HistoryPanel ctl={ctl} />
    </aside>
  );
}
