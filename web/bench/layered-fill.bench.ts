// The bucket on the active layer of a 2000 × 2000 chart with five layers,
// through the editor controller: a region of 1,000,000 squares filled and the
// fill undone, each against writing the same squares into a typed array in
// the same run; the memory the open chart and the fill's history keep,
// against the chart's raw squares (two bytes a square).
import { bench, describe } from 'vitest';
import { addLayer, ChartDocument, createPattern, setCells, SquareRuns, walkRegion } from '../src/core';
import { EditorController } from '../src/editor';
import { readChartArchive, writeChartArchive } from '../src/format/chart-archive';
import { createLookup, mergeTables, shellStrings } from '../src/strings';
import { editorStrings } from '../src/strings/en-editor';
import { pairedMedians, reportRatio } from './anchor';
import { usedAfterGc } from './gc';

const SIZE = 2000;
const BLOCK = 1000;
const t = createLookup(mergeTables(editorStrings, shellStrings));
const palette = Array.from({ length: 200 }, (_, i) => ({ key: i + 1, name: `c${i + 1}`, abbrev: '', rgb: { r: i, g: 0, b: 0 }, symbolId: '', order: i }));

/** Five layers: the bottom one a checkerboard of colours with one 1000 × 1000 block of a single colour; the others sparse, outside the block. */
function layeredChart(): ChartDocument {
  const doc = new ChartDocument(createPattern({ craft: 'graphghan', cols: SIZE, rows: SIZE, palette }));
  const inBlock = (i: number) => i % SIZE < BLOCK && Math.floor(i / SIZE) < BLOCK;
  const squares = Array.from({ length: SIZE * SIZE }, (_, i) => i);
  for (let k = 0; k < 20; k++) doc.execute(setCells(squares.filter((i) => !inBlock(i) && ((i % SIZE >> 4) + (Math.floor(i / SIZE) >> 4)) % 20 === k), k + 10));
  doc.execute(setCells(squares.filter(inBlock), 2));
  for (let n = 1; n < 5; n++) {
    doc.execute(addLayer());
    doc.execute(setCells(squares.filter((i) => !inBlock(i) && i % (97 + n) === 0), 50 + n));
  }
  return doc;
}

function controller(doc: ChartDocument): EditorController {
  const ctl = new EditorController(doc, {
    doc, docId: 'bench', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: false, showToast: () => {},
  }, { requestFrame: () => {} });
  ctl.connect();
  return ctl;
}

const raw = SIZE * SIZE * 2;
// The chart as a file, then opened as the program opens it: what the open chart keeps.
const file = writeChartArchive(layeredChart().pattern);
// Large buffers are given back some time after the collection that frees them.
const settled = async () => {
  usedAfterGc();
  await new Promise((r) => setTimeout(r, 200));
  return usedAfterGc();
};
const before = await settled();
const doc = new ChartDocument(readChartArchive(file).pattern);
const opened = (await settled()) - before;
const ctl = controller(doc);
const region = new SquareRuns(SIZE, SIZE);
walkRegion(doc.pattern.cells, 10, 10, {}, region);
const indices = region.indices();
const plain = new Uint16Array(SIZE * SIZE);
let key = 3;
const undoTimes: number[] = [];
const writeSquares = () => {
  for (let k = 0; k < indices.length; k++) plain[indices[k]!] = key;
};

// What one fill's history step keeps, measured on the freshly opened chart before anything else runs.
let history = 0;
{
  // A fill first, so that the measured one drops no redo step of its own kind.
  ctl.selectColor((key = key === 3 ? 4 : 3));
  ctl.fillAt(10, 10, false);
  const kept = await settled();
  ctl.selectColor((key = key === 3 ? 4 : 3));
  ctl.fillAt(10, 10, false);
  history = (await settled()) - kept;
}

{
  const fill = pairedMedians(() => {
    key = key === 3 ? 4 : 3;
    ctl.selectColor(key);
    if (!ctl.fillAt(10, 10, false)) throw new Error('the fill changed nothing');
  }, writeSquares);
  reportRatio(`layered fill of ${indices.length.toLocaleString('en')} squares (controller, 5 layers)`, fill.figureMs, 'typed-array write of the same squares', fill.anchorMs, 3);
  const undo = pairedMedians(() => {
    ctl.selectColor((key = key === 3 ? 4 : 3));
    ctl.fillAt(10, 10, false);
    const t0 = performance.now();
    doc.undo();
    undoTimes.push(performance.now() - t0);
  }, writeSquares);
  const median = undoTimes.sort((a, b) => a - b)[Math.floor(undoTimes.length / 2)]!;
  reportRatio('undo of that fill', median, 'typed-array write of the same squares', undo.anchorMs, 3);

  reportRatio('history kept by one layered fill', history, `the ${indices.length.toLocaleString('en')} changed squares, raw`, indices.length * 2, 2, 'bytes');
  reportRatio('open 5-layer chart (core: layers, flattened cells, records)', opened, 'its raw squares', raw, 8, 'bytes');
}

describe('layered fill on 2000 × 2000 with 5 layers', () => {
  bench('fill 1,000,000 squares and undo', () => {
    ctl.selectColor((key = key === 3 ? 4 : 3));
    ctl.fillAt(10, 10, false);
    doc.undo();
  }, { iterations: 3, warmupIterations: 0, time: 0 });
});
