/**
 * The passes of a photo run after sampling: kept details, the thin dark line
 * finder, edge snapping, band and notch passes, outline repair, stray cleanup
 * and the rare-colour merge, and the line-drawing mode. What one pass learns
 * (protected squares, line squares, the outline colour, its pockets) is kept
 * for the later passes of the same run, keyed by the run's checked settings.
 */
import { rgbToOklab, type Rgb } from '../core';
import type { PhotoPasses, RunGrid } from './convert';
import { readEdgeSettings, type EdgeSettings } from './edges/edge-settings';
import { cleanIslands } from './edges/islands';
import { lineDrawing } from './edges/line-drawing';
import { outlineKeyOf, outlinePockets, repairOutline } from './edges/outline';
import { rareColourMerge } from './edges/rare-merge';
import { bandPass, notchPass, snapEdges } from './edges/snap-edges';
import { resampleSubjectEdge } from './edges/subject-edge';
import { findLineColour, markLineSquares } from './edges/thin-lines';
import { readKeepSettings, simplifyStep } from './keep/keep-settings';
import { catchlightSquares, protectedSquares, protectedWeight, readEyes, sharpenSquares, smoothSquares } from './keep/kept-details';
import type { RgbaPicture } from './picture-checks';
import { portraitAssign, portraitPalette, type PortraitPaletteAnswer } from './portrait/portrait-palette';
import { portraitRun } from './portrait/portrait-run';
import type { CheckedSettings } from './run-settings';
import type { SampledGrid } from './sampling';
import type { Work } from './work';

/** What the passes of one run know about its squares. */
interface RunState {
  cols: number;
  rows: number;
  /** Kept-detail squares (protect mask and catch-lights). */
  kept: Uint8Array | null;
  catchlights: number;
  weight: number;
  /** Squares no later pass recolours: kept details, lines, then the outline and its pockets. */
  guard: Uint8Array | null;
  lines: Uint8Array | null;
  pockets: Uint8Array | null;
  outline: number;
  edgeCells: number;
  /** Tidying may change kept-detail squares (a portrait's guessed protection). */
  tidyKept: boolean;
  /** The picture the run samples. */
  picture: RgbaPicture | null;
}

const states = new WeakMap<CheckedSettings, RunState>();
const portraitPalettes = new WeakMap<CheckedSettings, PortraitPaletteAnswer>();

function stateOf(s: CheckedSettings, cols: number, rows: number): RunState {
  let st = states.get(s);
  if (!st) {
    st = { cols, rows, kept: null, catchlights: 0, weight: 1, guard: null, lines: null, pockets: null, outline: 0, edgeCells: 0, tidyKept: !!s.keepDetails?.tidyMayChange, picture: null };
    states.set(s, st);
  }
  return st;
}

const placedRect = (s: CheckedSettings) =>
  s.place && !(s.place.col === 0 && s.place.row === 0 && s.place.cols === s.cols && s.place.rows === s.rows) ? s.place : null;

/** The state of a run's grid, its masks moved into the placed rectangle when the picture fills only part of the chart. */
function runState(run: RunGrid): RunState {
  const st = stateOf(run.settings, run.cols, run.rows);
  if (st.cols === run.cols && st.rows === run.rows) return st;
  const place = placedRect(run.settings);
  const move = (m: Uint8Array | null) => {
    if (!m || !place) return null;
    const out = new Uint8Array(run.cols * run.rows);
    for (let r = 0; r < place.rows; r++) out.set(m.subarray(r * place.cols, (r + 1) * place.cols), (place.row + r) * run.cols + place.col);
    return out;
  };
  st.kept = move(st.kept);
  st.guard = move(st.guard);
  st.lines = move(st.lines);
  st.cols = run.cols;
  st.rows = run.rows;
  return st;
}

function outsideOf(run: RunGrid): Uint8Array | null {
  const place = placedRect(run.settings);
  if (!place) return null;
  const out = new Uint8Array(run.cols * run.rows).fill(1);
  for (let r = 0; r < place.rows; r++) out.fill(0, (place.row + r) * run.cols + place.col, (place.row + r) * run.cols + place.col + place.cols);
  return out;
}

const guardWith = (st: RunState, n: number) => (st.guard ??= new Uint8Array(n));

