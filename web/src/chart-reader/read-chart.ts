/**
 * Reading one picture of a printed chart into a grid of cells, a key and one
 * key entry per cell, in five stages: page, grid, cells, key and match. It is
 * synchronous, keeps nothing between calls, polls `shouldCancel` at fixed
 * checkpoints and reports progress at fixed points.
 */
import { adjustPicture, checkPicture } from '../photo';
import { cellColoursToOklab, cellGlyphs, decideReadingMode, sampleCellColours } from './cell-colours';
import { readColours } from './colour-reading';
import { findGridBox } from './find-grid-box';
import { findGridLines } from './find-grid-lines';
import { findPage, wholePicture } from './find-page';
import { applyHomography, invertHomography, mapQuad } from './homography';
import { type Mesh, medianCellSize } from './mesh';
import { paperLightModel } from './paper-light';
import { quadSize } from './quads';
import type { ReadContext } from './read-context';
import {
  type ChartReadOptions, type ChartReadResult, type ReadStage, ChartImportError, MESSAGES,
} from './read-types';
import { readSymbols } from './symbol-reading';
import type { Picture, Point, Quad } from './types';
import { colourPageImage, frameGeometry, frameImage, pageGeometry, pageImage } from './working-images';

export const LARGEST_SIDE = 12000;
const MOST_CELLS_A_SIDE = 1000;
const DEFAULT_MAX_COLORS = 64;

const now: () => number = typeof performance !== 'undefined' && typeof performance.now === 'function'
  ? () => performance.now()
  : () => Date.now();

function isQuad(q: unknown): q is Quad {
  return Array.isArray(q) && q.length === 4 &&
    q.every((p) => Array.isArray(p) && p.length >= 2 && Number.isFinite(p[0]) && Number.isFinite(p[1]));
}

const ownQuad = (q: Quad): Quad => q.map((p) => [Number(p[0]), Number(p[1])]) as Quad;

function checkGrid(grid: unknown): { cols: number; rows: number } {
  const g = grid as { cols?: unknown; rows?: unknown } | null;
  const ok = (n: unknown) => typeof n === 'number' && Number.isInteger(n) && n >= 1 && n <= MOST_CELLS_A_SIDE;
  if (!g || typeof g !== 'object' || !ok(g.cols) || !ok(g.rows)) throw new ChartImportError('invalid', MESSAGES.gridRange);
  return { cols: g.cols as number, rows: g.rows as number };
}

