import { describe, expect, it } from 'vitest';
import { backstitchOf, fractionalOf, noStitchMark, noStitchOf, setCraft } from '../../../src/core';
import { shapeCells, type ShapeKind } from '../../../src/editor/tools/shapes';
import { quadrantOf } from '../../../src/editor/tools/stitches';
import { markSelectionNoStitch } from '../../../src/editor/tools/no-stitch';
import { selectRect } from '../../../src/core';
import { at, chart, rig, SQUARE_PX } from './harness';

const picture = (cells: number[], cols: number, rows: number) =>
  Array.from({ length: rows }, (_, r) => Array.from({ length: cols }, (_, c) => (cells.includes(r * cols + c) ? '#' : '.')).join(''));

describe('shape squares', () => {
  const base = { keepEven: false, fromCenter: false, filled: false, cols: 10, rows: 10 };
  it.each([
    { name: 'an oval in a 1 × 5 box is a line of five', kind: 'oval', end: [0, 4], opts: {}, count: 5 },
    { name: 'a filled 2 × 2 rectangle is four squares', kind: 'rectangle', end: [1, 1], opts: { filled: true }, count: 4 },
    { name: 'a 4 × 3 rectangle outline leaves the middle', kind: 'rectangle', end: [3, 2], opts: {}, count: 10 },
    { name: 'Shift on a rectangle 3 right and 7 down makes an 8 × 8 box', kind: 'rectangle', end: [3, 7], opts: { keepEven: true }, count: 28 },
    { name: 'a line keeps to 45° with keep even', kind: 'line', end: [4, 3], opts: { keepEven: true }, count: 5 },
  ])('$name', ({ kind, end, opts, count }) => {
    const cells = shapeCells({ col: 0, row: 0 }, { col: end[0]!, row: end[1]! }, { ...base, kind: kind as ShapeKind, ...opts });
    expect(cells.length).toBe(count);
  });

  it('the 8 × 8 box of a Shift rectangle runs from the press square down and right', () => {
    const cells = shapeCells({ col: 1, row: 1 }, { col: 4, row: 8 }, { ...base, kind: 'rectangle', keepEven: true, cols: 12, rows: 12 });
    expect(Math.min(...cells.map((i) => i % 12))).toBe(1);
    expect(Math.max(...cells.map((i) => i % 12))).toBe(8);
    expect(Math.max(...cells.map((i) => Math.floor(i / 12)))).toBe(8);
  });

  it('an oval outline is round and its filled form fills each row between its ends; squares off the chart are dropped', () => {
    expect(picture(shapeCells({ col: 0, row: 0 }, { col: 4, row: 4 }, { ...base, kind: 'oval', cols: 5, rows: 5 }), 5, 5))
      .toEqual(['.###.', '#...#', '#...#', '#...#', '.###.']);
    expect(picture(shapeCells({ col: 0, row: 0 }, { col: 4, row: 4 }, { ...base, kind: 'oval', filled: true, cols: 5, rows: 5 }), 5, 5))
      .toEqual(['.###.', '#####', '#####', '#####', '.###.']);
    expect(picture(shapeCells({ col: 2, row: 2 }, { col: 3, row: 3 }, { ...base, kind: 'rectangle', fromCenter: true, filled: true, cols: 4, rows: 4 }), 4, 4))
      .toEqual(['....', '.###', '.###', '.###']);
  });

  it('a drag draws live and lands as one step named after the shape', () => {
    const r = rig({ pattern: chart({ cols: 6, rows: 6 }) });
    r.ctl.selectColor(2);
    r.ctl.store.set({ shapeKind: 'rectangle' });
    r.ctl.setTool('shapes');
    r.stroke([at(0, 0), at(5, 5), at(2, 2)]);
    expect(r.labels()).toEqual(['Drew a rectangle in c2']);
    expect(picture(Array.from(r.doc.pattern.cells).flatMap((v, i) => (v === 2 ? [i] : [])), 6, 6).slice(0, 4)).toEqual(['###...', '#.#...', '###...', '......']);
  });
});

