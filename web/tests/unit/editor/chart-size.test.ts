import { describe, expect, it } from 'vitest';
import { selectRect, setInstructionSettings } from '../../../src/core';
import {
  confirmAddRowsColumns, deleteLine, setCraft, setInstructionSetting, setTitle, setUnits, insertLine, requestInsertLine, confirmInsertLine, resizeChart, splitChange, trimEdges, cropToSelection,
} from '../../../src/editor/tools/chart-size';
import { applyOutline, startOutline, updateOutline } from '../../../src/editor/tools/outline';
import { cellsOf, chart, rig } from './harness';

const rowsOf = (cells: number[], cols: number) =>
  Array.from({ length: cells.length / cols }, (_, r) => cells.slice(r * cols, (r + 1) * cols).map((v) => (v ? String(v) : '.')).join(''));
function drawn(rows: string[], craft?: 'crossStitch') {
  const pattern = chart({ cols: rows[0]!.length, rows: rows.length, keys: [1, 2, 3], ...(craft ? { craft } : {}) });
  rows.forEach((line, r) => [...line].forEach((ch, c) => { pattern.cells[r * line.length + c] = ch === '.' ? 0 : Number(ch); }));
  return pattern;
}

describe('chart size', () => {
  it.each([
    { d: 3, anchor: 0 as const, want: [1, 2] },
    { d: -3, anchor: 0 as const, want: [-1, -2] },
    { d: 3, anchor: -1 as const, want: [0, 3] },
    { d: 3, anchor: 1 as const, want: [3, 0] },
  ])('a change of $d anchored $anchor splits as $want', ({ d, anchor, want }) => {
    expect(splitChange(d, anchor)).toEqual(want);
  });

  it('10 → 13 columns centred adds 1 on the left and 2 on the right, in the background colour, as one step', () => {
    const pattern = chart({ cols: 10, rows: 1 });
    pattern.cells[0] = 2;
    const r = rig({ pattern });
    expect(resizeChart(r.ctl, 13, 1, { x: 0, y: 0 })).toBe(true);
    expect(rowsOf(cellsOf(r.doc), 13)).toEqual(['12.........11']);
    expect(r.labels()).toEqual(['Changed size to 13 × 1']);
    expect(resizeChart(r.ctl, 2001, 1, { x: 0, y: 0 })).toBe(false);
  });

  it('trim crops to the design and offers undo; background squares count as empty; a design on every edge is not trimmed', () => {
    const r = rig({ pattern: drawn(['1111', '1221', '1121', '1111']) });
    expect(trimEdges(r.ctl)).toBe(true);
    expect(rowsOf(cellsOf(r.doc), 2)).toEqual(['22', '12']);
    expect(r.toasts.at(-1)?.message).toBe('Trimmed to 2 × 2 blocks');
    expect(trimEdges(r.ctl)).toBe(false);
    expect(r.toasts.at(-1)?.message).toBe('No empty edges to trim.');
  });

  it('crop needs a selection', () => {
    const r = rig({ pattern: drawn(['123', '123']) });
    expect(cropToSelection(r.ctl)).toBe(false);
    r.doc.setSelection(selectRect(1, 0, 1, 1, 3, 2));
    expect(cropToSelection(r.ctl)).toBe(true);
    expect(rowsOf(cellsOf(r.doc), 1)).toEqual(['2', '2']);
  });

  it.each([
    { m: { top: 0, bottom: 0, left: 0, right: 0 }, ok: false },
    { m: { top: 1.5, bottom: 0, left: 0, right: 0 }, ok: false },
    { m: { top: -1, bottom: 0, left: 0, right: 0 }, ok: false },
    { m: { top: 1996, bottom: 2, left: 0, right: 0 }, ok: false },
    { m: { top: 1995, bottom: 2, left: 0, right: 1 }, ok: true },
  ])('adding rows and columns $m: $ok', ({ m, ok }) => {
    const r = rig({ pattern: chart({ cols: 3, rows: 3 }) });
    expect(confirmAddRowsColumns(r.ctl, m)).toBe(ok);
    expect(r.labels()).toEqual(ok ? ['Added rows and columns'] : []);
  });

  it('3 rows inserted above row 1 of a bottom-up chart go above the bottom row', () => {
    const r = rig({ pattern: drawn(['22', '33']) });
    r.doc.execute(setInstructionSettings({ rowNumbering: 'bottomUp' }));
    const request = requestInsertLine(r.ctl, 'row', 1, 'above');
    expect(request?.title).toBe('Insert rows above row 1');
    expect(confirmInsertLine(r.ctl, 3)).toBe(true);
    expect(rowsOf(cellsOf(r.doc), 2)).toEqual(['22', '11', '11', '11', '33']);
    expect(r.labels().at(-1)).toBe('Inserted 3 rows');
  });

  it('inserting is clamped to the room left; the only column is not deleted', () => {
    const r = rig({ pattern: chart({ cols: 1, rows: 1998 }) });
    expect(insertLine(r.ctl, 'row', 0, 10)).toBe(true);
    expect(r.doc.pattern.grid.rows).toBe(2000);
    expect(deleteLine(r.ctl, 'col', 0)).toBe(false);
    expect(deleteLine(r.ctl, 'row', 0)).toBe(true);
    expect(r.labels()).toEqual(['Inserted 2 rows', 'Deleted a row']);
  });
});

describe('chart settings', () => {
  it('a title is trimmed and an unchanged one adds nothing; craft, units and instruction settings have their labels', () => {
    const r = rig();
    expect(setTitle(r.ctl, '  Tulips  ')).toBe(true);
    expect(setTitle(r.ctl, 'Tulips')).toBe(false);
    setCraft(r.ctl, 'crossStitch');
    setUnits(r.ctl, 'metric');
    setInstructionSetting(r.ctl, { rowNumbering: 'topDown' });
    expect(r.doc.pattern.meta.title).toBe('Tulips');
    expect(r.labels()).toEqual(['Renamed chart to Tulips', 'Changed craft to Cross stitch', 'Changed units', 'Changed instruction settings']);
  });
});

describe('outline flow', () => {
  it('proposes the darkest colour not on the shape edge, previews, and adds an "Outline" layer holding the band', () => {
    const r = rig({ pattern: drawn(['11111', '11111', '11211', '11111', '11111']) });
    startOutline(r.ctl);
    const draft = r.ctl.store.get().outline as { key: number; background: number };
    expect(draft.background).toBe(1);
    expect(draft.key).toBe(3);
    updateOutline(r.ctl, { width: 99 });
    expect((r.ctl.store.get().outline as { width: number }).width).toBe(10);
    updateOutline(r.ctl, { width: 1 });
    expect(applyOutline(r.ctl)).toBe(true);
    expect(r.labels()).toEqual(['Added outline']);
    expect(rowsOf(cellsOf(r.doc), 5)).toEqual(['11111', '13331', '13231', '13331', '11111']);
    expect(r.toasts.at(-1)?.message).toBe('Added outline: 8 blocks.');
  });

  it('every colour on the shape edge: the add-colour dialog opens seeded with black', () => {
    const r = rig({ pattern: drawn(['11111', '12321', '11111']) });
    startOutline(r.ctl);
    expect(r.ctl.store.get().addColorOpen).toBe(true);
    expect(r.ctl.store.get().addColorSeed).toEqual({ r: 0, g: 0, b: 0 });
  });
});
