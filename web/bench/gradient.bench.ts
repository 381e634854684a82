// Gradients on the largest chart, against writing the same 4,000,000 squares
// into a typed array: one preview frame per type and blend, and the commit
// that adds twelve colours and a gradient layer (time, and the history's
// bytes against the squares changed).
import { bench, describe } from 'vitest';
import {
  addGradientLayer, addPaletteEntry, ChartDocument, createPattern, GRADIENT_BLENDS, GRADIENT_TYPES, gradientSquares, gradientStepColors,
  nearestKeys, type GradientRecord,
} from '../src/core';
import { keyGroups } from '../src/editor/tools/gradient';
import { pairedMedians, reportRatio } from './anchor';
import { usedAfterGc } from './gc';

const SIZE = 2000;
const squares = SIZE * SIZE;
const palette = Array.from({ length: 12 }, (_, i) => ({ key: i + 1, rgb: { r: i * 20, g: 255 - i * 20, b: 100 } }));
const stops = [{ location: 0, color: { r: 255, g: 220, b: 200 } }, { location: 1, color: { r: 40, g: 30, b: 90 } }];
const target = new Uint16Array(squares);
const anchor = () => {
  for (let i = 0; i < squares; i++) target[i] = (i & 7) + 1;
};

function previewFrame(g: GradientRecord & { start: { col: number; row: number }; end: { col: number; row: number } }) {
  const keys = nearestKeys(gradientStepColors(g), palette);
  return keyGroups(gradientSquares(g, { cols: SIZE, rows: SIZE, keys }));
}

for (const type of GRADIENT_TYPES) {
  for (const blend of GRADIENT_BLENDS) {
    const g = { name: 'b', type, blend, steps: 12, stops, start: { col: 300, row: 400 }, end: { col: 1700, row: 1500 } };
    const { figureMs, anchorMs } = pairedMedians(() => previewFrame(g), anchor, 3);
    reportRatio(`gradient preview frame on 2000 × 2000, ${type} ${blend}`, figureMs, 'typed-array write of 4,000,000 squares', anchorMs, 40);
  }
}

function commitTwelve(): { ms: number; bytes: number } {
  const doc = new ChartDocument(createPattern({ craft: 'graphghan', cols: SIZE, rows: SIZE }));
  const g = { name: 'b', type: 'linear' as const, blend: 'bands' as const, steps: 12, stops, start: { col: 0, row: 0 }, end: { col: SIZE - 1, row: SIZE - 1 } };
  const indices = gradientSquares(g, { cols: SIZE, rows: SIZE, keys: Array.from({ length: 12 }, (_, i) => i + 1) });
  const before = usedAfterGc();
  const t0 = performance.now();
  doc.beginTransaction('Added a gradient', 'layer.addGradient');
  const keys: number[] = [];
  for (let i = 0; i < 12; i++) {
    const was = new Set(doc.pattern.palette.map((e) => e.key));
    doc.execute(addPaletteEntry({ name: `c${i}`, abbrev: `A${i}`, rgb: { r: i * 20, g: 0, b: 0 }, symbolId: '' }));
    keys.push(doc.pattern.palette.find((e) => !was.has(e.key))!.key);
  }
  doc.execute(addGradientLayer(indices.map((v) => (v ? keys[v - 1]! : 0)), g as unknown as Record<string, unknown>));
  doc.commit();
  const ms = performance.now() - t0;
  const bytes = usedAfterGc() - before;
  void doc.history.position;
  return { ms, bytes };
}

const anchorMs = pairedMedians(anchor, anchor, 3).anchorMs;
const commit = commitTwelve();
reportRatio('gradient commit adding 12 colours on 2000 × 2000', commit.ms, 'typed-array write of 4,000,000 squares', anchorMs, 80);
process.stderr.write(`[bench] gradient commit history: ~${Math.round(commit.bytes)} bytes for ${squares} squares changed (${(commit.bytes / squares).toFixed(2)} bytes a square)\n`);

describe('gradients on 4,000,000 squares', () => {
  bench('preview frame, linear bands', () => void previewFrame({ name: 'b', type: 'linear', blend: 'bands', steps: 12, stops, start: { col: 0, row: 0 }, end: { col: 1999, row: 0 } }), { iterations: 3 });
});
