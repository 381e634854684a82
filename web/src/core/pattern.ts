import { lightness } from './color';
import { chartCellAspect, defaultGauge, defaultInstructionSettings, gridFor, isCraft, isKnitting } from './crafts';
import { CoreError } from './errors';
import type { CraftId, Fabric, Gauge, InstructionSettings, PaletteEntry, Pattern, Rgb, Units } from './model';
import { roundHalfUp } from './rounding';

export const appIdentity = Object.freeze({
  name: 'Quillora',
  bundleId: 'com.fenwarder.quillora',
  urlScheme: 'quillora',
  fileExtension: 'quillora',
  fontExtension: 'quillora-font',
});

/** The maker's host and support address are settings, not constants. */
export interface AppIdentity {
  name: string;
  domain: string;
  supportEmail: string;
  bundleId: string;
  urlScheme: string;
  fileExtension: string;
  fontExtension: string;
}

export function makeAppIdentity(settings: { domain: string; supportEmail: string }): AppIdentity {
  return { ...appIdentity, domain: settings.domain, supportEmail: settings.supportEmail };
}

export const chartLimits = Object.freeze({
  maxCols: 2000,
  maxRows: 2000,
  /** Keys run 1…65535, yet a palette holds at most 65,534 entries. */
  maxPaletteEntries: 65534,
  maxKey: 65535,
  maxNotesLength: 262144,
});

export const UNITS: readonly Units[] = ['imperial', 'metric'];

// ---------------------------------------------------------------------------
// Validators. Each raises CoreError and changes nothing.

const isNonNegIntBelow = (v: unknown, max: number): v is number =>
  typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= max;

export function validateGridSize(cols: unknown, rows: unknown): void {
  const ok = (v: unknown) => typeof v === 'number' && Number.isInteger(v) && v >= 1;
  if (!ok(cols) || !ok(rows)) {
    throw new CoreError('INVALID_ARGUMENT', `Grid size must be positive integers (got ${String(cols)}×${String(rows)}).`);
  }
  if ((cols as number) > chartLimits.maxCols || (rows as number) > chartLimits.maxRows) {
    throw new CoreError('LIMIT_EXCEEDED', `Grid ${String(cols)}×${String(rows)} exceeds the 2000×2000 limit.`);
  }
}

const isPositiveFinite = (v: unknown): boolean => typeof v === 'number' && Number.isFinite(v) && v > 0;
const isAbsentOrNonNegFinite = (v: unknown): boolean =>
  v === undefined || (typeof v === 'number' && Number.isFinite(v) && v >= 0);

export function validateGauge(gauge: unknown): asserts gauge is Gauge {
  const g = (gauge ?? {}) as Record<string, unknown>;
  if (
    typeof gauge !== 'object' ||
    gauge === null ||
    !isPositiveFinite(g.stitchesPer4in) ||
    !isPositiveFinite(g.rowsPer4in) ||
    !isPositiveFinite(g.cellStitches) ||
    !isPositiveFinite(g.cellRows)
  ) {
    throw new CoreError('INVALID_ARGUMENT', 'Gauge values must be finite numbers greater than 0.');
  }
  if (!isAbsentOrNonNegFinite(g.yardsPerCell) || !isAbsentOrNonNegFinite(g.wastePercent)) {
    throw new CoreError('INVALID_ARGUMENT', 'yardsPerCell / wastePercent must be finite numbers ≥ 0.');
  }
}

export function isRgb(c: unknown): c is Rgb {
  if (typeof c !== 'object' || c === null) return false;
  const o = c as Record<string, unknown>;
  return isNonNegIntBelow(o.r, 255) && isNonNegIntBelow(o.g, 255) && isNonNegIntBelow(o.b, 255);
}

export function validateRgb(c: unknown): asserts c is Rgb {
  if (!isRgb(c)) throw new CoreError('INVALID_ARGUMENT', 'RGB channels must be integers 0..255.');
}

export function validateFabric(fabric: unknown): asserts fabric is Fabric {
  const f = (fabric ?? {}) as Record<string, unknown>;
  if (typeof fabric !== 'object' || fabric === null || !isPositiveFinite(f.count)) {
    throw new CoreError('INVALID_ARGUMENT', 'Fabric count must be a finite number greater than 0.');
  }
  validateRgb(f.color);
}

