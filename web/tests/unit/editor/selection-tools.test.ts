import { describe, expect, it } from 'vitest';
import { addLayer, layerStackOf, selectRect, type ChartBlock } from '../../../src/core';
import { memoryClipboard } from '../../../src/editor/canvas/controller';
import { floatOf, PieceFloat, pieceOf } from '../../../src/editor/tools/floats';
import { beginTurn, cancelTurn, clearSelectionContents, copy, cut, nudgeTurn, pasteArea, turnTo } from '../../../src/editor/tools/pieces';
import { fillSelection, transform } from '../../../src/editor/tools/selection';
import { at, cellsOf, chart, rig, shownOf } from './harness';

/** A chart drawn from text rows: digits are keys, "." is empty. */
function drawn(rows: string[], craft?: 'crossStitch') {
  const pattern = chart({ cols: rows[0]!.length, rows: rows.length, keys: [1, 2, 3, 4], ...(craft ? { craft } : {}) });
  rows.forEach((line, r) => [...line].forEach((ch, c) => { pattern.cells[r * line.length + c] = ch === '.' ? 0 : Number(ch); }));
  return pattern;
}
const rowsOf = (cells: number[], cols: number) =>
  Array.from({ length: cells.length / cols }, (_, r) => cells.slice(r * cols, (r + 1) * cols).map((v) => (v ? String(v) : '.')).join(''));
const selected = (r: ReturnType<typeof rig>) => {
  const s = r.doc.selection;
  return s ? { col: s.col, row: s.row, cols: s.cols, rows: s.rows, mask: Array.from(s.mask).join('') } : null;
};

describe('selecting', () => {
  it('a box follows the drag clamped to the chart; Shift adds, Alt cuts out, and a cut that leaves nothing clears', () => {
    const r = rig({ pattern: drawn(['.....', '.....', '.....', '.....']) });
    r.ctl.setTool('select');
    r.stroke([at(1, 1), at(9, 9)]);
    expect(selected(r)).toMatchObject({ col: 1, row: 1, cols: 4, rows: 3 });
    r.stroke([at(0, 0), at(1, 0)], { shift: true });
    expect(selected(r)).toEqual({ col: 0, row: 0, cols: 5, rows: 4, mask: '11000' + '01111' + '01111' + '01111' });
    r.stroke([at(1, 1), at(4, 3)], { alt: true });
    expect(selected(r)).toEqual({ col: 0, row: 0, cols: 2, rows: 1, mask: '11' });
    r.stroke([at(0, 0), at(1, 0)], { alt: true });
    expect(r.doc.selection).toBeNull();
  });

  it('a click outside clears, a click inside keeps, Shift-click adds one square', () => {
    const r = rig({ pattern: drawn(['.....', '.....', '.....']) });
    r.ctl.setTool('select');
    r.stroke([at(0, 0), at(1, 1)]);
    r.stroke([at(1, 1)]);
    expect(selected(r)).toMatchObject({ cols: 2, rows: 2 });
    r.stroke([at(4, 2)], { shift: true });
    expect(selected(r)).toMatchObject({ cols: 5, rows: 3 });
    r.stroke([at(3, 0)]);
    expect(r.doc.selection).toBeNull();
  });

  it('same colour wands in advanced mode, touching or everywhere', () => {
    const r = rig({ pattern: drawn(['22.22', '2....', '.....']) });
    r.ctl.setTool('select');
    r.ctl.store.set({ selectShape: 'wandTouching' });
    r.stroke([at(0, 0)]);
    expect(selected(r)).toEqual({ col: 0, row: 0, cols: 2, rows: 2, mask: '1110' });
    r.ctl.store.set({ selectShape: 'wandEverywhere' });
    r.doc.setSelection(null);
    r.stroke([at(0, 0)]);
    expect(selected(r)).toMatchObject({ cols: 5, rows: 2, mask: '1101110000' });
  });
});

