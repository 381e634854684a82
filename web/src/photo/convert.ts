/**
 * The photo conversion: a picture and run settings in, a chart of colour keys
 * out, as a generator that reports its stages. The passes of edge cleaning,
 * outline repair, stray cleanup, kept details and line drawings plug in
 * through `PhotoPasses`; without them those steps leave the grid as it is.
 */
import { rgbToOklab, type Rgb } from '../core';
import { floodBorderColour, lassoIsValid, outsideLasso, subjectBackground } from './background';
import { assignNearest, ditherAssign, nearestPaletteIndex, reducePalette, squaresToOklab } from './colour-reduction';
import { checkPicture, toneSteps, type RgbaPicture } from './picture-checks';
import { checkRunSettings, type CheckedSettings, type PhotoRunSettings } from './run-settings';
import { samplePhoto, samplePixelArt, type SampledGrid } from './sampling';
import { progress, type Work } from './work';
import { matchPaletteToCatalog, recommendColourCount, type CatalogEntry } from './yarn-matching';

export interface ChartColour {
  rgb: Rgb;
  count: number;
  catalog?: CatalogEntry;
  background?: true;
}

export interface PhotoChartStats {
  transparentCells: number;
  backgroundCells: number;
  confettiCells: number;
  edgeCells?: number;
  exactColors: boolean;
  catalogMerged?: number;
  keepDetails?: { protectedCells: number; catchlights: number; weight: number };
  lineCells?: number;
}

export interface PhotoChartResult {
  cols: number;
  rows: number;
  /** Row-major keys: 0 empty, k is `colors[k - 1]`. */
  cells: Uint16Array;
  colors: ChartColour[];
  stats: PhotoChartStats;
  recommendedColors?: number;
  /** Kept details: 1 for each stitched square the run protected (not for a guessed protection tidying may change). */
  keptCells?: Uint8Array;
  /** Portraits: 255 for each square tidying changed. */
  portraitChanged?: Uint8Array;
  /** Portraits: the direct conversion in this result's colours. */
  portraitBefore?: PhotoChartResult;
}

/** The grid as the passes see and change it during a run. */
export interface RunGrid {
  settings: CheckedSettings;
  cols: number;
  rows: number;
  rgb: Uint8Array;
  alpha: Uint8Array;
  lab: Float32Array;
  /** 1 = takes part in the palette and gets a key. */
  opaque: Uint8Array;
  /** Per-square palette weight; null = all 1. */
  weights: Float32Array | null;
  palette: Rgb[];
  keys: Uint16Array;
  stats: PhotoChartStats;
  /** The kept-detail squares the result hands on, set by the last pass. */
  kept?: Uint8Array;
}

/** What a pass answers: at once, or as work that pauses between blocks. */
export type PassAnswer<T> = T | Work<T>;

/** The passes of edges, outlines, kept details and line drawings; each is optional. */
export interface PhotoPasses {
  /** Kept details: protected squares, sharpening, smoothing, catch-lights (photo mode); may answer palette weights a square. */
  keepDetails?(grid: SampledGrid, settings: CheckedSettings, picture: RgbaPicture): PassAnswer<Float32Array | void>;
  /** Squares the stray cleanup may merge beyond `cleanup` (kept details simplify). */
  cleanupExtra?(settings: CheckedSettings): number;
  /** A portrait run as a whole: preparation, the conversion (through `convert`) and the portrait extras. */
  portraitRun?(source: RgbaPicture, settings: PhotoRunSettings, convert: (picture: RgbaPicture, settings: PhotoRunSettings) => Work<PhotoChartResult>): Work<PhotoChartResult>;
  /** Thin dark lines marked and given the line colour (photo mode, unless `closeLines` is false). */
  findLines?(grid: SampledGrid, settings: CheckedSettings, picture: RgbaPicture): PassAnswer<void>;
  /** Edge cleaning; may set `weights` and `stats.edgeCells`. */
  cleanEdges?(run: RunGrid): PassAnswer<void>;
  /** The palette in place of colour reduction (portraits); answers null to leave it to colour reduction. */
  palette?(run: RunGrid): PassAnswer<Rgb[] | null>;
  /** Keys after nearest-colour assignment without dithering (portraits). */
  afterAssign?(run: RunGrid): PassAnswer<void>;
  /** Band and notch passes after assignment. */
  bandAndNotch?(run: RunGrid): PassAnswer<void>;
  /** Outline repair, first (1) or second (2) pass. */
  repairOutlines?(run: RunGrid, pass: 1 | 2): PassAnswer<void>;
  /** Stray-square cleanup; answers the squares changed. */
  strayCleanup?(run: RunGrid, largestIsland: number): PassAnswer<number>;
  /** Rare-colour merge after the cleanup. */
  mergeRareColours?(run: RunGrid): PassAnswer<void>;
  /** Last look at the grid before renumbering (statistics of the passes). */
  finishRun?(run: RunGrid): void;
  /** Line-drawing mode: the whole conversion after the checks. */
  lineDrawing?(picture: RgbaPicture, settings: CheckedSettings): Work<PhotoChartResult>;
}

