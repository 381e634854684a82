// Lettering: words in a font turned into a stamp of palette keys on the
// chart's own cells. An outline face is laid out line by line in font units,
// mapped onto cells of the chart's aspect and stagger (turned as asked) and
// sampled; the fill threshold comes from the edges setting. Stitch fonts are
// laid out by their own layout and share everything after the letters are
// drawn: bold by thickening, the outline ring, the box, colours and trimming.
import { chartLimits, type Stamp } from '../core';
import {
  addBox,
  addRing,
  canvasLattice,
  canvasToStamp,
  scaleCanvas,
  thickenCanvas,
  turnCanvas,
  type LetterCanvas,
} from './letteringCanvas';
import { fixedThreshold, MIDDLE_THRESHOLD, searchThreshold, thresholdCells, type EdgesSetting } from './letteringEdges';
import { fineReference } from './fineReference';
import {
  compose,
  edgeBounds,
  flattenOutline,
  rotation,
  sampleCells,
  scaling,
  shiftEdges,
  translation,
  type Edges,
} from './letteringRaster';
import type { Lattice, Topology } from './letteringTopology';
import type { OutlineFace } from './outlineFont';

export type LetteringAlign = 'left' | 'center' | 'right' | 'justify';

/** The effects record as far as lettering here reads it: whether any is on. */
export interface LetteringEffects {
  fill?: unknown;
  shadow?: { enabled?: boolean } | null;
  innerShading?: { enabled?: boolean } | null;
  outline?: { enabled?: boolean } | null;
}

export interface LetteringSettings {
  text: string;
  /** Letter height in rows: the capitals of an outline font, the whole height of a stitch font. */
  sizeRows: number;
  bold: boolean;
  /** Extra cells between letters. */
  letterSpacing: number;
  /** Extra rows between lines. */
  lineSpacing: number;
  align: LetteringAlign;
  edges: EdgesSetting;
  quarterTurns: number;
  /** Degrees clockwise on top of the quarter turns. */
  angle: number;
  key: number;
  accentKey: number;
  outlineKey: number;
  boxKey: number;
  boxPadding: number;
  effects?: LetteringEffects | null;
}

export const PLAIN_LETTERING: Readonly<Omit<LetteringSettings, 'text' | 'sizeRows' | 'key'>> = Object.freeze({
  bold: false,
  letterSpacing: 0,
  lineSpacing: 0,
  align: 'left',
  edges: 'auto',
  quarterTurns: 0,
  angle: 0,
  accentKey: 0,
  outlineKey: 0,
  boxKey: 0,
  boxPadding: 0,
  effects: null,
});

export interface LetteringGrid {
  /** Width of a cell over its height. */
  cellAspect: number;
  offset?: 'rows' | 'columns' | null;
}

export interface AnchorCell {
  col: number;
  row: number;
}

/** A stitch font's layout at a whole scale: letter cells (LETTER or SECOND_COLOUR) with the first line's top-left at (0, 0). */
export interface StitchLetteringSource {
  kind: 'stitch';
  /** Rows of one line of the font at scale 1. */
  height: number;
  /** Rows between one line's bottom and the next line's top at scale 1. */
  leading: number;
  layout(scale: number, settings: LetteringSettings): { cols: number; rows: number; cells: Uint8Array; missing: string[] };
}

export interface OutlineLetteringSource {
  kind: 'outline';
  face: OutlineFace;
}

export type LetteringSource = OutlineLetteringSource | StitchLetteringSource;

export interface LetteringResult {
  stamp: Stamp;
  /** The stamp's top-left relative to the anchor cell. */
  dx: number;
  dy: number;
  /** Characters the font lacks, each once. */
  missing: string[];
  /** The fill threshold used for an outline font; null for a stitch font. */
  threshold: number | null;
  /** The letters sit on whole cells of the font's own grid. */
  exact: boolean;
}

export class LetteringError extends Error {
  override readonly name = 'LetteringError';
  constructor(
    readonly kind: 'tooBig',
    message: string,
  ) {
    super(message);
  }
}