export function validatePaletteEntry(entry: unknown): asserts entry is PaletteEntry {
  if (typeof entry !== 'object' || entry === null) {
    throw new CoreError('INVALID_ARGUMENT', 'Palette entry must be a record.');
  }
  const e = entry as Record<string, unknown>;
  if (typeof e.key !== 'number' || !Number.isInteger(e.key) || e.key < 1 || e.key > chartLimits.maxKey) {
    throw new CoreError('INVALID_ARGUMENT', `Palette key must be an integer 1..65535 (got ${String(e.key)}).`);
  }
  if (typeof e.name !== 'string' || typeof e.abbrev !== 'string' || typeof e.symbolId !== 'string') {
    throw new CoreError('INVALID_ARGUMENT', 'Palette entry name, abbrev and symbolId must be strings.');
  }
  if (typeof e.order !== 'number' || !Number.isFinite(e.order)) {
    throw new CoreError('INVALID_ARGUMENT', 'Palette entry order must be a finite number.');
  }
  validateRgb(e.rgb);
  if (e.variegated !== undefined) {
    if (!Array.isArray(e.variegated)) throw new CoreError('INVALID_ARGUMENT', 'RGB channels must be integers 0..255.');
    for (const c of e.variegated) validateRgb(c);
  }
  if (e.printSymbolColor !== undefined) validateRgb(e.printSymbolColor);
}

/** Validates a whole palette list: size, each entry, unique keys. */
export function validatePalette(palette: unknown): asserts palette is PaletteEntry[] {
  if (!Array.isArray(palette)) throw new CoreError('INVALID_ARGUMENT', 'Palette must be a list.');
  if (palette.length > chartLimits.maxPaletteEntries) {
    throw new CoreError('LIMIT_EXCEEDED', 'Palette exceeds 65534 entries.');
  }
  const seen = new Set<number>();
  for (const entry of palette) {
    validatePaletteEntry(entry);
    if (seen.has(entry.key)) {
      throw new CoreError('DUPLICATE_PALETTE_KEY', `Duplicate palette key ${entry.key}.`, { key: entry.key });
    }
    seen.add(entry.key);
  }
}

export function validateUnits(units: unknown): asserts units is Units {
  if (units !== 'imperial' && units !== 'metric') {
    throw new CoreError('INVALID_ARGUMENT', `Unknown units "${String(units)}".`);
  }
}

export function validateCraft(craft: unknown): asserts craft is CraftId {
  if (!isCraft(craft)) throw new CoreError('INVALID_ARGUMENT', `Unknown craft mode "${String(craft)}".`);
}

/** For readers that take a bare grid; raises RangeError. */
export function checkGridShape(grid: { cols: number; rows: number; cells: ArrayLike<number> }): void {
  const { cols, rows, cells } = grid;
  if (!Number.isInteger(cols) || !Number.isInteger(rows) || cols < 1 || rows < 1) {
    throw new RangeError(`Grid must be at least 1x1 with integer dimensions (got ${cols}x${rows}).`);
  }
  if (cells.length !== cols * rows) {
    throw new RangeError(`Grid cells length ${cells.length} does not equal cols*rows (${cols * rows}).`);
  }
}

// ---------------------------------------------------------------------------
// Making charts

const copyRgb = (c: Rgb): Rgb => ({ r: c.r, g: c.g, b: c.b });

export function defaultPalette(): PaletteEntry[] {
  return [
    { key: 1, name: 'White', abbrev: 'A', rgb: { r: 255, g: 255, b: 255 }, symbolId: '', order: 0 },
    { key: 2, name: 'Black', abbrev: 'B', rgb: { r: 0, g: 0, b: 0 }, symbolId: '', order: 1 },
  ];
}

export { defaultInstructionSettings };

export function defaultFabric(): Fabric {
  return { count: 14, color: { r: 255, g: 255, b: 255 } };
}

/** A random version-4 UUID in lower-case hex. */
export function newChartId(): string {
  const c = (globalThis as { crypto?: Crypto }).crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  const bytes = new Uint8Array(16);
  if (c && typeof c.getRandomValues === 'function') c.getRandomValues(bytes);
  else for (let i = 0; i < 16; i++) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = (bytes[6]! & 15) | 64;
  bytes[8] = (bytes[8]! & 63) | 128;
  let out = '';
  for (let i = 0; i < 16; i++) {
    if (i === 4 || i === 6 || i === 8 || i === 10) out += '-';
    out += bytes[i]!.toString(16).padStart(2, '0');
  }
  return out;
}

export interface CreatePatternOptions {
  craft: CraftId;
  cols: number;
  rows: number;
  gauge?: Gauge;
  palette?: PaletteEntry[];
  title?: string;
  id?: string;
  units?: Units;
  fabric?: Fabric;
  now?: Date;
}