export interface ConvertOptions {
  recommend?: boolean;
  /** Cap of the recommended count: 20 for runs of the picture session. */
  recommendCap?: number;
  passes?: PhotoPasses;
}

/** The commonest 12-bit colour among the edge squares passing `take`, its members averaged; null when none pass. */
function frameColourAmong(grid: SampledGrid, take: (i: number) => boolean): Rgb | null {
  const { cols, rows, rgb } = grid;
  const order: number[] = [];
  for (let c = 0; c < cols; c++) {
    order.push(c);
    if (rows > 1) order.push((rows - 1) * cols + c);
  }
  for (let r = 0; r < rows; r++) {
    order.push(r * cols);
    if (cols > 1) order.push(r * cols + cols - 1);
  }
  const counts = new Map<number, { n: number; r: number; g: number; b: number; first: number }>();
  const seen = new Set<number>();
  order.forEach((i, at) => {
    if (seen.has(i) || !take(i)) return;
    seen.add(i);
    const bin = ((rgb[i * 3]! >> 4) << 8) | ((rgb[i * 3 + 1]! >> 4) << 4) | (rgb[i * 3 + 2]! >> 4);
    const entry = counts.get(bin) ?? { n: 0, r: 0, g: 0, b: 0, first: at };
    entry.n++;
    entry.r += rgb[i * 3]!;
    entry.g += rgb[i * 3 + 1]!;
    entry.b += rgb[i * 3 + 2]!;
    counts.set(bin, entry);
  });
  let best: { n: number; r: number; g: number; b: number; first: number } | null = null;
  for (const entry of counts.values()) if (!best || entry.n > best.n || (entry.n === best.n && entry.first < best.first)) best = entry;
  return best ? { r: Math.round(best.r / best.n), g: Math.round(best.g / best.n), b: Math.round(best.b / best.n) } : null;
}

const isWork = (v: unknown): v is Work<unknown> => !!v && typeof v === 'object' && typeof (v as Work<unknown>).next === 'function' && typeof (v as Work<unknown>)[Symbol.iterator] === 'function';

/** A pass's answer, running it first when it is work. */
function* passDone<T>(answer: PassAnswer<T>): Work<T> {
  return isWork(answer) ? yield* answer : answer;
}

