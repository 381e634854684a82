// What the chart core keeps for the benchmarks' big chart (2000 × 2000, 200
// colours, five layers), saved as this program saves it and read back as the
// program opens it, through open → edit → fill → undo (and what its time-lapse
// recorder keeps before the first edit): the typed-array bytes
// kept after a collection at each step, against the chart's raw squares, and
// the bytes opening had in use before its garbage went (its copies on the way).
import { bench, describe } from 'vitest';
import { ChartDocument, createPattern, layerStackOf, readLayerStack, setCellRuns } from '../src/core';
import { EditorController } from '../src/editor';
import { TimelapseRecorder } from '../src/timelapse/recorder';
import { readChartArchive, writeChartArchive } from '../src/format/chart-archive';
import { createLookup, mergeTables, shellStrings } from '../src/strings';
import { editorStrings } from '../src/strings/en-editor';
import { reportRatio } from './anchor';
import { bigChart } from './big-chart';
import { usedAfterGc } from './gc';

const SIZE = 2000;
const raw = SIZE * SIZE * 2;
const t = createLookup(mergeTables(editorStrings, shellStrings));

function savedBigChart(): Uint8Array {
  const pattern = bigChart();
  const { stack } = readLayerStack(pattern.extensions['quillora.layers'], SIZE, SIZE);
  if (!stack) throw new Error('the big chart has no layers');
  pattern.cells = stack.composite();
  pattern.extensions['quillora.layers'] = stack.encodeRecord();
  return writeChartArchive(pattern);
}

/** Typed-array bytes in use after a collection (large buffers are given back a little after the collection that frees them). */
async function keptArrays(): Promise<number> {
  usedAfterGc();
  await new Promise((r) => setTimeout(r, 200));
  usedAfterGc();
  return process.memoryUsage().arrayBuffers;
}

const file = savedBigChart();
const start = await keptArrays();
const read = readChartArchive(file).pattern;
const doc = new ChartDocument(read);
layerStackOf(doc.pattern);
const inUse = process.memoryUsage().arrayBuffers - start;
const opened = (await keptArrays()) - start;

// The time-lapse recorder the program gives every open chart, until the chart's first edit (then let go,
// so that the figures below count the chart's history alone).
async function recorderKeeps(): Promise<number> {
  const recorder = new TimelapseRecorder(doc, null);
  await new Promise((r) => setTimeout(r, 1500));
  const kept = (await keptArrays()) - start - opened;
  recorder.dispose();
  return kept;
}
const recording = await recorderKeeps();

const ctl = new EditorController(doc, {
  doc, docId: 'bench', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: false, showToast: () => {},
}, { requestFrame: () => {} });
ctl.connect();
const top = layerStackOf(doc.pattern)!.layers.filter((l) => l.kind === 'stitch').at(-1)!;
doc.setActiveLayer(top.id);
// A 1,000,000-square block of one colour on the top layer, as the real-window readings make it.
const runs = new Uint32Array(2000);
for (let y = 0; y < 1000; y++) {
  runs[2 * y] = (500 + y) * SIZE + 500;
  runs[2 * y + 1] = (500 + y) * SIZE + 1500;
}
doc.execute(setCellRuns(runs, 2));
const edited = (await keptArrays()) - start;
ctl.selectColor(3);
if (!ctl.fillAt(1000, 1000, false)) throw new Error('the fill changed nothing');
const filled = (await keptArrays()) - start;
doc.undo();
const undone = (await keptArrays()) - start;

reportRatio('open 5-layer chart from its file, typed arrays kept (core)', opened, 'its raw squares', raw, 8, 'bytes');
reportRatio('open 5-layer chart, typed arrays in use before the collection (the copies made on the way)', inUse, 'its raw squares', raw, 8, 'bytes');
reportRatio('open 5-layer chart with the time-lapse recorder the program gives it, before its first edit, typed arrays kept', opened + Math.max(0, recording), 'its raw squares', raw, 8, 'bytes');
// A photo-like chart (no runs to pack: its squares change colour at random) with its recorder, before its first edit.
const photoLike = createPattern({ craft: 'graphghan', cols: SIZE, rows: SIZE, palette: doc.pattern.palette.slice(0, 200) });
let seed = 7;
for (let i = 0; i < photoLike.cells.length; i++) {
  seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
  photoLike.cells[i] = ((seed >>> 24) % 200) + 1;
}
const photoStart = await keptArrays();
const photoDoc = new ChartDocument(photoLike);
const photoRecorder = new TimelapseRecorder(photoDoc, null);
await new Promise((r) => setTimeout(r, 1500));
const photoKept = (await keptArrays()) - photoStart + photoLike.cells.byteLength;
photoRecorder.dispose();
reportRatio('photo-like 2000 × 2000 chart (no layers) open with its time-lapse recorder, before its first edit, typed arrays kept', photoKept, 'its raw squares', raw, 8, 'bytes');
reportRatio('a 1,000,000-square block drawn on the top layer, its history', edited - opened, 'the 1,000,000 changed squares, raw', 2_000_000, 2, 'bytes');
reportRatio('the bucket over that block, its history', filled - edited, 'the 1,000,000 changed squares, raw', 2_000_000, 2, 'bytes');
reportRatio('after its undo, kept beyond the edit', Math.max(0, undone - edited), 'the 1,000,000 changed squares, raw', 2_000_000, 2, 'bytes');

describe('open-memory', () => {
  bench('nothing timed (memory readings above)', () => {}, { iterations: 1, warmupIterations: 0, time: 0 });
});