/** Beyond these the words could not fit any chart, so they are refused before anything is drawn. */
export const MAX_LETTERING_CHARS = 10_000;
const MAX_SIDE = 2 * Math.max(chartLimits.maxCols, chartLimits.maxRows);
const MAX_CELLS = chartLimits.maxCols * chartLimits.maxRows;
const SAMPLES = 16;
const MAX_BOX_PADDING = 100;
/** Faux bold is drawn as copies of the outline moved along the line; more than this adds nothing visible. */
const MAX_BOLD_COPIES = 17;

const tooBig = () => new LetteringError('tooBig', 'The lettering is larger than a chart can be.');
const finiteOr = (value: number, fallback: number) => (Number.isFinite(value) ? value : fallback);
const odd = (n: number) => ((n % 2) + 2) % 2 === 1;

export function effectsOn(effects: LetteringEffects | null | undefined): boolean {
  if (!effects) return false;
  return (
    (effects.fill !== undefined && effects.fill !== null) ||
    effects.innerShading?.enabled === true ||
    effects.outline?.enabled === true ||
    effects.shadow?.enabled === true
  );
}

/** Cells that bold adds to the right of each letter cell. */
export function boldCells(sizeRows: number): number {
  return Math.max(1, Math.round(sizeRows / 12));
}

function checkSize(sizeRows: number): number {
  if (!Number.isFinite(sizeRows) || sizeRows < 1) return 1;
  if (sizeRows > MAX_SIDE) throw tooBig();
  return sizeRows;
}

function checkText(text: string): void {
  if (text.length > MAX_LETTERING_CHARS) throw tooBig();
}

/** Rows from one line's baseline to the next at line spacing 0. */
export function naturalLeading(source: LetteringSource, sizeRows: number): number {
  const size = checkSize(sizeRows);
  if (source.kind === 'stitch') {
    const k = Math.max(1, Math.round(size / source.height));
    return source.height * k + source.leading;
  }
  const cellHeight = source.face.capHeight / size;
  return Math.ceil(size + source.face.descenderDepth / cellHeight) + Math.max(1, Math.round(size / 5));
}

function missingChars(face: OutlineFace, text: string): string[] {
  const missing = new Set<string>();
  for (const ch of text) if (ch !== '\r' && !face.hasChar(ch)) missing.add(ch);
  return [...missing];
}

/** A line cut where a word follows a space: justified lines spread their extra cells over these cuts. */
function wordPieces(line: string): string[] {
  const pieces: string[] = [];
  let current = '';
  let previous = '';
  for (const ch of line) {
    if (current !== '' && previous === ' ' && ch !== ' ') {
      pieces.push(current);
      current = '';
    }
    current += ch;
    previous = ch;
  }
  if (current !== '' || pieces.length === 0) pieces.push(current);
  return pieces;
}

interface PlacedLine {
  /** Outline pieces with their pen offsets and caret stops in font units. */
  pieces: { commands: ReturnType<OutlineFace['layoutLine']>['commands']; x: number; carets: readonly number[] }[];
  /** Start of the line in cells from the anchor. */
  col: number;
  /** Baseline in rows from the anchor. */
  baseline: number;
}