/** Makes a new chart; the caller owns the result. Raises CoreError and then returns nothing. */
export function createPattern(options: CreatePatternOptions): Pattern {
  const { craft, cols, rows } = options;
  validateCraft(craft);
  validateGridSize(cols, rows);

  let gauge: Gauge | undefined;
  if (options.gauge !== undefined) {
    validateGauge(options.gauge);
    gauge = { ...options.gauge };
  } else {
    gauge = defaultGauge(craft);
  }

  let palette: PaletteEntry[];
  if (options.palette !== undefined) {
    validatePalette(options.palette);
    palette = structuredClone(options.palette);
  } else {
    palette = defaultPalette();
  }

  const units = options.units ?? 'imperial';
  validateUnits(units);

  let fabric: Fabric | undefined;
  if (options.fabric !== undefined) {
    validateFabric(options.fabric);
    fabric = { count: options.fabric.count, color: copyRgb(options.fabric.color) };
  } else if (craft === 'crossStitch') {
    fabric = defaultFabric();
  }

  const now = (options.now ?? new Date()).toISOString();
  const pattern: Pattern = {
    formatVersion: 1,
    id: options.id ?? newChartId(),
    meta: { title: options.title ?? '', designer: '', copyright: '', notes: '', createdAt: now, updatedAt: now },
    craft,
    grid: gridFor(craft, cols, rows, gauge),
    ...(gauge ? { gauge } : {}),
    ...(fabric ? { fabric } : {}),
    palette,
    // The chart's flattened cells, kept while the chart is open.
    cells: new Uint16Array(cols * rows),
    instructions: defaultInstructionSettings(craft),
    units,
    extensions: {},
  };
  return pattern;
}

// ---------------------------------------------------------------------------
// Reading charts

/** Map from key to the number of squares holding it; empty squares only when asked. */
export function colorCounts(pattern: Pick<Pattern, 'cells'>, includeEmpty = false): Map<number, number> {
  const { counts, keys } = colorCountTable(pattern.cells);
  const out = new Map<number, number>();
  for (const k of keys) if (k !== 0 || includeEmpty) out.set(k, counts[k]!);
  return out;
}

/** Counts into a 65,536-slot table; `keys` lists the values present, ascending (0 included when present). */
export function colorCountTable(cells: ArrayLike<number>): { counts: Uint32Array; keys: number[] } {
  const counts = new Uint32Array(65536);
  for (let i = 0; i < cells.length; i++) counts[cells[i]!]!++;
  const keys: number[] = [];
  for (let k = 0; k < 65536; k++) if (counts[k]! > 0) keys.push(k);
  return { counts, keys };
}

/** The value at (col, row), or undefined outside the grid or for a non-integer position. */
export function cellAt(pattern: Pick<Pattern, 'grid' | 'cells'>, col: number, row: number): number | undefined {
  const { cols, rows } = pattern.grid;
  if (!Number.isInteger(col) || !Number.isInteger(row) || col < 0 || row < 0 || col >= cols || row >= rows) return undefined;
  return pattern.cells[row * cols + col];
}

/** Entries sorted by `order`, ties by position in the list. */
export function orderedPalette(pattern: Pick<Pattern, 'palette'>): PaletteEntry[] {
  return pattern.palette
    .map((entry, position) => ({ entry, position }))
    .sort((a, b) => a.entry.order - b.entry.order || a.position - b.position)
    .map((x) => x.entry);
}

export function paletteEntry(pattern: Pick<Pattern, 'palette'>, key: number): PaletteEntry | undefined {
  return pattern.palette.find((e) => e.key === key);
}

export function highestKey(pattern: Pick<Pattern, 'palette' | 'cells'>): number {
  let max = 0;
  for (const e of pattern.palette) if (e.key > max) max = e.key;
  const cells = pattern.cells;
  for (let i = 0; i < cells.length; i++) if (cells[i]! > max) max = cells[i]!;
  return max;
}

export interface RowColumnNumbering {
  rows: 'topDown' | 'bottomUp';
  cols: 'rightToLeft' | 'leftToRight';
}

export function rowColumnNumbering(pattern: Pick<Pattern, 'craft' | 'instructions'>): RowColumnNumbering {
  return {
    rows: pattern.instructions.rowNumbering === 'topDown' ? 'topDown' : 'bottomUp',
    cols: isKnitting(pattern.craft) ? 'rightToLeft' : 'leftToRight',
  };
}

/** The number shown for row index r (0 = top). */
export function shownRowNumber(numbering: RowColumnNumbering, rows: number, r: number): number {
  return numbering.rows === 'bottomUp' ? rows - r : r + 1;
}

/** The number shown for column index c (0 = left). */
export function shownColumnNumber(numbering: RowColumnNumbering, cols: number, c: number): number {
  return numbering.cols === 'rightToLeft' ? cols - c : c + 1;
}

