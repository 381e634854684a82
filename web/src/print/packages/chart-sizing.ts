/**
 * The sizes a single chart can print in: the maker's own size table kept in
 * the chart (`quillora.chartSizing`), or the sizes of the built-in template
 * the chart was started from. Each size becomes a chart of its own grid,
 * the artwork centred on the background. Everything here reads outside
 * data (a chart file, typed lines), so each reader checks every rule and
 * keeps its maps without a prototype.
 */
import { chartLimits, layerSummaries, layerValues, type Pattern } from '../../core';

export const CHART_SIZING_KEY = 'quillora.chartSizing';
/** Where a chart started from a size template keeps its recipe (written by the start screen). */
export const SIZE_RECIPE_KEY = 'quillora.blankSizeRecipe';

export const TABLE_IDS = ['blanket', 'scarf', 'pillow', 'women', 'men', 'kids', 'custom'] as const;
export type TableId = (typeof TABLE_IDS)[number];
/** The built-in tables offered for a chart; "custom" takes the maker's own lines. */
export const OFFERED_TABLES = ['pillow', 'blanket', 'scarf', 'custom'] as const satisfies readonly TableId[];
export type BuiltInTable = Exclude<(typeof OFFERED_TABLES)[number], 'custom'>;

export const SIZING_LIMITS = { sizes: 32, id: 80, label: 120, bodyKey: 80, backgroundKey: 120, paletteKey: 65535 } as const;

export interface ChartSize {
  id: string;
  label: string;
  /** Finished flat width and length in inches. */
  width: number;
  length: number;
  body?: Readonly<Record<string, number>>;
}