describe('commands on the selection', () => {
  it('fill with a colour is one step; filling background over background records that plain was meant', () => {
    const r = rig({ pattern: drawn(['11', '11']) });
    r.doc.setSelection(selectRect(0, 0, 1, 0, 2, 2));
    expect(fillSelection(r.ctl, 2)).toBe(true);
    expect(rowsOf(cellsOf(r.doc), 2)).toEqual(['22', '11']);
    r.doc.setSelection(selectRect(0, 1, 1, 1, 2, 2));
    fillSelection(r.ctl, 1);
    expect(r.labels()).toEqual(['Filled selection with c2', 'Filled selection with c1']);
    expect(r.doc.history.entries[1]!.type).toBe('setPlainFillIntent');
  });

  it('a read-only chart still copies but neither cuts nor pastes', () => {
    const r = rig({ pattern: drawn(['22', '..']), props: { readOnly: true } });
    r.doc.setSelection(selectRect(0, 0, 1, 0, 2, 2));
    expect(copy(r.ctl)).toBe(true);
    expect(cut(r.ctl)).toBe(false);
    expect(pasteArea(r.ctl, { col: 0, row: 1 })).toBe(false);
    expect(rowsOf(cellsOf(r.doc), 2)).toEqual(['22', '..']);
    expect(r.doc.history.entries).toEqual([]);
  });
});

describe('moving a selection', () => {
  it.each([
    { craft: undefined, left: '1', name: 'crochet leaves the background' },
    { craft: 'crossStitch' as const, left: '.', name: 'cross stitch leaves empty squares' },
  ])('$name where the selection was, as one step', ({ craft, left }) => {
    const r = rig({ pattern: drawn(['22...', '22...', '.....'], craft) });
    r.ctl.setTool('select');
    r.stroke([at(0, 0), at(1, 1)]);
    r.stroke([at(0, 0), at(2, 0), at(3, 1)]);
    expect(r.ctl.store.get().floating).toBe('move');
    r.ctl.placeFloat();
    expect(rowsOf(cellsOf(r.doc), 5)).toEqual([`${left}${left}...`, `${left}${left}.22`, '...22']);
    expect(r.labels()).toEqual(['Moved selection']);
    expect(r.doc.selection).toBeNull();
    r.ctl.undo();
    expect(rowsOf(cellsOf(r.doc), 5)).toEqual(['22...', '22...', '.....']);
  });

  it('a flip or a cut while a moved selection floats acts on the selection where it landed, not the whole chart', () => {
    const r = rig({ pattern: drawn(['23...', '.....', '.....']) });
    r.ctl.setTool('select');
    r.doc.setSelection(selectRect(0, 0, 1, 0, 5, 3));
    r.ctl.arrowKey(0, 1, false);
    transform(r.ctl, 'flipH');
    expect(rowsOf(cellsOf(r.doc), 5)).toEqual(['11...', '32...', '.....']);
    expect(r.labels()).toEqual(['Moved selection', 'Flipped selection']);
    cut(r.ctl);
    expect(rowsOf(cellsOf(r.doc), 5)).toEqual(['11...', '11...', '.....']);
  });

  it('arrow keys nudge (Shift: 10 squares) and undo takes back one nudge at a time', () => {
    const r = rig({ pattern: drawn(['2....', '.....', '.....', '.....']) });
    r.ctl.setTool('select');
    r.doc.setSelection(selectRect(0, 0, 0, 0, 5, 4));
    r.ctl.arrowKey(1, 0, false);
    r.ctl.arrowKey(0, 1, false);
    expect(shownOf(r)[6]).toBe(2);
    r.ctl.undo();
    expect(shownOf(r)[1]).toBe(2);
    r.ctl.undo();
    r.ctl.undo();
    expect(floatOf(r.ctl)).toBeNull();
    expect(cellsOf(r.doc)[0]).toBe(2);
    expect(r.doc.history.entries).toEqual([]);
  });
});

