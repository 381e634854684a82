import { describe, expect, it } from 'vitest';
import { noStitchMark, noStitchOf, selectRect } from '../../../src/core';
import { PLAIN_FILL_KEY } from '../../../src/editor/paint-colors';
import { at, cellsOf, chart, rig } from './harness';

/** A 5 × 5 chart drawn from text rows: digits are keys, "." is empty. */
function drawn(rows: string[]) {
  const pattern = chart({ cols: rows[0]!.length, rows: rows.length, keys: [1, 2, 3, 4] });
  rows.forEach((line, r) => [...line].forEach((ch, c) => { pattern.cells[r * line.length + c] = ch === '.' ? 0 : Number(ch); }));
  return pattern;
}
const rowsOf = (cells: number[], cols: number) => Array.from({ length: cells.length / cols }, (_, r) => cells.slice(r * cols, (r + 1) * cols).map((v) => (v ? String(v) : '.')).join(''));

describe('fill', () => {
  it.each([
    { name: 'edges only', opts: {}, want: ['44.22', '4.2.2', '.2222', '22...', '2...3'] },
    { name: 'through corners', opts: { fillDiagonals: true }, want: ['44.44', '4.4.4', '.4444', '44...', '4...3'] },
    { name: 'everywhere', opts: { fillEverywhere: true }, want: ['44.44', '4.4.4', '.4444', '44...', '4...3'] },
  ])('$name', ({ opts, want }) => {
    const r = rig({ pattern: drawn(['11.22', '1.2.2', '.2222', '22...', '2...3']), props: {} });
    r.ctl.selectColor(4);
    r.ctl.store.set(opts);
    r.ctl.setTool('fill');
    r.stroke([at(0, 0)]);
    if (opts.fillEverywhere || opts.fillDiagonals) r.stroke([at(4, 0)]);
    expect(rowsOf(cellsOf(r.doc), 5)).toEqual(want);
  });

  it('stays inside the selection and makes one labelled step', () => {
    const r = rig({ pattern: drawn(['.....', '.....', '.....', '.....', '.....']) });
    r.ctl.selectColor(3);
    r.doc.setSelection(selectRect(1, 1, 3, 2, 5, 5));
    r.ctl.setTool('fill');
    r.stroke([at(2, 2)]);
    expect(rowsOf(cellsOf(r.doc), 5)).toEqual(['.....', '.333.', '.333.', '.....', '.....']);
    expect(r.labels()).toEqual(['Filled 6 blocks with c3']);
    r.ctl.undo();
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
  });

  it('a drag off the pressed square fills nothing', () => {
    const r = rig({ pattern: drawn(['.....', '.....', '.....', '.....', '.....']) });
    r.ctl.setTool('fill');
    r.stroke([at(0, 0), at(1, 0)]);
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
    expect(r.doc.history.entries).toEqual([]);
  });

  it('marked squares are their own regions: an unmarked fill stops at them, a marked fill keeps to its kept colour', () => {
    const pattern = drawn(['22222', '22222', '22222', '11111', '11111']);
    const r = rig({ pattern });
    r.doc.execute(noStitchMark([1, 2, 6, 7, 20]));
    r.ctl.selectColor(3);
    r.ctl.setTool('fill');
    r.stroke([at(4, 0)]);
    expect(rowsOf(cellsOf(r.doc), 5)).toEqual(['3..33', '3..33', '33333', '11111', '.1111']);
    r.stroke([at(1, 0)]);
    const marks = noStitchOf(r.doc.pattern)!;
    expect([1, 2, 6, 7, 20].map((i) => marks.under[i])).toEqual([3, 3, 3, 3, 1]);
    expect(cellsOf(r.doc)[20]).toBe(0);
  });

  it('filling a chart of only background with the background records the plain-fill intent as one step', () => {
    const pattern = drawn(['11111', '11111', '11111', '11111', '11111']);
    const r = rig({ pattern });
    r.ctl.selectColor(1);
    r.ctl.setTool('fill');
    r.stroke([at(2, 2)]);
    expect(r.doc.pattern.extensions[PLAIN_FILL_KEY]).toBe(true);
    expect(r.labels()).toEqual(['Filled 25 blocks with c1']);
    expect(r.doc.history.entries[0]!.type).toBe('setPlainFillIntent');
    r.stroke([at(2, 2)]);
    expect(r.labels().length).toBe(1);
  });

  it('a fill seeded on a square of the current colour does nothing', () => {
    const r = rig({ pattern: drawn(['22...', '.....', '.....', '.....', '.....']) });
    r.ctl.selectColor(2);
    r.ctl.setTool('fill');
    r.stroke([at(0, 0)]);
    expect(r.doc.history.entries).toEqual([]);
  });
});
