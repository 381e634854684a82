// A 2000 × 2000 block pasted as a floating piece on a 2000 × 2000 chart with
// five layers, through the editor controller: one move of the piece by a
// square, and placing it; then the same for a lifted selection of the whole
// chart; each against writing the same squares into a typed array in the
// same run.
import { loadavg } from 'node:os';
import { bench, describe } from 'vitest';
import { layeredCheckerboard, palette, SIZE } from './layered-checkerboard';
import { setCells } from '../src/core';
import { EditorController } from '../src/editor';
import { pasteArea } from '../src/editor/tools/pieces';
import { floatOf, MoveFloat, pieceOf } from '../src/editor/tools/floats';
import { createLookup, mergeTables, shellStrings } from '../src/strings';
import { editorStrings } from '../src/strings/en-editor';
import { pairedMedians, reportRatio } from './anchor';
import { bigChart } from './big-chart';
import { ChartDocument, layerStackOf } from '../src/core';

const t = createLookup(mergeTables(editorStrings, shellStrings));

const doc = layeredCheckerboard();
const ctl = new EditorController(doc, {
  doc, docId: 'bench', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: false, showToast: () => {},
}, { requestFrame: () => {} });
ctl.connect();
const cells = new Uint16Array(SIZE * SIZE);
for (let i = 0; i < cells.length; i++) cells[i] = 1 + ((i >> 5) % 30);
const block = { cols: SIZE, rows: SIZE, cells, palette: palette.slice(0, 32) };
const plain = new Uint16Array(SIZE * SIZE);
const writeSquares = () => {
  for (let k = 0; k < cells.length; k++) plain[k] = cells[k]!;
};

let step = 1;
const move = () => {
  const piece = pieceOf(ctl)!;
  piece.moveTo(piece.dx + step, piece.dy);
  step = -step;
};
const pasteAndPlace = () => {
  ctl.clipboard.set(block);
  if (!pasteArea(ctl, { col: 0, row: 0 })) throw new Error('nothing was pasted');
  ctl.placeFloat();
};

{
  ctl.clipboard.set(block);
  if (!pasteArea(ctl, { col: 0, row: 0 })) throw new Error('nothing was pasted');
  const moved = pairedMedians(move, writeSquares, 7);
  reportRatio(`move of a floating ${(SIZE * SIZE).toLocaleString('en')}-square piece by one square (5 layers)`, moved.figureMs, 'typed-array write of the same squares', moved.anchorMs, 1);
  ctl.placeFloat();
  ctl.undo();
  const placed = pairedMedians(pasteAndPlace, writeSquares, 3);
  reportRatio('paste of that piece and placing it', placed.figureMs, 'typed-array write of the same squares', placed.anchorMs, 3);
  // A placed layer whose squares are written goes into memory the program never touched before (every placed layer is
  // kept), and the system pays for each page of it at the first write, which the anchor above never does: the same
  // write into a new list each time, kept as the layers are, shows what that costs on this machine. (This piece lands
  // as it is, so its layer holds the clipboard's own list and writes nothing.)
  const kept: Uint16Array[] = [];
  const writeNewList = () => {
    const list = new Uint16Array(cells.length);
    for (let k = 0; k < cells.length; k++) list[k] = cells[k]!;
    kept.push(list);
  };
  const placedNew = pairedMedians(pasteAndPlace, writeNewList, 3);
  kept.length = 0;
  reportRatio('the same, against a write into new memory', placedNew.figureMs, 'typed-array write of the same squares into a new list', placedNew.anchorMs, 1.5);
  // A placed layer holds the clipboard's own list until it is first written: that write takes the layer's copy, the
  // cost the paste no longer pays. Shown for the record, beside the same write into new memory.
  const firstPaint: number[] = [];
  const newList: number[] = [];
  for (let n = 0; n < 5; n++) {
    pasteAndPlace();
    let t0 = performance.now();
    ctl.doc.execute(setCells([0], 2));
    firstPaint.push(performance.now() - t0);
    t0 = performance.now();
    writeNewList();
    newList.push(performance.now() - t0);
  }
  kept.length = 0;
  const median = (xs: number[]) => xs.sort((a, b) => a - b)[xs.length >> 1]!.toFixed(1);
  const load = loadavg().map((l) => l.toFixed(2)).join(' ');
  process.stderr.write(`[bench] one square painted on that layer just placed, median of 5: ${median(firstPaint)} ms; the same squares written into a new list: ${median(newList)} ms; load average ${load}\n`);
}