describe('clipboard and pieces', () => {
  const block2x2 = (): ChartBlock => ({ cols: 2, rows: 2, cells: Uint16Array.of(2, 2, 2, 0), palette: [{ key: 2, name: 'c2', abbrev: '', rgb: { r: 80, g: 0, b: 0 }, symbolId: '', order: 0 }] });

  it('copy needs a selection; pasting twice puts the second piece 2 right and 2 down on a layer of its own', () => {
    const r = rig({ pattern: drawn(['22........', '2.........', ...Array(8).fill('..........')]) });
    expect(copy(r.ctl)).toBe(false);
    expect(r.toasts.at(-1)?.message).toBe('Select an area first.');
    r.doc.setSelection(selectRect(0, 0, 1, 1, 10, 10));
    expect(copy(r.ctl)).toBe(true);
    r.ctl.hovered = { col: 4, row: 4 };
    pasteArea(r.ctl);
    const first = pieceOf(r.ctl)!;
    expect(first.position).toEqual({ col: 4, row: 4 });
    pasteArea(r.ctl);
    expect(pieceOf(r.ctl)!.position).toEqual({ col: 6, row: 6 });
    expect(r.toasts.map((t) => t.message)).toContain('Placed on its own layer, “Pasted 1”. Tap it with Select to move, turn or flip it again.');
    r.ctl.placeFloat();
    expect(layerStackOf(r.doc.pattern)!.layers.map((l) => l.name)).toEqual(['Background', 'Pasted 1', 'Pasted 2']);
    expect(rowsOf(cellsOf(r.doc), 10).slice(4, 8)).toEqual(['....22....', '....2.....', '......22..', '......2...']);
    expect(r.labels()).toEqual(['Pasted on a new layer, Pasted 1', 'Pasted on a new layer, Pasted 2']);
  });

  it('an area copied in one chart pastes into another with its colours; the system clipboard gets the note', async () => {
    const shared = memoryClipboard();
    const written: string[] = [];
    const copyText = async (text: string) => void written.push(text);
    const a = rig({ pattern: drawn(['24', '..']), controller: { clipboard: shared, copyText } });
    const b = rig({ pattern: chart({ cols: 3, rows: 3, keys: [1] }), controller: { clipboard: shared, copyText } });
    a.doc.setSelection(selectRect(0, 0, 1, 0, 2, 2));
    copy(a.ctl);
    await Promise.resolve();
    await Promise.resolve();
    expect(written).toEqual(['Quillora chart area, 2 × 1 blocks']);
    expect(shared.noted).toBe(true);
    pasteArea(b.ctl, { col: 1, row: 2 });
    b.ctl.placeFloat();
    const names = b.doc.pattern.palette.map((e) => e.name);
    expect(names).toEqual(['c1', 'c2', 'c4']);
    const keyOf = (name: string) => b.doc.pattern.palette.find((e) => e.name === name)!.key;
    expect(Array.from(b.doc.pattern.cells).slice(6)).toEqual([0, keyOf('c2'), keyOf('c4')]);
  });

  it.each<{ name: string; value: unknown }>([
    { name: 'a record that is no block', value: { __proto__: { cols: 2 }, constructor: 1 } },
    { name: 'a huge block without squares', value: { cols: 1e9, rows: 1e9, cells: new Uint16Array(0), palette: [] } },
    { name: 'a block with a bad palette', value: { cols: 1, rows: 1, cells: Uint16Array.of(7), palette: [{ key: 7 }] } },
  ])('a clipboard holding $name pastes nothing and says so', ({ value }) => {
    const r = rig({ pattern: drawn(['....']) });
    r.ctl.clipboard.set(value);
    expect(pasteArea(r.ctl, { col: 0, row: 0 })).toBe(false);
    expect(r.toasts.at(-1)?.message).toBe('Nothing to paste. Copy an area of the chart, or copy a picture, first.');
    expect(r.doc.inTransaction).toBe(false);
    expect(layerStackOf(r.doc.pattern)).toBeNull();
  });

  it('a piece placed half off the chart keeps the inside and says so; undo floats it again whole', () => {
    const r = rig({ pattern: drawn(['....', '....', '....']) });
    r.ctl.clipboard.set(block2x2());
    pasteArea(r.ctl, { col: 3, row: 0 });
    r.ctl.placeFloat();
    expect(rowsOf(cellsOf(r.doc), 4)).toEqual(['...2', '...2', '....']);
    expect(r.toasts.at(-1)?.message).toBe('Placed on “Pasted 1”. The parts outside the chart were left out.');
    r.ctl.undo();
    const piece = pieceOf(r.ctl)!;
    expect(piece.offChartCount()).toBe(1);
    piece.nudge(-1, 0);
    r.ctl.placeFloat();
    expect(rowsOf(cellsOf(r.doc), 4)).toEqual(['..22', '..2.', '....']);
    expect(r.labels()).toEqual(['Pasted on a new layer, Pasted 1']);
  });

  it('a piece placed wholly off the chart adds no step and no layer, says so, and Undo floats it again', () => {
    const r = rig({ pattern: drawn(['....', '....', '....']) });
    const layersBefore = layerStackOf(r.doc.pattern)?.layers.map((l) => l.name) ?? [];
    const positionBefore = r.doc.history.position;
    r.ctl.clipboard.set(block2x2());
    pasteArea(r.ctl, { col: 3, row: 0 });
    pieceOf(r.ctl)!.nudge(5, 0);
    r.ctl.placeFloat();
    expect(r.doc.history.position).toBe(positionBefore);
    expect(layerStackOf(r.doc.pattern)?.layers.map((l) => l.name) ?? []).toEqual(layersBefore);
    expect(rowsOf(cellsOf(r.doc), 4)).toEqual(['....', '....', '....']);
    expect(r.toasts.at(-1)?.message).toBe('Parts outside the chart were left out.');
    r.ctl.undo();
    expect(pieceOf(r.ctl)?.offChartCount()).toBe(3);
    pieceOf(r.ctl)!.nudge(-6, 0);
    r.ctl.placeFloat();
    expect(rowsOf(cellsOf(r.doc), 4)).toEqual(['..22', '..2.', '....']);
  });

  it('a failure inside the piece cancels both transactions and makes the old layer active again', () => {
    const r = rig({ pattern: drawn(['....', '....']) });
    r.doc.execute(addLayer({ name: 'Top' }));
    const active = r.doc.activeLayerId;
    const bad = { ...block2x2(), cells: new Uint16Array(3) };
    expect(() => PieceFloat.start(r.ctl, { block: bad, name: 'Broken', at: { col: 0, row: 0 }, label: 'Pasted' })).toThrow();
    expect(r.doc.inTransaction).toBe(false);
    expect(r.doc.activeLayerId).toBe(active);
    expect(layerStackOf(r.doc.pattern)!.layers.map((l) => l.name)).toEqual(['Background', 'Top']);
    expect(r.ctl.float).toBeNull();
  });

  it('a quarter turn keeps a 3 × 5 piece centred; flips, turns and moves undo one step at a time', () => {
    const r = rig({ pattern: chart({ cols: 12, rows: 12 }) });
    const block: ChartBlock = { cols: 3, rows: 5, cells: new Uint16Array(15).fill(1), palette: [{ key: 1, name: 'c1', abbrev: '', rgb: { r: 40, g: 0, b: 0 }, symbolId: '', order: 0 }] };
    block.cells[0] = 2;
    block.palette.push({ key: 2, name: 'c2', abbrev: '', rgb: { r: 80, g: 0, b: 0 }, symbolId: '', order: 1 });
    r.ctl.clipboard.set(block);
    pasteArea(r.ctl, { col: 4, row: 3 });
    const piece = pieceOf(r.ctl)!;
    const centre = () => ({ col: piece.position.col + Math.floor(piece.shaped.cols / 2), row: piece.position.row + Math.floor(piece.shaped.rows / 2) });
    const before = centre();
    transform(r.ctl, 'rotateRight');
    expect([piece.shaped.cols, piece.shaped.rows]).toEqual([5, 3]);
    expect(centre()).toEqual(before);
    expect(r.ctl.store.get().announce).toBe('Rotate right: Pasted 1');
    // The marked corner went from top-left to top-right.
    expect(shownOf(r)[piece.position.row * 12 + piece.position.col + 4]).toBe(2);
    transform(r.ctl, 'flipH');
    expect(shownOf(r)[piece.position.row * 12 + piece.position.col]).toBe(2);
    r.ctl.undo();
    expect(shownOf(r)[piece.position.row * 12 + piece.position.col + 4]).toBe(2);
    r.ctl.undo();
    expect([piece.shaped.cols, piece.shaped.rows]).toEqual([3, 5]);
    r.ctl.undo();
    expect(r.ctl.float).toBeNull();
    expect(layerStackOf(r.doc.pattern)?.layers.length ?? 1).toBe(1);
  });

  it('at the layer limit the paste floats on the current layer with the limit toast', () => {
    const r = rig({ pattern: drawn(['....', '....']) });
    for (let n = 0; n < 49; n++) r.doc.execute(addLayer());
    r.ctl.clipboard.set(block2x2());
    pasteArea(r.ctl, { col: 0, row: 0 });
    expect(r.toasts.at(-1)?.message).toBe('This chart has 50 layers, the most it can have, so the paste goes on the layer you are on. Merge some layers to paste onto a new one.');
    expect(pieceOf(r.ctl)!.plain).toBe(true);
    r.ctl.placeFloat();
    expect(layerStackOf(r.doc.pattern)!.layers.length).toBe(50);
    expect(r.labels().at(-1)).toBe('Pasted');
    expect(rowsOf(cellsOf(r.doc), 4)).toEqual(['22..', '2...']);
  });

  it('a tap with Select on a pasted layer reopens it; placing it unchanged adds no step; Delete removes a piece and Undo brings it back', () => {
    const r = rig({ pattern: drawn(['....', '....', '....']) });
    r.ctl.clipboard.set(block2x2());
    pasteArea(r.ctl, { col: 1, row: 1 });
    r.ctl.placeFloat();
    r.ctl.setTool('select');
    r.stroke([at(1, 1)]);
    const reopened = pieceOf(r.ctl)!;
    expect(reopened.reopenedLayer).not.toBeNull();
    r.ctl.placeFloat();
    expect(r.labels()).toEqual(['Pasted on a new layer, Pasted 1']);
    r.stroke([at(1, 1)]);
    pieceOf(r.ctl)!.nudge(1, 0);
    r.ctl.placeFloat();
    expect(rowsOf(cellsOf(r.doc), 4)).toEqual(['....', '..22', '..2.']);
    expect(r.labels().at(-1)).toBe('Moved, turned or flipped Pasted 1');

    pasteArea(r.ctl, { col: 0, row: 0 });
    const shown = shownOf(r);
    clearSelectionContents(r.ctl);
    expect(r.ctl.float).toBeNull();
    expect(r.toasts.at(-1)?.message).toBe('Removed “Pasted 2”.');
    r.ctl.undo();
    expect(pieceOf(r.ctl)?.name).toBe('Pasted 2');
    expect(shownOf(r)).toEqual(shown);
    r.ctl.cancelFloat();

    // Cutting a reopened piece copies it and takes its squares off its layer.
    r.stroke([at(2, 1)]);
    expect(pieceOf(r.ctl)?.reopenedLayer).not.toBeNull();
    cut(r.ctl);
    expect(rowsOf(cellsOf(r.doc), 4)).toEqual(['....', '....', '....']);
    expect(r.labels().at(-1)).toBe('Cut 3 blocks');
    expect((r.ctl.clipboard.get() as ChartBlock).cols).toBe(2);
  });

  it('the turn handle: Shift snaps to 15°, cancelling restores the angle, arrow steps announce it', () => {
    const r = rig({ pattern: chart({ cols: 8, rows: 8 }) });
    r.ctl.clipboard.set(block2x2());
    pasteArea(r.ctl, { col: 3, row: 3 });
    const piece = pieceOf(r.ctl)!;
    beginTurn(r.ctl);
    turnTo(r.ctl, 37, { snap: true });
    expect(piece.angle).toBe(30);
    cancelTurn(r.ctl);
    expect(piece.angle).toBe(0);
    nudgeTurn(r.ctl, -15);
    expect(piece.angle).toBe(345);
    expect(r.ctl.store.get().announce).toBe('Pasted 1 turned to -15°');
  });
});
