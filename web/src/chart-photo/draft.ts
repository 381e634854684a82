/**
 * The draft of a chart being brought in: its key rows (names, yarns and
 * colours the maker gives), the squares the maker checked and the craft.
 * Pure: the steps change it through these functions and show what they answer.
 */
import type { ChartReadResult } from '../chart-reader';
import type { CraftId, Rgb } from '../core';
import type { YarnLine } from '../yarn';

export const UNSURE_BELOW = 0.5;
export const LABEL_CONFIDENCE = 0.5;
export const YARN_RESULTS = 30;
export const NO_YARN_COLOUR: Rgb = { r: 200, g: 200, b: 200 };
export const MISSING_ENTRY_COLOUR: Rgb = { r: 200, g: 200, b: 200 };

export const PLACEHOLDER_COLOURS: readonly Rgb[] = [
  { r: 178, g: 58, b: 48 }, { r: 46, g: 92, b: 150 }, { r: 240, g: 190, b: 60 }, { r: 40, g: 110, b: 70 }, { r: 140, g: 90, b: 170 },
  { r: 210, g: 130, b: 60 }, { r: 90, g: 150, b: 150 }, { r: 170, g: 60, b: 120 }, { r: 110, g: 110, b: 60 }, { r: 60, g: 60, b: 160 },
];

export type SourceKind = 'photo' | 'pdf';

export interface RowYarn { lineId: string; shadeId: string; name: string; rgb: Rgb }

export interface KeyRow {
  index: number;
  symbolBitmap: Uint8Array | null;
  color: Rgb | null;
  placeholderColor: Rgb;
  name: string;
  nameTouched: boolean;
  count: number;
  fromKey: boolean;
  empty: boolean;
  yarn: RowYarn | null;
}

export interface ChartDraft {
  source: { kind: SourceKind; name: string };
  result: ChartReadResult;
  key: KeyRow[];
  craft: CraftId;
  checked: Set<number>;
}

export type Words = (key: string, vars?: Record<string, string | number>) => string;

export function makeDraft(result: ChartReadResult, source: { kind: SourceKind; name: string }, craft: CraftId, t: Words): ChartDraft {
  return {
    source: { kind: source.kind, name: source.name },
    result,
    key: result.key.map((entry, index) => ({
      index,
      symbolBitmap: entry.symbolBitmap,
      color: entry.color ? { ...entry.color } : null,
      placeholderColor: PLACEHOLDER_COLOURS[index % PLACEHOLDER_COLOURS.length]!,
      name: t('chartPhoto.key.colorN', { n: index + 1 }),
      nameTouched: false,
      count: entry.count,
      fromKey: entry.fromKey,
      empty: !!entry.empty,
      yarn: null,
    })),
    craft,
    checked: new Set(),
  };
}

export const rowColour = (row: KeyRow): Rgb => row.yarn?.rgb ?? row.color ?? row.placeholderColor;
export const shownRows = (draft: ChartDraft): KeyRow[] => draft.key.filter((row) => !row.empty);

export interface YarnHit { lineId: string; lineName: string; name: string; code: string; rgb: Rgb | null }

/** Shades whose name or code holds the text, through the lines in order, at most 30. */
export function searchKeyYarn(query: string, lines: readonly YarnLine[], limit = YARN_RESULTS): YarnHit[] {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  const hits: YarnHit[] = [];
  for (const line of lines) {
    for (const shade of line.shades) {
      if (!shade.name.toLowerCase().includes(q) && !shade.code.toLowerCase().includes(q)) continue;
      hits.push({ lineId: line.id, lineName: line.fullName, name: shade.name, code: shade.code, rgb: shade.rgb });
      if (hits.length >= limit) return hits;
    }
  }
  return hits;
}

export function pickYarn(row: KeyRow, hit: YarnHit): void {
  row.yarn = { lineId: hit.lineId, shadeId: hit.code, name: `${hit.name} ${hit.code} · ${hit.lineName}`, rgb: hit.rgb ? { ...hit.rgb } : { ...NO_YARN_COLOUR } };
}

/** A colour typed in: the row's own colour from now on, the yarn dropped. */
export function setRowColour(row: KeyRow, rgb: Rgb): void {
  row.color = { ...rgb };
  row.yarn = null;
}

export function renameRow(row: KeyRow, name: string): void {
  row.name = name;
  row.nameTouched = true;
}