function layOutLines(face: OutlineFace, settings: LetteringSettings, size: number, aspect: number, extraCells: number): PlacedLine[] {
  const cellHeight = face.capHeight / size;
  const cellWidth = cellHeight * aspect;
  const bold = settings.bold && face.hasRealBold;
  const extraAdvance = extraCells * cellWidth;
  const lines = settings.text.replace(/\r/g, '').split('\n');
  const leading = Math.max(1, naturalLeading({ kind: 'outline', face }, size) + Math.round(finiteOr(settings.lineSpacing, 0)));
  if ((lines.length - 1) * leading > MAX_SIDE) throw tooBig();

  const whole = lines.map((text) => face.layoutLine(text, { bold, extraAdvance }));
  const widths = whole.map((line) => line.advance / cellWidth);
  for (const w of widths) if (w > MAX_SIDE) throw tooBig();
  const widest = Math.max(0, ...widths);
  return lines.map((text, i) => {
    const spare = widest - widths[i]!;
    const baseline = size + i * leading;
    if (settings.align === 'justify' && i < lines.length - 1) {
      const parts = wordPieces(text);
      const gaps = parts.length - 1;
      const extra = Math.floor(spare + 1e-9);
      if (gaps > 0 && extra > 0) {
        const each = Math.floor(extra / gaps);
        const more = extra % gaps;
        let pen = 0;
        const pieces = parts.map((part, j) => {
          if (j > 0) pen += extraAdvance + (each + (j <= more ? 1 : 0)) * cellWidth;
          const laid = face.layoutLine(part, { bold, extraAdvance });
          const placed = { commands: laid.commands, x: pen, carets: laid.carets };
          pen += laid.advance;
          return placed;
        });
        return { pieces, col: 0, baseline };
      }
    }
    const col = settings.align === 'center' ? Math.floor(spare / 2 + 1e-9) : settings.align === 'right' ? Math.floor(spare + 1e-9) : 0;
    return { pieces: [{ commands: whole[i]!.commands, x: 0, carets: whole[i]!.carets }], col, baseline };
  });
}

/** One line of outline words for placing a caret: its band and its stops, in rows about the anchor before any turn. */
export interface OutlineCaretLine {
  /** The top of the capitals and the bottom of the descenders. */
  top: number;
  bottom: number;
  /** Places between characters (UTF-16 units into the words, never inside a pair) and their distance across, in rows. */
  stops: { index: number; x: number }[];
}

/**
 * Where the caret stops sit in outline words laid out as `renderLettering`
 * lays them (lines, alignment, justification, spacing), upright and in true
 * proportions: x and y in rows from the anchor, y growing downward.
 */
export function outlineCaretLines(face: OutlineFace, settings: LetteringSettings, cellAspect: number): OutlineCaretLine[] {
  const size = checkSize(settings.sizeRows);
  const aspect = cellAspect > 0 && Number.isFinite(cellAspect) ? cellAspect : 1;
  const cellHeight = face.capHeight / size;
  const faux = settings.bold && !face.hasRealBold ? boldCells(size) : 0;
  const placed = layOutLines(face, settings, size, aspect, Math.round(finiteOr(settings.letterSpacing, 0)) + faux);
  const texts = settings.text.replace(/\r/g, '').split('\n');
  const descent = Math.max(0, face.descenderDepth) / cellHeight;
  let start = 0;
  return placed.map((line, i) => {
    const text = texts[i] ?? '';
    // Code point k of the line starts at offsets[k]; the last entry is the line's end.
    const offsets: number[] = [];
    for (let at = 0; at < text.length; at += text.codePointAt(at)! > 0xffff ? 2 : 1) offsets.push(at);
    offsets.push(text.length);
    const stops: { index: number; x: number }[] = [];
    let k = 0;
    for (const piece of line.pieces) {
      // A piece's first stop is the last stop of the one before it.
      if (k > 0) k--;
      for (const caret of piece.carets) {
        if (k >= offsets.length) break;
        stops.push({ index: start + offsets[k]!, x: line.col * aspect + (piece.x + caret) / cellHeight });
        k++;
      }
    }
    const out = { top: line.baseline - size, bottom: line.baseline + descent, stops };
    start += text.length + 1;
    return out;
  });
}

