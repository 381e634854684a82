/**
 * The side panel's close-lines view: where, the outline colour, dark
 * colours, backstitch or squares, what the preview would change, and Apply.
 */
import { useEffect, useRef } from 'react';
import { orderedPalette, paletteEntry, isEmptySelection } from '../../core';
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { Segmented } from './ToolOptionsControls';
import { ColorSwatchGroup } from './ColorSwatchGroup';
import { updateCloseLines, type CloseLinesReview } from '../tools/close-lines';
import './option-panels.css';

export interface CloseLinesPanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
}

export function CloseLinesPanel({ ctl, run }: CloseLinesPanelProps) {
  useDocumentRevision(ctl.doc);
  const review = useUiState(ctl.store, (s) => s.closeLines) as CloseLinesReview | null;
  const applyRef = useRef<HTMLButtonElement | null>(null);
  const focused = useRef(false);
  const ready = !!review?.plan && !review.busy;
  // Once the first preview is ready, Apply takes the focus, as a dialog's default button would.
  useEffect(() => {
    if (!ready || focused.current || !applyRef.current || applyRef.current.disabled) return;
    focused.current = true;
    applyRef.current.focus();
  }, [ready]);
  if (!review) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const pattern = ctl.doc.pattern;
  const plan = review.plan;
  const colors = orderedPalette(pattern);
  const lineColor = plan && plan.lines[0] ? paletteEntry(pattern, plan.lines[0].key) : undefined;
  const status = review.busy || !plan
    ? t('tools.closeLines.looking')
    : review.mode === 'backstitch'
      ? plan.lines.length ? t('tools.closeLines.addsLines', { count: plan.lines.length }) : t('tools.closeLines.nothing')
      : plan.changes.length
        ? t('tools.closeLines.changes', { cells: ctl.cellsText(plan.changes.length), cols: pattern.grid.cols, rows: pattern.grid.rows })
        : t('tools.closeLines.nothing');
  const canApply = !!plan && !review.busy && (review.mode === 'backstitch' ? plan.lines.length > 0 : plan.changes.length > 0);
  return (
    <section className="ql-opt ql-close-lines" aria-labelledby="ql-close-lines-title">
      <h2 id="ql-close-lines-title" className="ql-panel__title">{t('tools.closeLines.title')}</h2>
      <Segmented
        label={t('tools.closeLines.where')}
        value={review.scope}
        choices={[
          { value: 'chart', label: t('tools.closeLines.wholeChart') },
          { value: 'selection', label: t('tools.closeLines.selection'), disabled: isEmptySelection(ctl.doc.selection) },
        ]}
        onChange={(scope) => updateCloseLines(ctl, { scope })}
      />
      <ColorSwatchGroup
        id="ql-close-lines-color"
        label={t('tools.closeLines.outlineColor')}
        colors={colors}
        checkedKey={review.outlineKey}
        nameOf={(e) => t('tools.closeLines.colorName', { name: e.name, letter: e.abbrev })}
        onPick={(outlineKey) => updateCloseLines(ctl, { outlineKey })}
      />
      <label className="ql-opt__check">
        <input type="checkbox" checked={review.mergeDarks} onChange={(ev) => updateCloseLines(ctl, { mergeDarks: ev.target.checked })} />
        {t('tools.closeLines.mergeDarks')}
      </label>
      {review.mergeDarks && plan && <p className="ql-caption">{t('tools.closeLines.merged', { count: plan.report.merged })}</p>}
      {pattern.craft === 'crossStitch' && (
        <Segmented
          label={t('tools.closeLines.how')}
          value={review.mode}
          choices={[
            { value: 'backstitch', label: t('tools.closeLines.backstitch') },
            { value: 'cells', label: t('tools.closeLines.fill', { cells: t(`noun.cellsPlural.${pattern.craft}`) }) },
          ]}
          onChange={(mode) => updateCloseLines(ctl, { mode })}
        />
      )}
      {review.mode === 'backstitch' && lineColor && <p className="ql-caption">{t('tools.closeLines.backstitchColor', { color: lineColor.name })}</p>}
      {plan?.report.ambiguous && <p className="ql-caption">{t('tools.closeLines.checkOutline')}</p>}
      <div role="status" className="ql-caption">{status}</div>
      <p className="ql-caption">{t('tools.closeLines.note')}</p>
      {pattern.craft === 'c2c' && <p className="ql-caption">{t('tools.closeLines.cornerNote')}</p>}
      <div className="ql-opt__row ql-opt__footer">
        <button ref={applyRef} type="button" className="ql-opt__primary" disabled={!canApply} onClick={() => run('chart.closeLines.apply')}>{t('tools.closeLines.apply')}</button>
        <button type="button" onClick={() => run('chart.closeLines.cancel')}>{t('tools.closeLines.leave')}</button>
      </div>
    </section>
  );
}