/** The whole conversion: steps A to R. */
export function* convertPhotoToChart(picture: RgbaPicture, raw: PhotoRunSettings, options: ConvertOptions = {}): Work<PhotoChartResult> {
  const passes = options.passes ?? {};
  // A: checks and the picture's tone.
  checkPicture(picture);
  const s = checkRunSettings(raw);
  const photo = s.mode !== 'pixelArt';
  let source = picture;
  const toning = toneSteps(picture, s);
  for (let step = toning.next(); ; step = toning.next()) {
    if (step.done) {
      source = step.value;
      break;
    }
    yield progress('sample', 0.05 * step.value);
  }
  const toned = source !== picture;
  if (s.mode === 'lines' && passes.lineDrawing) return yield* passes.lineDrawing(source, s);

  // B, C: sampling, into the placed rectangle when the picture fills only part of the chart.
  const place = s.place && !(s.place.col === 0 && s.place.row === 0 && s.place.cols === s.cols && s.place.rows === s.rows) ? s.place : null;
  const sampleCols = place ? place.cols : s.cols, sampleRows = place ? place.rows : s.rows;
  // Progress only rises: after a tone adjustment sampling starts where it ended.
  yield progress('sample', toned ? 0.05 : 0);
  const sampled = photo ? yield* samplePhoto(source, s.crop, sampleCols, sampleRows) : samplePixelArt(source, s.crop, sampleCols, sampleRows);

  // D, E: kept details and dark outlines.
  let weights: Float32Array | null = (photo && passes.keepDetails && (yield* passDone(passes.keepDetails(sampled, s, source)))) || null;
  if (photo && s.closeLines !== false && passes.findLines) {
    yield* passDone(passes.findLines(sampled, s, source));
    yield progress('sample', 0.2);
  }
  yield progress('sample', 0.25);

  // F, G: opaque squares and their OKLab values.
  const stats: PhotoChartStats = { transparentCells: 0, backgroundCells: 0, confettiCells: 0, exactColors: false };
  const count = sampleCols * sampleRows;
  let opaque = new Uint8Array(count);
  for (let i = 0; i < count; i++) {
    if (sampled.alpha[i]! >= 128) opaque[i] = 1;
    else stats.transparentCells++;
  }
  let lab = yield* squaresToOklab(sampled.rgb, count);
  yield progress('sample', 0.27);

  // H, I: background by colour or subject, then the freehand outline.
  const remove = (removed: Uint8Array) => {
    for (let i = 0; i < count; i++) {
      if (removed[i] && opaque[i]) {
        opaque[i] = 0;
        stats.backgroundCells++;
      }
    }
  };
  if (s.removeBackground) {
    if (s.backgroundMethod === 'color') remove(floodBorderColour(lab, sampled.rgb, opaque, sampleCols, sampleRows, s.backgroundTolerance));
    else if (s.subjectMask) remove(subjectBackground(s.subjectMask, s.crop, opaque, sampleCols, sampleRows, s.subjectThreshold ?? 0.5));
  }
  const lassoActive = lassoIsValid(s.lasso);
  if (lassoActive) remove(outsideLasso(s.lasso!, s.crop, sampleCols, sampleRows));
  const removing = !!s.removeBackground || lassoActive;

  // J: the picture placed inside the larger chart, framed by its commonest edge colour.
  let grid: SampledGrid = sampled;
  let outside: Uint8Array | null = null;
  let frame: Rgb | null = null;
  if (place) {
    frame = frameColourAmong(sampled, (i) => opaque[i] === 1) ?? frameColourAmong(sampled, (i) => sampled.alpha[i]! >= 128) ?? { r: 255, g: 255, b: 255 };
    const n = s.cols * s.rows;
    const rgb = new Uint8Array(n * 3), alpha = new Uint8Array(n), placedOpaque = new Uint8Array(n), placedLab = new Float32Array(n * 3);
    const placedWeights = weights ? new Float32Array(n).fill(1) : null;
    outside = new Uint8Array(n).fill(1);
    const frameLab = rgbToOklab(frame.r, frame.g, frame.b);
    for (let i = 0; i < n; i++) {
      rgb[i * 3] = frame.r;
      rgb[i * 3 + 1] = frame.g;
      rgb[i * 3 + 2] = frame.b;
      alpha[i] = 255;
      placedLab.set(frameLab, i * 3);
    }
    for (let r = 0; r < place.rows; r++) {
      for (let c = 0; c < place.cols; c++) {
        const from = r * place.cols + c, to = (place.row + r) * s.cols + place.col + c;
        rgb.set(sampled.rgb.subarray(from * 3, from * 3 + 3), to * 3);
        placedLab.set(lab.subarray(from * 3, from * 3 + 3), to * 3);
        alpha[to] = sampled.alpha[from]!;
        placedOpaque[to] = opaque[from]!;
        if (placedWeights) placedWeights[to] = weights![from]!;
        outside[to] = 0;
      }
    }
    if (removing) stats.backgroundCells += n - place.cols * place.rows;
    grid = { cols: s.cols, rows: s.rows, rgb, alpha };
    opaque = placedOpaque;
    lab = placedLab;
    weights = placedWeights;
  }

  const run: RunGrid = {
    settings: s, cols: grid.cols, rows: grid.rows, rgb: grid.rgb, alpha: grid.alpha, lab, opaque,
    weights, palette: [], keys: new Uint16Array(grid.cols * grid.rows), stats,
  };

  // K: edge cleaning.
  if (photo && s.cleanEdges !== false && passes.cleanEdges) {
    yield* passDone(passes.cleanEdges(run));
    yield progress('background', 0.29);
  }
  yield progress('background', 0.3);

  // L: the palette, matched to a yarn line, and the recommended count.
  const chosen = photo && passes.palette ? yield* passDone(passes.palette(run)) : null;
  if (chosen) run.palette = chosen;
  else {
    const reduced = yield* reducePalette(run.rgb, run.lab, run.opaque, s.maxColors, photo ? run.weights : null);
    run.palette = reduced.palette;
    if (!photo) stats.exactColors = reduced.exact;
  }
  yield progress('palette', 0.35);
  let entries: CatalogEntry[] | null = null;
  if (s.catalog) {
    const matched = matchPaletteToCatalog(run.palette, s.catalog);
    run.palette = matched.palette;
    entries = matched.entries;
    stats.catalogMerged = matched.merged;
  }
  let recommendedColors: number | undefined;
  if (options.recommend) {
    recommendedColors = recommendColourCount(run.rgb, run.opaque, options.recommendCap ?? 40);
    yield progress('palette', 0.45);
  }
  yield progress('palette', 0.5);

  // M: every square its key.
  if (run.palette.length > 0) {
    if (photo && s.dither) {
      const dithering = ditherAssign(run.rgb, run.opaque, run.cols, run.rows, run.palette, s.ditherStrength);
      for (;;) {
        const step = dithering.next();
        if (step.done) {
          run.keys = step.value;
          break;
        }
        if (step.value === null) yield null;
        else if (step.value % 4 === 0) yield progress('assign', 0.5 + (0.35 * step.value) / run.rows);
      }
    } else {
      run.keys = yield* assignNearest(run.rgb, run.lab, run.opaque, run.palette);
      if (photo && passes.afterAssign) yield* passDone(passes.afterAssign(run));
      yield progress('assign', 0.6);
    }
    if (photo && s.cleanEdges !== false && !s.dither && run.palette.length > 1 && passes.bandAndNotch) {
      yield* passDone(passes.bandAndNotch(run));
      yield progress('assign', 0.84);
    }
  }
  yield progress('assign', 0.85);

  // N, O: outline repair and stray squares.
  if (passes.repairOutlines) yield* passDone(passes.repairOutlines(run, 1));
  const largestIsland = s.cleanup + (passes.cleanupExtra?.(s) ?? 0);
  if (photo && largestIsland > 0 && run.palette.length > 1 && passes.strayCleanup) {
    stats.confettiCells += yield* passDone(passes.strayCleanup(run, largestIsland));
    yield progress('cleanup', 0.9);
  }
  if (photo && s.cleanEdges !== false && !s.dither && run.palette.length > 1 && passes.mergeRareColours) yield* passDone(passes.mergeRareColours(run));

  // P: the frame around a placed picture in the palette colour nearest its own.
  if (outside && frame && !removing && run.palette.length > 0) {
    const key = nearestPaletteIndex(run.palette, frame) + 1;
    for (let i = 0; i < outside.length; i++) if (outside[i]) run.keys[i] = key;
  }

  // Q: the second outline repair.
  if (passes.repairOutlines) yield* passDone(passes.repairOutlines(run, 2));
  yield progress('cleanup', 0.97);
  passes.finishRun?.(run);

  // R: keys renumbered by count, then the background fill.
  const result = renumber(run, entries);
  if (removing && s.backgroundFill && stats.backgroundCells > 0) {
    const fill: ChartColour = { rgb: { ...s.backgroundFill }, count: stats.backgroundCells, background: true };
    if (s.catalog && s.catalog.colors.length > 0) {
      const matched = matchPaletteToCatalog([s.backgroundFill], s.catalog);
      fill.rgb = matched.palette[0]!;
      fill.catalog = matched.entries[0]!;
    }
    result.colors.push(fill);
    const key = result.colors.length;
    for (let i = 0; i < result.cells.length; i++) {
      const covered = (outside && outside[i]) || run.alpha[i]! >= 128;
      if (covered && !run.opaque[i] && result.cells[i] === 0) result.cells[i] = key;
    }
  }
  if (recommendedColors !== undefined) result.recommendedColors = recommendedColors;
  yield progress('finish', 1);
  return result;
}

/** Keys by square count, most first, ties by the first square where they occur. */
function renumber(run: RunGrid, entries: CatalogEntry[] | null): PhotoChartResult {
  const counts = new Map<number, { count: number; first: number }>();
  run.keys.forEach((key, i) => {
    if (key === 0) return;
    const c = counts.get(key);
    if (c) c.count++;
    else counts.set(key, { count: 1, first: i });
  });
  const order = [...counts.entries()].sort((a, b) => b[1].count - a[1].count || a[1].first - b[1].first);
  const newKey = new Uint16Array(run.palette.length + 1);
  const colors: ChartColour[] = order.map(([key, c], k) => {
    newKey[key] = k + 1;
    const colour: ChartColour = { rgb: { ...run.palette[key - 1]! }, count: c.count };
    if (entries) colour.catalog = entries[key - 1]!;
    return colour;
  });
  const cells = new Uint16Array(run.keys.length);
  for (let i = 0; i < cells.length; i++) cells[i] = newKey[run.keys[i]!]!;
  return { cols: run.cols, rows: run.rows, cells, colors, stats: run.stats, ...(run.kept ? { keptCells: run.kept } : {}) };
}