/** Samples the outline on the chart's cells; a column-staggered grid is sampled transposed. */
function sampleOnLattice(edges: Edges, cols: number, rows: number, lattice: Lattice): Uint16Array {
  if (lattice.offset === 'rows') {
    return sampleCells(edges, { cols, rows, samplesX: SAMPLES, samplesY: SAMPLES, rowShift: (r) => (odd(r + lattice.rowBase) ? 0.5 : 0) });
  }
  if (lattice.offset !== 'columns') return sampleCells(edges, { cols, rows, samplesX: SAMPLES, samplesY: SAMPLES });
  const swapped: Edges = new Array<number>(edges.length);
  for (let i = 0; i < edges.length; i += 2) {
    swapped[i] = edges[i + 1]!;
    swapped[i + 1] = edges[i]!;
  }
  const across = sampleCells(swapped, {
    cols: rows,
    rows: cols,
    samplesX: SAMPLES,
    samplesY: SAMPLES,
    rowShift: (c) => (odd(c + lattice.colBase) ? 0.5 : 0),
  });
  const counts = new Uint16Array(cols * rows);
  for (let c = 0; c < cols; c++) for (let r = 0; r < rows; r++) counts[r * cols + c] = across[c * rows + r]!;
  return counts;
}

interface OutlineLetters {
  canvas: LetterCanvas;
  threshold: number;
  exact: boolean;
  /** The fine reference when one was drawn. */
  reference: Topology | null;
}

function drawOutline(
  face: OutlineFace,
  settings: LetteringSettings,
  grid: LetteringGrid,
  anchor: AnchorCell,
  wantReference: boolean,
): OutlineLetters {
  const size = checkSize(settings.sizeRows);
  const aspect = grid.cellAspect > 0 && Number.isFinite(grid.cellAspect) ? grid.cellAspect : 1;
  const offset = grid.offset === 'rows' || grid.offset === 'columns' ? grid.offset : null;
  const degrees = Math.round(finiteOr(settings.quarterTurns, 0)) * 90 + finiteOr(settings.angle, 0);
  const freeAngle = degrees % 90 !== 0;
  const pixel = face.grid;
  const multiple = pixel ? size / pixel.capCells : 0;
  const onPixelGrid = pixel !== null && aspect === 1 && offset === null && Number.isInteger(multiple) && multiple >= 1;

  if (onPixelGrid && freeAngle) {
    // Turning a pixel font's outline would blur its pixels: the upright
    // letters are turned in units of one font pixel, then scaled up.
    const upright = drawOutline(face, { ...settings, sizeRows: pixel.capCells, quarterTurns: 0, angle: 0 }, grid, anchor, false);
    const canvas = scaleCanvas(turnCanvas(upright.canvas, degrees), multiple);
    return { canvas, threshold: MIDDLE_THRESHOLD, exact: false, reference: null };
  }

  const cellHeight = face.capHeight / size;
  const cellWidth = cellHeight * aspect;
  const faux = settings.bold && !face.hasRealBold ? boldCells(size) : 0;
  const lines = layOutLines(face, settings, size, aspect, Math.round(finiteOr(settings.letterSpacing, 0)) + faux);

  // Font units → rows (y down) → turned about the anchor in true proportions → cells.
  const toCells = compose(scaling(1 / aspect, 1), rotation(degrees));
  const copies = faux === 0 ? 1 : Math.min(MAX_BOLD_COPIES, 2 * faux + 1);
  const edges: Edges = [];
  for (const line of lines) {
    const lineToRows = compose(translation(line.col * aspect, line.baseline), scaling(1 / cellHeight, 1 / cellHeight));
    for (const piece of line.pieces) {
      for (let k = 0; k < copies; k++) {
        const shift = copies === 1 ? 0 : (k * faux * cellWidth) / (copies - 1);
        flattenOutline(piece.commands, compose(toCells, compose(lineToRows, translation(piece.x + shift, 0))), edges);
      }
    }
  }

  const box = edgeBounds(edges);
  if (!box) return { canvas: { cols: 0, rows: 0, cells: new Uint8Array(0), col0: 0, row0: 0 }, threshold: MIDDLE_THRESHOLD, exact: onPixelGrid, reference: { pieces: 0, holes: 0 } };
  // One spare cell each side: a staggered row reaches half a cell further.
  const col0 = Math.floor(box.minX) - 1;
  const row0 = Math.floor(box.minY) - 1;
  const cols = Math.ceil(box.maxX) - col0 + 1;
  const rows = Math.ceil(box.maxY) - row0 + 1;
  if (cols > MAX_SIDE || rows > MAX_SIDE || cols * rows > MAX_CELLS) throw tooBig();
  shiftEdges(edges, -col0, -row0);
  const lattice: Lattice = { offset, colBase: anchor.col + col0, rowBase: anchor.row + row0 };
  const counts = sampleOnLattice(edges, cols, rows, lattice);
  const perCell = SAMPLES * SAMPLES;

  let threshold = onPixelGrid ? MIDDLE_THRESHOLD : fixedThreshold(settings.edges, size);
  let reference: Topology | null = null;
  if (threshold === null || wantReference) reference = fineReference(edges, size);
  if (threshold === null) threshold = reference ? searchThreshold({ counts, samplesPerCell: perCell, cols, rows, lattice }, reference) : MIDDLE_THRESHOLD;

  const cells = thresholdCells(counts, perCell, threshold);
  return { canvas: { cols, rows, cells, col0, row0 }, threshold, exact: onPixelGrid, reference };
}