/** Bijective base-26 letters: 0 → "A", 25 → "Z", 26 → "AA". */
export function letterLabel(i: number): string {
  if (!Number.isInteger(i) || i < 0) throw new RangeError(`letterLabel: bad index ${i}`);
  let n = i + 1;
  let out = '';
  while (n > 0) {
    const rem = (n - 1) % 26;
    out = String.fromCharCode(65 + rem) + out;
    n = Math.floor((n - 1) / 26);
  }
  return out;
}

/** "A1" … "A9", "B1", …: labels for colours beyond the symbol set. */
export function overflowLabel(i: number): string {
  return letterLabel(Math.floor(i / 9)) + String((i % 9) + 1);
}

export function nextAbbreviation(used: ReadonlySet<string>): string {
  for (let i = 0; ; i++) {
    const label = letterLabel(i);
    if (!used.has(label)) return label;
  }
}

/** The chart's `cellAspect` as its craft, gauge and extension records call for. */
export function expectedCellAspect(pattern: Pick<Pattern, 'craft' | 'gauge' | 'extensions'>): number {
  return chartCellAspect(pattern.craft, pattern.gauge, pattern.extensions);
}

// ---------------------------------------------------------------------------
// Automatic symbols

export interface SymbolColor {
  key: number;
  rgb: Rgb;
  order?: number;
  count?: number;
}

export interface SymbolCandidate {
  id: string;
  density: number;
}

export type SymbolChoice = { kind: 'symbol'; symbolId: string } | { kind: 'label'; label: string };

/**
 * Gives each colour a chart symbol: darker colours get denser symbols, spread
 * over the whole density range; colours beyond the symbols get labels.
 */
export function assignSymbols(
  colors: readonly SymbolColor[],
  symbols: readonly SymbolCandidate[],
  options: { locked?: ReadonlyMap<number, string> } = {},
): Map<number, SymbolChoice> {
  const result = new Map<number, SymbolChoice>();
  const taken = new Set<string>();
  const unlocked: SymbolColor[] = [];
  for (const c of colors) {
    const lockedId = options.locked?.get(c.key);
    if (lockedId !== undefined && !taken.has(lockedId)) {
      taken.add(lockedId);
      result.set(c.key, { kind: 'symbol', symbolId: lockedId });
    } else {
      unlocked.push(c);
    }
  }

  const freeIds = new Set<string>();
  const free: SymbolCandidate[] = [];
  for (const s of symbols) {
    if (taken.has(s.id) || freeIds.has(s.id)) continue;
    freeIds.add(s.id);
    free.push(s);
  }
  const byDensity = free.map((s, i) => ({ s, i })).sort((a, b) => b.s.density - a.s.density || a.i - b.i).map((x) => x.s);

  const ranked = unlocked
    .map((c) => ({ c, sortKey: c.order ?? c.key, L: lightness(c.rgb) }))
    .sort((a, b) => a.sortKey - b.sortKey || a.c.key - b.c.key)
    .map((x, rank) => ({ ...x, rank }));

  let withSymbols = ranked;
  let overflow: typeof ranked = [];
  if (ranked.length > byDensity.length) {
    const byCount = [...ranked].sort((a, b) => (b.c.count ?? 0) - (a.c.count ?? 0) || a.rank - b.rank);
    const chosen = new Set(byCount.slice(0, byDensity.length).map((x) => x.rank));
    withSymbols = ranked.filter((x) => chosen.has(x.rank));
    overflow = ranked.filter((x) => !chosen.has(x.rank));
  }

  const byLightness = (a: (typeof ranked)[number], b: (typeof ranked)[number]) => a.L - b.L || a.rank - b.rank;
  withSymbols = [...withSymbols].sort(byLightness);
  const m = withSymbols.length;
  const d = byDensity.length;
  if (m === 1) {
    const target = 1 - withSymbols[0]!.L / 100;
    let best = byDensity[0]!;
    for (const s of byDensity) if (Math.abs(s.density - target) < Math.abs(best.density - target)) best = s;
    result.set(withSymbols[0]!.c.key, { kind: 'symbol', symbolId: best.id });
  } else if (m > 1) {
    withSymbols.forEach((x, i) => {
      const pick = byDensity[roundHalfUp((i * (d - 1)) / (m - 1))]!;
      result.set(x.c.key, { kind: 'symbol', symbolId: pick.id });
    });
  }
  [...overflow].sort(byLightness).forEach((x, i) => result.set(x.c.key, { kind: 'label', label: overflowLabel(i) }));
  return result;
}