{
  const whole = { col: 0, row: 0, cols: SIZE, rows: SIZE, mask: new Uint8Array(SIZE * SIZE).fill(1) };
  let lifted: MoveFloat | null = null;
  const lift = () => {
    doc.setSelection(whole);
    lifted = MoveFloat.lift(ctl);
    if (!lifted) throw new Error('nothing was lifted');
    // The first move: the squares leave their place, once.
    lifted.moveTo(1, 0);
  };
  lift();
  const moveLifted = () => {
    lifted!.moveTo(lifted!.dx + step, lifted!.dy);
    step = -step;
  };
  const moved = pairedMedians(moveLifted, writeSquares, 7);
  reportRatio(`move of a lifted ${(SIZE * SIZE).toLocaleString('en')}-square selection by one square (5 layers)`, moved.figureMs, 'typed-array write of the same squares', moved.anchorMs, 1);
  ctl.cancelFloat();
  const liftMoveAndPlace = () => {
    lift();
    ctl.placeFloat();
    if (floatOf(ctl)) throw new Error('the selection still floats');
    ctl.undo();
  };
  const placed = pairedMedians(liftMoveAndPlace, writeSquares, 3);
  reportRatio('lifting that selection, its first move, placing it and undoing that', placed.figureMs, 'typed-array write of the same squares', placed.anchorMs, 6);
  // Each step of that, in a steady state: where the time goes.
  const steps: Record<'lift' | 'first move' | 'place' | 'undo', number[]> = { lift: [], 'first move': [], place: [], undo: [] };
  for (let n = 0; n < 12; n++) {
    let t0 = performance.now();
    doc.setSelection(whole);
    lifted = MoveFloat.lift(ctl)!;
    let t1 = performance.now();
    steps.lift.push(t1 - t0);
    lifted.moveTo(1, 0);
    t0 = performance.now();
    steps['first move'].push(t0 - t1);
    ctl.placeFloat();
    t1 = performance.now();
    steps.place.push(t1 - t0);
    ctl.undo();
    steps.undo.push(performance.now() - t1);
  }
  const median = (xs: number[]) => xs.sort((a, b) => a - b)[xs.length >> 1]!.toFixed(1);
  const load = loadavg().map((l) => l.toFixed(2)).join(' ');
  process.stderr.write(`[bench] its steps, median of 12: ${Object.entries(steps).map(([k, v]) => `${k} ${median(v)} ms`).join(', ')}; load average ${load}\n`);
}

{
  // The big chart as the program opens it: its squares that differ from the layers make a sixth layer on top, a
  // colour on nearly every square with holes here and there. A whole-chart selection of it lifted and moved a
  // square: the first move empties that layer whole, against writing the same squares into a typed array.
  const big = new ChartDocument(bigChart());
  big.setActiveLayer(layerStackOf(big.pattern)!.layers.at(-1)!.id);
  const onBig = new EditorController(big, {
    doc: big, docId: 'bench-big', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: false, showToast: () => {},
  }, { requestFrame: () => {} });
  onBig.connect();
  const whole = { col: 0, row: 0, cols: SIZE, rows: SIZE, mask: new Uint8Array(SIZE * SIZE).fill(1) };
  const liftAndMove = () => {
    big.setSelection(whole);
    const lifted = MoveFloat.lift(onBig);
    if (!lifted) throw new Error('nothing was lifted');
    lifted.moveTo(1, 0);
    onBig.cancelFloat();
  };
  const lifted = pairedMedians(liftAndMove, writeSquares, 5);
  reportRatio('lift of a whole-chart selection of the opened big chart\'s top layer and its first move (taken back after)', lifted.figureMs, 'typed-array write of the same squares', lifted.anchorMs, 6);
  onBig.disconnect?.();
}

{
  // At the layer limit (the chart's five layers) the paste floats on the current layer.
  const atLimit = new EditorController(doc, {
    doc, docId: 'bench-limit', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: false, showToast: () => {},
    layers: { maxLayers: 5 },
  }, { requestFrame: () => {} });
  atLimit.connect();
  atLimit.clipboard.set(block);
  if (!pasteArea(atLimit, { col: 0, row: 0 }) || !pieceOf(atLimit)?.plain) throw new Error('the paste did not float on the current layer');
  const moveOnLayer = () => {
    const piece = pieceOf(atLimit)!;
    piece.moveTo(piece.dx + step, piece.dy);
    step = -step;
  };
  const moved = pairedMedians(moveOnLayer, writeSquares, 7);
  reportRatio(`move of a ${(SIZE * SIZE).toLocaleString('en')}-square paste floating on the current layer at the layer limit, by one square`, moved.figureMs, 'typed-array write of the same squares', moved.anchorMs, 1);
  atLimit.cancelFloat();
  atLimit.disconnect?.();
}

describe('floating piece on 2000 × 2000 with 5 layers', () => {
  bench('move the piece by one square', move, { iterations: 5, warmupIterations: 0, time: 0 });
});