function finish(canvas: LetterCanvas, settings: LetteringSettings, grid: LetteringGrid, anchor: AnchorCell) {
  const offset = grid.offset === 'rows' || grid.offset === 'columns' ? grid.offset : null;
  let out = canvas;
  if (settings.outlineKey > 0 && !effectsOn(settings.effects)) out = addRing(out, canvasLattice(out, offset, anchor));
  if (settings.boxKey > 0) {
    const padding = Math.min(MAX_BOX_PADDING, Math.max(0, Math.round(finiteOr(settings.boxPadding, 0))));
    out = addBox(out, padding);
  }
  // Effects belong to their own stage, applied to this result by its caller.
  return canvasToStamp(out, settings);
}

/** Outline lettering with the fine reference it was judged against (font measuring needs both). */
export function renderOutlineLettering(
  face: OutlineFace,
  settings: LetteringSettings,
  grid: LetteringGrid,
  anchor: AnchorCell,
  wantReference = false,
): LetteringResult & { reference: Topology | null } {
  checkText(settings.text);
  const drawn = drawOutline(face, settings, grid, anchor, wantReference);
  const { stamp, dx, dy } = finish(drawn.canvas, settings, grid, anchor);
  return { stamp, dx, dy, missing: missingChars(face, settings.text), threshold: drawn.threshold, exact: drawn.exact, reference: drawn.reference };
}

function renderStitchLettering(source: StitchLetteringSource, settings: LetteringSettings, grid: LetteringGrid, anchor: AnchorCell): LetteringResult {
  checkText(settings.text);
  const size = checkSize(settings.sizeRows);
  const k = Math.max(1, Math.round(size / source.height));
  const laid = source.layout(k, settings);
  if (laid.cols > MAX_SIDE || laid.rows > MAX_SIDE || laid.cols * laid.rows > MAX_CELLS) throw tooBig();
  let canvas: LetterCanvas = { cols: laid.cols, rows: laid.rows, cells: laid.cells, col0: 0, row0: 0 };
  if (settings.bold) canvas = thickenCanvas(canvas, k);
  const quarters = Math.round(finiteOr(settings.quarterTurns, 0));
  if (quarters % 4 !== 0) canvas = turnCanvas(canvas, quarters * 90);
  const { stamp, dx, dy } = finish(canvas, settings, { cellAspect: 1, offset: null }, anchor);
  return { stamp, dx, dy, missing: laid.missing, threshold: null, exact: true };
}

/**
 * The words of `settings` in `source` as a stamp, with its top-left relative
 * to the anchor cell (the top-left of the first line's capitals). Refuses
 * words larger than any chart with a LetteringError.
 */
export function renderLettering(source: LetteringSource, settings: LetteringSettings, grid: LetteringGrid, anchor: AnchorCell): LetteringResult {
  if (source.kind === 'stitch') return renderStitchLettering(source, settings, grid, anchor);
  const { reference: _reference, ...result } = renderOutlineLettering(source.face, settings, grid, anchor);
  return result;
}