describe('fractional stitches and backstitch', () => {
  const cross = () => rig({ pattern: chart({ craft: 'crossStitch', cols: 4, rows: 4 }) });
  const point = (col: number, row: number, fx: number, fy: number): [number, number] => [(col + fx) * SQUARE_PX, (row + fy) * SQUARE_PX];

  it('quadrants by the half of the square pressed', () => {
    expect([quadrantOf(0.2, 0.2), quadrantOf(0.7, 0.2), quadrantOf(0.7, 0.7), quadrantOf(0.2, 0.9)]).toEqual([0, 1, 2, 3]);
  });

  it('a drag places one stitch per new square and quadrant in one step; Alt removes them', () => {
    const r = cross();
    r.ctl.selectColor(2);
    r.ctl.store.set({ fractionalKind: 'quarter' });
    r.ctl.setTool('fractional');
    r.stroke([point(0, 0, 0.2, 0.2), point(0, 0, 0.3, 0.3), point(1, 0, 0.8, 0.8)]);
    const f = fractionalOf(r.doc.pattern);
    expect([f.has(0), f.has(1), f.has(2)]).toEqual([true, true, false]);
    expect(r.labels()).toEqual(['Added fractional stitches']);
    r.stroke([point(0, 0, 0.2, 0.2)], { alt: true });
    expect(r.labels()).toEqual(['Added fractional stitches', 'Removed fractional stitches']);
  });

  it('a press and release on one point starts a chain without drawing; the next drag starts there', () => {
    const r = cross();
    r.ctl.selectColor(2);
    r.ctl.setTool('backstitch');
    r.stroke([point(1, 1, 0.05, 0.05)]);
    expect(r.ctl.store.get().backstitchAnchor).toEqual({ x: 2, y: 2 });
    expect(r.doc.history.entries).toEqual([]);
    r.stroke([point(3, 3, 0.5, 0.5), point(3, 3, 0.9, 0.9)]);
    expect(backstitchOf(r.doc.pattern).lines()).toEqual([{ x0: 2, y0: 2, x1: 8, y1: 8, key: 2 }]);
    expect(r.ctl.store.get().backstitchAnchor).toEqual({ x: 8, y: 8 });
    expect(r.labels()).toEqual(['Backstitched in c2']);
    const snaps: unknown[] = [];
    r.renderer.setLatticeSnap = (p) => void snaps.push(p);
    r.ctl.hover(...point(0, 0, 0.6, 0.3));
    r.ctl.escape();
    expect(r.ctl.store.get().backstitchAnchor).toBeNull();
    r.ctl.hover(...point(0, 0, 0.6, 0.2));
    expect(snaps).toEqual([{ x: 8, y: 8 }, { x: 1, y: 0 }]);
  });

  it('Alt removes the line under the pointer as a step, and nothing over an empty area', () => {
    const r = cross();
    r.ctl.selectColor(2);
    r.ctl.setTool('backstitch');
    r.ctl.store.set({ backstitchChain: false });
    r.stroke([point(0, 0, 0, 0), point(2, 0, 0, 0)]);
    r.stroke([point(3, 3, 0.5, 0.5), point(2, 3, 0.5, 0.5)], { alt: true });
    expect(r.labels()).toEqual(['Backstitched in c2']);
    r.stroke([point(1, 0, 0.1, 0.2)], { alt: true });
    expect(backstitchOf(r.doc.pattern).size).toBe(0);
    expect(r.labels()).toEqual(['Backstitched in c2', 'Removed backstitch']);
  });

  it('the fractional and backstitch tools are refused off cross stitch', () => {
    const r = rig();
    r.ctl.setTool('fractional');
    r.ctl.setTool('backstitch');
    expect(r.ctl.store.get().tool).toBe('draw');
  });
});