function* keepDetails(grid: SampledGrid, s: CheckedSettings, picture: RgbaPicture): Work<Float32Array | void> {
  const st = stateOf(s, grid.cols, grid.rows);
  st.picture = picture;
  const record = s.keepDetails;
  if (!record || !record.mask) return;
  const settings = readKeepSettings(record.settings);
  const step = simplifyStep(record.simplify, settings.simplifySmooth.length);
  const kept = protectedSquares(record.mask, s.crop, grid.cols, grid.rows);
  sharpenSquares(grid, kept, settings.sharpen);
  smoothSquares(grid, kept, settings.simplifySmooth[step]!);
  yield null;
  const lights = yield* catchlightSquares(picture, s.crop, grid, readEyes(record.eyes), settings.catchlightMinCells);
  let p = 0, u = 0, catchlights = 0;
  for (let i = 0; i < kept.length; i++) {
    if (lights[i]) {
      kept[i] = 1;
      catchlights++;
    }
    if (grid.alpha[i]! >= 128) {
      if (kept[i]) p++;
      else u++;
    }
  }
  const W = protectedWeight(p, u, settings);
  const weights = new Float32Array(kept.length).fill(1);
  for (let i = 0; i < kept.length; i++) if (kept[i]) weights[i] = lights[i] ? Math.max(W, 0.004 * (p + u)) : W;
  st.kept = kept;
  st.guard = Uint8Array.from(kept);
  st.catchlights = catchlights;
  st.weight = W;
  return weights;
}

function* findLines(grid: SampledGrid, s: CheckedSettings, picture: RgbaPicture): Work<void> {
  const colour = yield* findLineColour(picture, s.crop, grid.cols, grid.rows);
  if (!colour) return;
  const st = stateOf(s, grid.cols, grid.rows);
  const lines = yield* markLineSquares(picture, s.crop, grid, colour, st.guard);
  st.lines = lines;
  const guard = guardWith(st, lines.length);
  for (let i = 0; i < lines.length; i++) if (lines[i]) guard[i] = 1;
}

const edgesOf = (run: RunGrid): EdgeSettings | null => (run.settings.cleanEdges === false ? null : readEdgeSettings(run.settings.cleanEdges ?? {}));

function* cleanEdges(run: RunGrid): Work<void> {
  const e = edgesOf(run);
  if (!e) return;
  const st = runState(run);
  const n = run.cols * run.rows;
  const s = run.settings;
  let count = 0;
  if (s.removeBackground && s.backgroundMethod === 'subject' && s.subjectMask && !placedRect(s) && st.picture) {
    count += resampleSubjectEdge(st.picture, s.crop, s.subjectMask, run, st.guard);
  }
  const state = new Uint8Array(n);
  for (let i = 0; i < n; i++) state[i] = run.opaque[i] ? 1 : run.alpha[i]! >= 128 ? 2 : 0;
  const changed = yield* snapEdges({ cols: run.cols, rows: run.rows, rgb: run.rgb, lab: run.lab, state }, e, st.guard, run.settings.closeLines !== false);
  for (let i = 0; i < n; i++) {
    if (!changed[i]) continue;
    run.weights ??= new Float32Array(n).fill(1);
    run.weights[i] = 0;
    count++;
  }
  st.edgeCells += count;
  run.stats.edgeCells = st.edgeCells;
}

function paletteLabs(run: RunGrid): Float64Array {
  const out = new Float64Array(run.palette.length * 3);
  const ok = [0, 0, 0];
  run.palette.forEach((c, k) => out.set(rgbToOklab(c.r, c.g, c.b, ok), k * 3));
  return out;
}

function* bandAndNotch(run: RunGrid): Work<void> {
  const e = edgesOf(run);
  if (!e) return;
  const st = runState(run);
  let changed = 0;
  if (e.bands) changed += yield* bandPass({ cols: run.cols, rows: run.rows, keys: run.keys, lab: run.lab, paletteLab: paletteLabs(run) }, e, st.guard);
  yield null;
  if (e.notches) changed += yield* notchPass(run.keys, run.cols, run.rows, st.guard);
  st.edgeCells += changed;
  run.stats.edgeCells = st.edgeCells;
}