/** A recognised label names the row only when sure enough, not blank, and the maker has not named it. */
export function applyLabel(row: KeyRow, answer: { text: string; confidence: number } | null): boolean {
  if (!answer || !(answer.confidence >= LABEL_CONFIDENCE)) return false;
  const text = answer.text.trim();
  if (!text || row.nameTouched) return false;
  row.name = text;
  return true;
}

export interface Box { x: number; y: number; width: number; height: number }

/** The bounding box of a label quad within the frame, or null when nothing of it lies inside. */
export function labelBox(quad: readonly (readonly [number, number])[], frame: { width: number; height: number }): Box | null {
  const xs = quad.map((p) => p[0]), ys = quad.map((p) => p[1]);
  if (![...xs, ...ys].every(Number.isFinite)) return null;
  const left = Math.max(0, Math.floor(Math.min(...xs))), top = Math.max(0, Math.floor(Math.min(...ys)));
  const right = Math.min(frame.width, Math.ceil(Math.max(...xs))), bottom = Math.min(frame.height, Math.ceil(Math.max(...ys)));
  return right > left && bottom > top ? { x: left, y: top, width: right - left, height: bottom - top } : null;
}

export function cropRgba(frame: { width: number; data: Uint8Array | Uint8ClampedArray }, box: Box): { width: number; height: number; data: Uint8Array } {
  const out = new Uint8Array(box.width * box.height * 4);
  for (let y = 0; y < box.height; y++) {
    const from = ((box.y + y) * frame.width + box.x) * 4;
    out.set(frame.data.subarray(from, from + box.width * 4), y * box.width * 4);
  }
  return { width: box.width, height: box.height, data: out };
}

/** Squares read below 0.5 and not yet checked, least sure first (ties in square order). */
export function unsureSquares(draft: ChartDraft): number[] {
  const { confidence } = draft.result;
  const out: number[] = [];
  for (let i = 0; i < confidence.length; i++) if (confidence[i]! < UNSURE_BELOW && !draft.checked.has(i)) out.push(i);
  return out.sort((a, b) => confidence[a]! - confidence[b]! || a - b);
}

/**
 * Where the photo shows each listed square, as fractions of the frame: the
 * middle of the square's top-left and bottom-right mesh corners. A square the
 * mesh does not reach (a short or damaged mesh) gets no dot.
 */
export function unsureDots(result: Pick<ChartReadResult, 'grid'>, squares: readonly number[], frame: { width: number; height: number }): { cell: number; x: number; y: number }[] {
  const { cols, rows, mesh } = result.grid;
  if (!(frame.width > 0 && frame.height > 0)) return [];
  const node = (r: number, c: number) => 2 * (r * (cols + 1) + c);
  const out: { cell: number; x: number; y: number }[] = [];
  for (const cell of squares) {
    const r = Math.floor(cell / cols), c = cell % cols;
    if (!(r >= 0 && r < rows)) continue;
    const a = node(r, c), b = node(r + 1, c + 1);
    if (b + 1 >= mesh.length) continue;
    const x = (mesh[a]! + mesh[b]!) / 2, y = (mesh[a + 1]! + mesh[b + 1]!) / 2;
    if (Number.isFinite(x) && Number.isFinite(y)) out.push({ cell, x: x / frame.width, y: y / frame.height });
  }
  return out;
}

export function setSquare(draft: ChartDraft, cell: number, keyIndex: number): void {
  draft.result.cells[cell] = keyIndex;
  draft.checked.add(cell);
}

export function keepGuess(draft: ChartDraft, cell: number): void {
  draft.checked.add(cell);
}

/** "Row r, square c" of a square index, counting from 1. */
export const squarePlace = (draft: ChartDraft, cell: number) => ({ row: Math.floor(cell / draft.result.grid.cols) + 1, col: (cell % draft.result.grid.cols) + 1 });

/** The chart as one colour per square, for the check pictures and the grid preview. */
export function squareColours(draft: ChartDraft): Uint8ClampedArray {
  const { cells } = draft.result;
  const out = new Uint8ClampedArray(cells.length * 4);
  for (let i = 0; i < cells.length; i++) {
    const row = draft.key[cells[i]!];
    const c = row ? rowColour(row) : MISSING_ENTRY_COLOUR;
    out.set([c.r, c.g, c.b, 255], i * 4);
  }
  return out;
}

export const CRAFTS_SHOWN: readonly CraftId[] = ['graphghan', 'c2c', 'knitStranded', 'crossStitch'];
export const CRAFTS_MORE: readonly CraftId[] = [
  'tapestry', 'mosaicOverlay', 'mosaicInset', 'filet', 'tunisian', 'grannyPixel', 'knitIntarsia', 'diamondPainting', 'beadLoom',
];
