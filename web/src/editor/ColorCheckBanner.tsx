/**
 * Over the chart while the colour check shows something: the lens banner
 * (which eyes the chart is shown for, and the way back to real colours) and
 * the pill naming the pair whose touching squares are marked.
 */
import { useSyncExternalStore } from 'react';
import type { EditorController } from './canvas/controller';
import { colorCheckOf, setColorLens, toggleShowPair } from './color-check-state';
import { useSelectionTick } from './panels/SelectionPanel';
import './color-check-banner.css';

export function ColorCheckBanner({ ctl }: { ctl: EditorController }) {
  const state = colorCheckOf(ctl);
  const view = useSyncExternalStore(state.subscribe, state.get);
  useSelectionTick(ctl, true);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const showing = view.showing && ctl.doc.selectionBounds === null ? view.showing : null;
  if (view.lens === 'normal' && !showing) return null;
  return (
    <div className="ql-lens">
      {view.lens !== 'normal' && (
        <div className="ql-lens__banner" role="status">
          <span>{view.lens === 'gray' ? t('colorCheck.banner.gray') : t('colorCheck.banner.kind', { kind: t(`colorCheck.kind.${view.lens}`) })}</span>
          <span className="ql-lens__note">{t('colorCheck.banner.note')}</span>
          <button type="button" onClick={() => setColorLens(ctl, 'normal')}>{t('colorCheck.banner.back')}</button>
        </div>
      )}
      {showing && (
        <div className="ql-pill" role="status">
          <span>{t('colorCheck.showing', { a: ctl.colorName(showing.a), b: ctl.colorName(showing.b) })}</span>
          <button type="button" onClick={() => toggleShowPair(ctl, showing)}>{t('colorCheck.done')}</button>
        </div>
      )}
    </div>
  );
}