export interface ChartSizing {
  version: 1;
  table: { id: TableId; sizes: readonly ChartSize[] };
  currentSize: string;
  /** Each area of the chart, by its index, → the palette key of its background. */
  backgrounds: Readonly<Record<string, number>>;
  layerPieces: boolean;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const own = (r: Record<string, unknown>, k: string): unknown => (Object.hasOwn(r, k) ? r[k] : undefined);
const text = (v: unknown, max: number): v is string => typeof v === 'string' && v.length >= 1 && v.length <= max;
const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;

function readSize(value: unknown): ChartSize | null {
  if (!isRecord(value)) return null;
  const id = own(value, 'id');
  const label = own(value, 'label');
  const width = own(value, 'width');
  const length = own(value, 'length');
  if (!text(id, SIZING_LIMITS.id) || !text(label, SIZING_LIMITS.label) || !positive(width) || !positive(length)) return null;
  const size: ChartSize = { id, label, width, length };
  const body = own(value, 'body');
  if (body !== undefined) {
    if (!isRecord(body)) return null;
    const kept: Record<string, number> = Object.create(null) as Record<string, number>;
    for (const [key, measure] of Object.entries(body)) {
      if (!text(key, SIZING_LIMITS.bodyKey) || !positive(measure)) return null;
      kept[key] = measure;
    }
    size.body = kept;
  }
  return size;
}

/** The own size table kept in a chart; null for a record that breaks any rule. */
export function readChartSizing(value: unknown): ChartSizing | null {
  if (!isRecord(value) || own(value, 'version') !== 1) return null;
  const table = own(value, 'table');
  if (!isRecord(table)) return null;
  const id = own(table, 'id');
  if (typeof id !== 'string' || !(TABLE_IDS as readonly string[]).includes(id)) return null;
  const list = own(table, 'sizes');
  if (!Array.isArray(list) || list.length < 1 || list.length > SIZING_LIMITS.sizes) return null;
  const sizes: ChartSize[] = [];
  for (const entry of list) {
    const size = readSize(entry);
    if (!size) return null;
    sizes.push(size);
  }
  if (!uniqueSizes(sizes)) return null;
  const currentSize = own(value, 'currentSize');
  if (typeof currentSize !== 'string' || !sizes.some((s) => s.id === currentSize)) return null;
  const backgrounds: Record<string, number> = Object.create(null) as Record<string, number>;
  const rawBackgrounds = own(value, 'backgrounds') ?? {};
  if (!isRecord(rawBackgrounds)) return null;
  for (const [part, key] of Object.entries(rawBackgrounds)) {
    if (!text(part, SIZING_LIMITS.backgroundKey) || !(Number.isInteger(key) && (key as number) >= 1 && (key as number) <= SIZING_LIMITS.paletteKey)) return null;
    backgrounds[part] = key as number;
  }
  const layerPieces = own(value, 'layerPieces') ?? false;
  if (typeof layerPieces !== 'boolean') return null;
  return { version: 1, table: { id: id as TableId, sizes }, currentSize, backgrounds, layerPieces };
}

/** Ids unique, labels unique without regard to case. */
function uniqueSizes(sizes: readonly ChartSize[]): boolean {
  const ids = new Set(sizes.map((s) => s.id));
  const labels = new Set(sizes.map((s) => s.label.toLocaleLowerCase('en')));
  return ids.size === sizes.length && labels.size === sizes.length;
}

function* linesOf(source: string): Generator<[number, string]> {
  const breaks = /\r\n|\r|\n/g;
  let start = 0;
  let index = 0;
  for (let m = breaks.exec(source); m; m = breaks.exec(source)) {
    yield [index++, source.slice(start, m.index)];
    start = m.index + m[0].length;
  }
  yield [index, source.slice(start)];
}

export type CustomLines = { kind: 'ok'; sizes: ChartSize[] } | { kind: 'invalid'; line: number };

/**
 * The maker's own lines: one size a line, as label, finished flat width and
 * length in inches separated by commas; blank lines are skipped. The first
 * line that breaks a rule (no label, a width or length that is not a
 * positive number, a label too long or used twice, too many sizes) is named.
 */
export function parseCustomLines(source: string): CustomLines {
  const sizes: ChartSize[] = [];
  const labels = new Set<string>();
  // Lines are read one at a time, so pasted megabytes of blank lines never become a list of them.
  for (const [i, raw] of linesOf(source)) {
    // A line far past any sound size is refused before it is split.
    if (raw.length > SIZING_LIMITS.label + 64) return { kind: 'invalid', line: i + 1 };
    if (raw.trim() === '') continue;
    const parts = raw.split(',').map((p) => p.trim());
    if (parts.length !== 3) return { kind: 'invalid', line: i + 1 };
    const [label, w, l] = parts as [string, string, string];
    const width = /^\d+(?:\.\d+)?$/.test(w) ? Number(w) : NaN;
    const length = /^\d+(?:\.\d+)?$/.test(l) ? Number(l) : NaN;
    const folded = label.toLocaleLowerCase('en');
    if (!text(label, SIZING_LIMITS.label) || !positive(width) || !positive(length) || labels.has(folded) || sizes.length >= SIZING_LIMITS.sizes) {
      return { kind: 'invalid', line: i + 1 };
    }
    labels.add(folded);
    sizes.push({ id: `custom-${sizes.length}`, label, width, length });
  }
  return sizes.length > 0 ? { kind: 'ok', sizes } : { kind: 'invalid', line: 1 };
}

/**
 * The built-in tables' sizes: finished flat width × length in inches; the
 * label is the size as it prints. The women's, men's and children's tables
 * have no finished flat sizes of their own here, so none is built; a chart
 * that keeps one keeps its sizes.
 */
const BUILT_IN: Record<BuiltInTable, readonly (readonly [string, number, number])[]> = {
  pillow: [['12 × 12', 12, 12], ['14 × 14', 14, 14], ['16 × 16', 16, 16], ['18 × 18', 18, 18], ['20 × 20', 20, 20]],
  blanket: [['30 × 36', 30, 36], ['36 × 48', 36, 48], ['50 × 60', 50, 60], ['66 × 90', 66, 90], ['90 × 90', 90, 90]],
  scarf: [['5 × 48', 5, 48], ['7 × 60', 7, 60], ['8 × 72', 8, 72]],
};

export function builtInSizes(id: BuiltInTable): ChartSize[] {
  return BUILT_IN[id].map(([label, width, length], i) => ({ id: `${id}-${i}`, label, width, length }));
}

/** Cells per inch across and down, from the fabric count or the gauge; null when the chart has neither. */
export function cellsPerInch(pattern: Pick<Pattern, 'craft' | 'gauge' | 'fabric'>): { across: number; down: number } | null {
  if (pattern.craft === 'crossStitch') {
    const count = pattern.fabric?.count;
    return count && count > 0 && Number.isFinite(count) ? { across: count, down: count } : null;
  }
  const g = pattern.gauge;
  if (!g || !(g.stitchesPer4in > 0) || !(g.rowsPer4in > 0) || !(g.cellStitches > 0) || !(g.cellRows > 0)) return null;
  const across = g.stitchesPer4in / (4 * g.cellStitches);
  const down = g.rowsPer4in / (4 * g.cellRows);
  return Number.isFinite(across) && Number.isFinite(down) ? { across, down } : null;
}

export interface SizeGrid { size: string; cols: number; rows: number; width: number; length: number; body?: Readonly<Record<string, number>> }

/** Each size of an own table as a grid at the chart's gauge; a size that would not make a grid gets 0 × 0. */
export function tableGrids(sizing: ChartSizing, perInch: { across: number; down: number }): SizeGrid[] {
  return sizing.table.sizes.map((s) => {
    const cols = Math.round(s.width * perInch.across);
    const rows = Math.round(s.length * perInch.down);
    const fits = (n: number, max: number) => Number.isInteger(n) && n >= 1 && n <= max;
    return { size: s.label, cols: fits(cols, chartLimits.maxCols) ? cols : 0, rows: fits(rows, chartLimits.maxRows) ? rows : 0, width: s.width, length: s.length, ...(s.body ? { body: s.body } : {}) };
  });
}

export interface TemplateSizes { sizes: SizeGrid[]; current: string }

/**
 * The sizes of the template a chart was started from, as grids; null when
 * the chart keeps no recipe or the recipe does not hold together. Labels
 * name the sizes in print, so a template that repeats one is not offered.
 */
export function templateSizes(pattern: Pick<Pattern, 'extensions'>): TemplateSizes | null {
  const recipe = Object.hasOwn(pattern.extensions, SIZE_RECIPE_KEY) ? pattern.extensions[SIZE_RECIPE_KEY] : undefined;
  if (!isRecord(recipe) || own(recipe, 'version') !== 1) return null;
  const sizeId = own(recipe, 'sizeId');
  const definition = own(recipe, 'definition');
  if (typeof sizeId !== 'string' || !isRecord(definition)) return null;
  const list = own(definition, 'sizes');
  if (!Array.isArray(list) || list.length < 1 || list.length > 100) return null;
  const sizes: SizeGrid[] = [];
  const labels = new Set<string>();
  let current: string | null = null;
  const count = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= 1 && (v as number) <= Math.min(chartLimits.maxCols, chartLimits.maxRows);
  for (const entry of list) {
    if (!isRecord(entry)) return null;
    const id = own(entry, 'id');
    const label = own(entry, 'label');
    const cols = own(entry, 'cols');
    const rows = own(entry, 'rows');
    if (typeof id !== 'string' || !text(label, SIZING_LIMITS.label) || !count(cols) || !count(rows)) return null;
    const folded = label.toLocaleLowerCase('en');
    if (labels.has(folded)) return null;
    labels.add(folded);
    if (id === sizeId) current = label;
    sizes.push({ size: label, cols, rows, width: cols, length: rows });
  }
  return current === null ? null : { sizes, current };
}

/** Chart records that do not depend on the grid: the print settings, the colorways, plain rows, the sizing itself. */
const SIZE_FREE_EXTENSIONS = ['quillora.print', 'quillora.colorways', 'quillora.editor.plainRows', CHART_SIZING_KEY, SIZE_RECIPE_KEY] as const;

/** The chart's records that hold for a grid of any size. */
function sizeFreeExtensions(pattern: Pattern): Pattern['extensions'] {
  const extensions = Object.create(null) as Pattern['extensions'];
  for (const key of SIZE_FREE_EXTENSIONS) if (Object.hasOwn(pattern.extensions, key)) extensions[key] = pattern.extensions[key];
  return extensions;
}

/** The layers that are pieces of their own: visible, with squares, bottom first. */
const pieceLayers = (pattern: Pattern) =>
  layerSummaries(pattern).filter((layer) => layer.visible && layer.hasContent && (layer.kind === 'stitch' || layer.kind === 'text'));

/** How many parts a chart prints as, counted without copying any layer's squares. */
export const chartPartCount = (pattern: Pattern, layerPieces: boolean): number => (layerPieces ? Math.max(1, pieceLayers(pattern).length) : 1);

/** One part of a chart as its sizes are drafted: its index names its background in `backgrounds`. */
export interface ChartPart { index: number; id: string; name: string | null; pattern: Pattern }

/**
 * The parts a chart prints as: the whole chart, or, when each layer is a
 * separate piece, every visible layer with squares of its own, bottom
 * first, each on the chart's grid with its empty squares left empty. A
 * chart without such a layer stays one part. Each layer's squares are
 * copied only when its part is reached, so a reader that looks at one part
 * at a time holds one copy at a time.
 */
export function* eachChartPart(pattern: Pattern, layerPieces: boolean): Generator<ChartPart> {
  const layers = layerPieces ? pieceLayers(pattern) : [];
  if (layers.length === 0) {
    yield { index: 0, id: 'chart', name: null, pattern };
    return;
  }
  for (const [index, layer] of layers.entries()) {
    const cells = layerValues(pattern, layer.id) ?? new Uint16Array(pattern.cells.length);
    yield { index, id: `layer-${index}`, name: layer.name, pattern: { ...pattern, cells, extensions: sizeFreeExtensions(pattern), meta: { ...pattern.meta } } };
  }
}

/** Every part at once, for the drafting, which visits each part in every size. */
export const chartParts = (pattern: Pattern, layerPieces: boolean): ChartPart[] => [...eachChartPart(pattern, layerPieces)];

export type SizeDraft = { kind: 'ok'; pattern: Pattern } | { kind: 'excluded'; code: 'artworkTooLarge' | 'invalidSize' | 'unsupportedChart' };

/**
 * The background of a chart's one part: the key the maker chose, else the
 * colour every edge cell shares; null when the edges disagree.
 */
export function backgroundOf(pattern: Pattern, chosen: number | undefined): number | null {
  if (chosen !== undefined && pattern.palette.some((e) => e.key === chosen)) return chosen;
  const { cols, rows } = pattern.grid;
  const at = (c: number, r: number) => pattern.cells[r * cols + c]!;
  const first = at(0, 0);
  for (let c = 0; c < cols; c++) if (at(c, 0) !== first || at(c, rows - 1) !== first) return null;
  for (let r = 0; r < rows; r++) if (at(0, r) !== first || at(cols - 1, r) !== first) return null;
  return first;
}

/** The box of the cells that are not background, or null when the chart is all background. */
function artworkBox(pattern: Pattern, background: number): { x: number; y: number; w: number; h: number } | null {
  const { cols, rows } = pattern.grid;
  let x0 = cols;
  let y0 = rows;
  let x1 = -1;
  let y1 = -1;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      if (pattern.cells[r * cols + c] === background) continue;
      if (c < x0) x0 = c;
      if (c > x1) x1 = c;
      if (r < y0) y0 = r;
      if (r > y1) y1 = r;
    }
  }
  return x1 < 0 ? null : { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
}