function* repairOutlines(run: RunGrid, pass: 1 | 2): Work<void> {
  const s = run.settings;
  if (s.mode !== 'photo' || run.palette.length === 0) return;
  const st = runState(run);
  const n = run.cols * run.rows;
  if (pass === 1) {
    if (!st.lines) return;
    const candidates = new Uint8Array(n);
    for (let i = 0; i < n; i++) if (st.lines[i] && run.opaque[i] && !st.kept?.[i]) candidates[i] = 1;
    st.outline = outlineKeyOf(run.keys, run.cols, run.rows, run.palette, candidates);
    if (!st.outline) return;
    st.pockets = outlinePockets(run.keys, run.cols, run.rows, st.outline);
    const guard = guardWith(st, n);
    for (let i = 0; i < n; i++) if (st.pockets[i]) guard[i] = 1;
    yield null;
  }
  if (!st.outline) return;
  const outside = outsideOf(run);
  const changeable = new Uint8Array(n);
  for (let i = 0; i < n; i++) changeable[i] = run.opaque[i] && !st.kept?.[i] && !outside?.[i] && !st.pockets?.[i] ? 1 : 0;
  const options = pass === 1
    ? { diagonals: 'corner' as const, closeGaps: false }
    : { diagonals: s.craft === 'c2c' ? ('corner' as const) : ('connect' as const), closeGaps: true };
  repairOutline(run.keys, run.cols, run.rows, run.palette, st.outline, changeable, options);
  if (pass === 1) {
    const guard = guardWith(st, n);
    for (let i = 0; i < n; i++) if (run.keys[i] === st.outline) guard[i] = 1;
  }
}

function* strayCleanup(run: RunGrid, largestIsland: number): Work<number> {
  const st = runState(run);
  const report = yield* cleanIslands(run.keys, run.cols, run.rows, run.palette, { connectivity: 4, maxIslandSize: largestIsland, skipKey: st.outline || undefined });
  let applied = 0;
  for (const change of report.changes) {
    if ((st.kept?.[change.index] && !st.tidyKept) || st.pockets?.[change.index]) continue;
    run.keys[change.index] = change.to;
    applied++;
  }
  return applied;
}

function mergeRareColours(run: RunGrid): void {
  const e = edgesOf(run);
  if (!e || run.palette.length < 2) return;
  const st = runState(run);
  const survivor = rareColourMerge(run.keys, run.palette, e);
  let changed = 0;
  for (let i = 0; i < run.keys.length; i++) {
    const k = run.keys[i]!;
    if (!k || st.guard?.[i] || survivor[k] === k) continue;
    run.keys[i] = survivor[k]!;
    changed++;
  }
  st.edgeCells += changed;
  run.stats.edgeCells = st.edgeCells;
}

function cleanupExtra(s: CheckedSettings): number {
  if (!s.keepDetails || s.mode !== 'photo') return 0;
  const settings = readKeepSettings(s.keepDetails.settings);
  return settings.simplifyCleanup[simplifyStep(s.keepDetails.simplify, settings.simplifyCleanup.length)]!;
}

function finishRun(run: RunGrid): void {
  const st = states.get(run.settings);
  if (!st || !st.kept) return;
  const kept = runState(run).kept!;
  let protectedCells = 0;
  const still = new Uint8Array(kept.length);
  for (let i = 0; i < kept.length; i++) {
    if (kept[i] && run.opaque[i]) {
      protectedCells++;
      still[i] = 1;
    }
  }
  run.stats.keepDetails = { protectedCells, catchlights: st.catchlights, weight: st.weight };
  // The chart keeps these squares for its tools; a guessed protection is not the maker's, so it is not kept.
  if (protectedCells > 0 && !st.tidyKept) run.kept = still;
}

function* palette(run: RunGrid): Work<Rgb[] | null> {
  if (!run.settings.portrait) return null;
  const answer = yield* portraitPalette(run);
  portraitPalettes.set(run.settings, answer);
  return answer.palette;
}

function afterAssign(run: RunGrid): void {
  const answer = portraitPalettes.get(run.settings);
  if (answer) portraitAssign(run, answer);
}

/** Every pass of a photo run, as the picture session plugs them in. */
export const photoPasses: PhotoPasses = {
  keepDetails, cleanupExtra, findLines, cleanEdges, palette, afterAssign, bandAndNotch, repairOutlines, strayCleanup, mergeRareColours, finishRun, lineDrawing, portraitRun,
};
