/**
 * "Add rows and columns": how many to add on each side, the new size with its
 * finished size, and the added margins previewed on the chart while the
 * numbers are valid.
 */
import { useEffect, useState } from 'react';
import { chartLimits } from '../../core';
import type { EditorController } from '../canvas/controller';
import { chartFinishedSize } from './chart-section';
import { SizeDialogFrame } from './SizeDialogFrame';
import { cancelAddRowsColumns, confirmAddRowsColumns, marginsProblem, previewMargins, type Margins } from '../tools/chart-size';
import './chart-section.css';

const SIDES = ['top', 'bottom', 'left', 'right'] as const;
type Side = (typeof SIDES)[number];

/** A typed count: a whole number, else NaN (which the margins check refuses). */
const countOf = (text: string) => (/^\s*\d{1,6}\s*$/.test(text) ? Number(text) : NaN);

export function AddRowsColumnsDialog({ ctl }: { ctl: EditorController }) {
  const [texts, setTexts] = useState<Record<Side, string>>({ top: '0', bottom: '0', left: '0', right: '0' });
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const pattern = ctl.doc.pattern;
  const cellsPlural = t(`noun.cellsPlural.${pattern.craft}`);
  const margins: Margins = { top: countOf(texts.top), bottom: countOf(texts.bottom), left: countOf(texts.left), right: countOf(texts.right) };
  const problem = marginsProblem(pattern, margins);
  const cols = pattern.grid.cols + (margins.left || 0) + (margins.right || 0);
  const rows = pattern.grid.rows + (margins.top || 0) + (margins.bottom || 0);
  const finished = problem === 'invalid' ? null : chartFinishedSize({ ...pattern, grid: { ...pattern.grid, cols, rows } });
  const key = `${margins.top}|${margins.bottom}|${margins.left}|${margins.right}`;

  useEffect(() => {
    previewMargins(ctl, problem === 'invalid' || problem === 'tooBig' ? null : margins);
  }, [ctl, key]); // eslint-disable-line react-hooks/exhaustive-deps

  const add = () => {
    if (problem === null) confirmAddRowsColumns(ctl, margins);
  };
  return (
    <SizeDialogFrame
      title={t('addRows.title')}
      kind="addRowsColumns"
      onCancel={() => cancelAddRowsColumns(ctl)}
      onConfirm={add}
      actions={(
        <>
          <button type="button" onClick={() => cancelAddRowsColumns(ctl)}>{t('addRows.cancel')}</button>
          <button type="button" className="ql-primary" disabled={problem !== null} onClick={add}>{t('addRows.add')}</button>
        </>
      )}
    >
      <div className="ql-sizedialog__fields">
        {SIDES.map((side, n) => (
          <label key={side}>
            {t(`addRows.${side}`, { cellsPlural })}
            <input
              type="number"
              min={0}
              step={1}
              value={texts[side]}
              data-autofocus={n === 0 ? true : undefined}
              aria-invalid={Number.isNaN(margins[side]) ? true : undefined}
              onFocus={(ev) => ev.currentTarget.select()}
              onChange={(ev) => setTexts((was) => ({ ...was, [side]: ev.target.value }))}
            />
          </label>
        ))}
      </div>
      <p className="ql-caption" aria-live="polite">
        {t('addRows.newSize', { cols, rows, cellsPlural })}
        {finished && ` · ${t('chartRow.finished', { width: finished.width, height: finished.height, unit: t(`unit.${finished.unit}`) })}`}
      </p>
      {problem === 'tooBig' && (
        <p className="ql-field-error" role="alert">{t('addRows.tooBig', { maxCols: chartLimits.maxCols, maxRows: chartLimits.maxRows, cellsPlural })}</p>
      )}
    </SizeDialogFrame>
  );
}