/**
 * The chart in another size: the size's grid filled with the background and
 * the artwork centred on it, every other part of the chart kept. A size
 * smaller than the artwork is left out.
 */
export function draftSize(pattern: Pattern, grid: SizeGrid, background: number | null): SizeDraft {
  if (grid.cols < 1 || grid.rows < 1) return { kind: 'excluded', code: 'invalidSize' };
  if (background === null) return { kind: 'excluded', code: 'unsupportedChart' };
  if (grid.cols === pattern.grid.cols && grid.rows === pattern.grid.rows) return { kind: 'ok', pattern };
  const box = artworkBox(pattern, background);
  if (box && (box.w > grid.cols || box.h > grid.rows)) return { kind: 'excluded', code: 'artworkTooLarge' };
  const cells = new Uint16Array(grid.cols * grid.rows).fill(background);
  if (box) {
    const ox = Math.floor((grid.cols - box.w) / 2) - box.x;
    const oy = Math.floor((grid.rows - box.h) / 2) - box.y;
    const { cols } = pattern.grid;
    for (let r = box.y; r < box.y + box.h; r++) {
      for (let c = box.x; c < box.x + box.w; c++) cells[(r + oy) * grid.cols + c + ox] = pattern.cells[r * cols + c]!;
    }
  }
  // Records laid over the cells (stitch marks, a no-stitch mask, layers) belong to the chart's own grid;
  // only those that hold for any grid go with the drafted size.
  return {
    kind: 'ok',
    pattern: {
      ...pattern, grid: { ...pattern.grid, cols: grid.cols, rows: grid.rows }, cells, extensions: sizeFreeExtensions(pattern),
      meta: { ...pattern.meta },
    },
  };
}
