/**
 * The construction labels of a garment piece drawn as worn: where to start,
 * where it ends or folds, which edge attaches; they follow the view's pan and
 * zoom like the row gutter. Not shown in a finished-look mode.
 */
import { useMemo } from 'react';
import { isFinishedLook } from '../panels/chart-section';
import { asWornDirection, constructionLabelPlan, placeConstructionLabels, type PlacedLabel } from './construction-labels';
import type { EditorController } from './controller';
import { useDocumentRevision, useUiState, useViewTick } from '../react-bindings';
import './construction-labels.css';

export function ConstructionLabels({ ctl }: { ctl: EditorController }) {
  useViewTick(ctl);
  useDocumentRevision(ctl.doc);
  const finished = useUiState(ctl.store, (s) => isFinishedLook(s.displayMode));
  const { extensions, grid } = ctl.doc.pattern;
  const direction = useMemo(() => asWornDirection(extensions), [extensions]);
  const plan = useMemo(() => (direction ? constructionLabelPlan(direction, grid.cols, grid.rows) : null), [direction, grid.cols, grid.rows]);
  const vp = ctl.renderer?.getViewport();
  if (!plan || finished || !vp) return null;
  const placed = placeConstructionLabels(plan, { cols: grid.cols, rows: grid.rows, aspect: grid.cellAspect || 1 }, vp);
  if (!placed) return null;
  const t = (key: string) => ctl.t(key);
  const label = (l: PlacedLabel, extra = '') => (
    <span key={`${l.key}${extra}`} className={`ql-garment-labels__label ql-garment-labels__label--${l.edge}${extra}`} style={{ left: l.x, top: l.y }}>
      {t(l.key)}
    </span>
  );
  const { fold } = placed;
  return (
    <div className="ql-garment-labels" role="group" aria-label={plan.keys.map(t).join('. ')}>
      {placed.edgeLabels.map((l) => label(l))}
      {placed.visibleFace && label(placed.visibleFace, ' ql-garment-labels__label--face')}
      {fold && (
        <>
          <span
            className={`ql-garment-labels__fold ql-garment-labels__fold--${fold.x1 === fold.x2 ? 'down' : 'across'}`}
            style={{ left: fold.x1, top: fold.y1, width: fold.x2 - fold.x1, height: fold.y2 - fold.y1 }}
          />
          <span className="ql-garment-labels__fold-label" style={{ left: fold.labelX, top: fold.labelY }}>{t(fold.key)}</span>
        </>
      )}
    </div>
  );
}