describe('no-stitch tool', () => {
  /** A red (2) heart on white (1), with white inside it too. */
  const heart = () => {
    const rows = ['1111111', '1221221', '2112112', '1211121', '1122211', '1112111'];
    const pattern = chart({ cols: 7, rows: 6, keys: [1, 2] });
    rows.forEach((line, r) => [...line].forEach((ch, c) => { pattern.cells[r * 7 + c] = Number(ch); }));
    return pattern;
  };
  const marked = (r: ReturnType<typeof rig>) => Array.from(noStitchOf(r.doc.pattern)?.marked() ?? []);

  it('fill area marks only the white region touching the square through edges; Alt unmarks a marked region of any colours', () => {
    const r = rig({ pattern: heart() });
    r.ctl.store.set({ noStitchMode: 'fillArea' });
    r.ctl.setTool('noStitch');
    r.stroke([at(2, 2)]);
    expect(marked(r)).toEqual([2 * 7 + 1, 2 * 7 + 2, 3 * 7 + 2, 3 * 7 + 3, 3 * 7 + 4, 2 * 7 + 4, 2 * 7 + 5].sort((a, b) => a - b));
    expect(r.labels()).toEqual(['Marked 7 blocks No stitch']);
    r.doc.execute(noStitchMark([1 * 7 + 1, 1 * 7 + 2]));
    r.stroke([at(1, 1)], { alt: true });
    expect(marked(r)).toEqual([]);
  });

  it('a brush over squares already marked, or Alt over unmarked ones, leaves no step; a box off the chart marks what is inside', () => {
    const r = rig({ pattern: chart({ cols: 5, rows: 5 }) });
    r.doc.execute(noStitchMark([0, 1, 2]));
    const before = r.doc.history.entries.length;
    r.ctl.store.set({ noStitchMode: 'highlight', noStitchSize: 1 });
    r.ctl.setTool('noStitch');
    r.stroke([at(0, 0), at(2, 0)]);
    r.stroke([at(4, 4), at(3, 4)], { alt: true });
    expect(r.doc.history.entries.length).toBe(before);
    r.ctl.store.set({ noStitchMode: 'box' });
    r.stroke([at(3, 3), [200, 200]]);
    expect(marked(r)).toEqual([0, 1, 2, 18, 19, 23, 24]);
    expect(r.labels().at(-1)).toBe('Marked 4 blocks No stitch');
  });

  it("a pen's eraser end unmarks with the no-stitch tool instead of erasing colours", () => {
    const r = rig({ pattern: chart({ cols: 3, rows: 1, keys: [1, 2] }) });
    r.doc.pattern.cells.set([2, 2, 2]);
    r.doc.execute(noStitchMark([0, 1]));
    r.ctl.store.set({ noStitchMode: 'highlight', noStitchSize: 1 });
    r.ctl.setTool('noStitch');
    const [x, y] = at(0, 0);
    r.ctl.contactStart({ pointerId: 1, type: 'pen', clientX: x, clientY: y, button: 0, buttons: 1, eraser: true, shift: false, alt: false, ctrl: false, meta: false, tentative: false });
    r.ctl.contactEnd();
    expect(marked(r)).toEqual([1]);
    expect(Array.from(r.doc.pattern.cells)).toEqual([2, 0, 2]);
    expect(r.labels().at(-1)).toBe('Unmarked 1 block');
  });

  it('marking the selection says how many marks were added; switching to cross stitch takes the tool away', () => {
    const r = rig({ pattern: chart({ cols: 4, rows: 4 }) });
    r.doc.execute(noStitchMark([0]));
    r.doc.setSelection(selectRect(0, 0, 1, 0, 4, 4));
    markSelectionNoStitch(r.ctl);
    expect(r.toasts.at(-1)?.message).toBe('Marked 1 block No stitch.');
    r.ctl.setTool('noStitch');
    r.doc.execute(setCraft('crossStitch'));
    expect(r.ctl.store.get().tool).toBe('draw');
  });
});