export function readChartPicture(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number, options: ChartReadOptions = {}): ChartReadResult {
  const o = options ?? {};
  const original: Picture = { width, height, data: rgba };
  try {
    checkPicture(original);
  } catch (e) {
    throw new ChartImportError('invalid', e instanceof Error && e.message ? e.message : MESSAGES.badImage);
  }
  if (width > LARGEST_SIDE || height > LARGEST_SIDE) throw new ChartImportError('invalid', MESSAGES.tooLarge);
  const picture = adjustPicture(original, { brightness: o.brightness, contrast: o.contrast }) as Picture;
  const fixed = o.grid !== undefined && o.grid !== null ? checkGrid(o.grid) : null;

  const diagnostics = o.diagnostics && typeof o.diagnostics === 'object' ? o.diagnostics : undefined;
  const progress = (stage: ReadStage, fraction: number) => { if (typeof o.onProgress === 'function') o.onProgress(stage, fraction); };
  const check = () => {
    if (typeof o.shouldCancel === 'function' && o.shouldCancel()) throw new ChartImportError('cancelled', MESSAGES.cancelled);
  };
  const timings: Record<ReadStage, number> = { page: 0, grid: 0, cells: 0, key: 0, match: 0 };
  let clock = now();
  const endStage = (stage: ReadStage) => { const t = now(); timings[stage] = Math.max(0, t - clock); clock = t; };

  // Page.
  progress('page', 0);
  let pageQuad: Quad, pageFound: boolean;
  if (isQuad(o.pageQuad)) { pageQuad = ownQuad(o.pageQuad); pageFound = true; }
  else if (o.source !== 'flat') ({ quad: pageQuad, found: pageFound } = findPage(picture));
  else { pageQuad = wholePicture(width, height); pageFound = false; }
  check();
  const page = pageGeometry(pageQuad);
  if (!page) throw new ChartImportError('noGrid', MESSAGES.pageDegenerate);
  const grey = pageImage(picture, page, check);
  endStage('page');
  progress('grid', 0);

  // Grid.
  let gridOnPage: Quad | null = null;
  if (isQuad(o.gridQuad)) {
    const inverse = invertHomography(page.G);
    gridOnPage = inverse ? mapQuad(inverse, ownQuad(o.gridQuad)) : null;
  } else {
    const box = findGridBox(grey);
    if (diagnostics) diagnostics.gridBoxSupport = box?.support ?? null;
    gridOnPage = box?.quad ?? null;
  }
  if (!gridOnPage || !gridOnPage.every((p) => Number.isFinite(p[0]) && Number.isFinite(p[1]))) throw new ChartImportError('noGrid', MESSAGES.noGrid);
  check();
  const frame = frameGeometry(mapQuad(page.G, gridOnPage));
  if (!frame) throw new ChartImportError('noGrid', MESSAGES.gridDegenerate);
  const frameGrey = frameImage(picture, frame, check);
  progress('grid', 0.5);
  const lines = findGridLines(frameGrey, frame.w, frame.S, frame.C, fixed, diagnostics);
  if (!(lines.cols >= 1 && lines.rows >= 1)) throw new ChartImportError('noGrid', MESSAGES.noGrid);
  const nodes = new Float64Array(lines.mesh.length);
  for (let k = 0; k < nodes.length; k += 2) {
    const [x, y] = applyHomography(frame.frameMap, lines.mesh[k], lines.mesh[k + 1]);
    nodes[k] = x; nodes[k + 1] = y;
  }
  const mesh: Mesh = { cols: lines.cols, rows: lines.rows, nodes };
  endStage('grid');
  check();
  progress('cells', 0);

  // Cells.
  const colour = colourPageImage(picture, page);
  const colourGrid = gridOnPage.map(([x, y]) => [x * colour.F, y * colour.F]) as Quad;
  const light = paperLightModel(colour.rgb, colourGrid);
  const toPage = invertHomography(page.G);
  const pagePosition = ([x, y]: Point): Point => {
    if (!toPage) return [0.5, 0.5];
    const [u, v] = applyHomography(toPage, x, y);
    return [u / page.m, v / page.h];
  };
  const colours = sampleCellColours(picture, mesh);
  const { lab, otherLab } = cellColoursToOklab(colours, mesh, light, pagePosition);
  check();
  const decision = decideReadingMode(lab, otherLab, colours.cover, o.mode);
  const glyphs = decision.glyphs ? cellGlyphs(picture, mesh, check) : null;
  progress('cells', 0.5);
  endStage('cells');
  check();

  // Key and match.
  const pageWidth = quadSize(pageQuad).width;
  const ctx: ReadContext = {
    picture, G: page.G, grey, gridQuad: gridOnPage, mesh,
    cellSize: (medianCellSize(mesh) * page.m) / Math.max(1, pageWidth),
    colour: { rgb: colour.rgb, gridQuad: colourGrid, toPicture: colour.toPicture },
    light, lab, glyphs,
    maxColors: Number.isInteger(o.maxColors) && (o.maxColors as number) >= 1 ? (o.maxColors as number) : DEFAULT_MAX_COLORS,
    progress: (stage, fraction) => {
      if (stage === 'match' && fraction === 0) endStage('key');
      progress(stage, fraction);
    },
    check, diagnostics,
  };
  const read = decision.mode === 'symbol' ? readSymbols(ctx) : readColours(ctx);
  endStage('match');

  const meshOut = Float32Array.from(nodes);
  const node = (r: number, c: number): Point => {
    const i = 2 * (r * (mesh.cols + 1) + c);
    return [meshOut[i], meshOut[i + 1]];
  };
  return {
    mode: decision.mode,
    grid: {
      cols: mesh.cols, rows: mesh.rows,
      corners: [node(0, 0), node(0, mesh.cols), node(mesh.rows, mesh.cols), node(mesh.rows, 0)],
      mesh: meshOut,
      sizeConfidence: lines.sizeConfidence,
    },
    key: read.key,
    cells: read.cells,
    confidence: read.confidence,
    pageQuad,
    pageFound,
    keyFound: read.keyFound,
    timings,
  };
}
