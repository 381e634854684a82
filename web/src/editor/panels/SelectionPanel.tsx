/**
 * The side panel's selection view: the selection's size, "Place it" and
 * "Cancel" while a moved selection floats, the actions on the selection and
 * the colours found inside it.
 */
import { useEffect, useRef, useState } from 'react';
import { paletteEntry } from '../../core';
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { actionEnabled, colorsInArea, SELECTION_GRID, SELECTION_LIST, shownActions, type AreaColor, type SelectionAction } from './selection-panel';
import './option-panels.css';

export interface SelectionPanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
  enabled: (id: string) => boolean;
  /** Whether a command exists (actions of tools that come with their own features). */
  exists: (id: string) => boolean;
}

/**
 * Follows the document's selection, which changes without a new revision.
 * With `quietWhileMoving`, a lifted selection moving (at every step of a
 * drag or an arrow) is not followed, only its appearing or going: views that
 * need no more keep a whole side panel from being built again at each move.
 */
export function useSelectionTick(ctl: EditorController, quietWhileMoving = false): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    let present = ctl.doc.selectionBounds !== null;
    return ctl.doc.subscribe((notices) => {
      if (!notices.some((n) => n.kind === 'selection')) return;
      const now = ctl.doc.selectionBounds !== null;
      const same = now === present;
      present = now;
      if (quietWhileMoving && same && ctl.store.get().floating === 'move') return;
      setTick((n) => n + 1);
    });
  }, [ctl, quietWhileMoving]);
  return tick;
}

export function SelectionPanel({ ctl, run, enabled, exists }: SelectionPanelProps) {
  useDocumentRevision(ctl.doc);
  useSelectionTick(ctl);
  const floating = useUiState(ctl.store, (s) => s.floating);
  const kept = useRef<AreaColor[] | null>(null);
  useUiState(ctl.store, (s) => s.currentKey);
  // While a lifted selection moves, its colours are those it was lifted with, and its size is read from
  // the bounds: cutting the moved selection to the chart at every move would cost a whole-chart pass.
  const moving = floating === 'move' && kept.current !== null;
  const sel = moving ? ctl.doc.selectionBounds : ctl.doc.selection;
  if (!sel) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const pattern = ctl.doc.pattern;
  const canEdit = ctl.canEdit();
  const craft = pattern.craft;
  const button = (a: SelectionAction) => (
    <button key={a.command} type="button" className="ql-opt__action" disabled={!actionEnabled(a, canEdit, enabled)} onClick={() => run(a.command)}>
      {t(a.labelKey)}
    </button>
  );
  const colors = moving ? kept.current! : colorsInArea(pattern, ctl.doc.selection);
  kept.current = colors;
  return (
    <section className="ql-opt ql-selpanel" aria-labelledby="ql-selpanel-title">
      <h2 id="ql-selpanel-title" className="ql-panel__title">
        {t('opt.sel.title', { cols: sel.cols, rows: sel.rows, cellsPlural: t(`noun.cellsPlural.${craft}`) })}
      </h2>
      {floating === 'move' && (
        <div className="ql-opt__row">
          <button type="button" className="ql-opt__primary" onClick={() => run('edit.commitFloat')}>{t('opt.sel.place')}</button>
          <button type="button" onClick={() => run('edit.escape')}>{t('opt.sel.cancel')}</button>
        </div>
      )}
      <div className="ql-selpanel__grid" role="group" aria-label={t('opt.sel.actions')}>
        {shownActions(SELECTION_GRID, craft, exists).map(button)}
      </div>
      <div className="ql-selpanel__list">
        {shownActions(SELECTION_LIST, craft, exists).map(button)}
      </div>
      <h3 className="ql-opt__label" id="ql-selpanel-colors">{t('opt.sel.colors')}</h3>
      <ul className="ql-selpanel__colors" aria-labelledby="ql-selpanel-colors">
        {colors.map(({ key, count }) => {
          const entry = key ? paletteEntry(pattern, key) : undefined;
          const name = entry ? entry.name : t('opt.sel.noStitch');
          return (
            <li key={key}>
              <span
                className="ql-swatch__chip"
                aria-hidden="true"
                style={entry ? { background: `rgb(${entry.rgb.r}, ${entry.rgb.g}, ${entry.rgb.b})` } : undefined}
              />
              {t('opt.sel.colorCount', { name, cells: ctl.cellsText(count) })}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
