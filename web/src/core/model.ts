/**
 * The chart record and its parts. Plain data: the editor changes a chart only
 * through edits; readers (renderer, instructions, yarn amounts, printing) only
 * read it.
 */

export const CRAFT_IDS = [
  'crossStitch',
  'c2c',
  'graphghan',
  'tapestry',
  'mosaicOverlay',
  'mosaicInset',
  'filet',
  'tunisian',
  'grannyPixel',
  'knitStranded',
  'knitIntarsia',
  'diamondPainting',
  'beadLoom',
  'beadPeyote',
  'beadBrick',
  'weaving',
] as const;

export type CraftId = (typeof CRAFT_IDS)[number];

/** An sRGB colour with integer channels 0…255. */
export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export interface PatternMeta {
  title: string;
  designer: string;
  copyright: string;
  notes: string;
  /** ISO-8601 UTC. */
  createdAt: string;
  /** ISO-8601 UTC. */
  updatedAt: string;
  hook?: string;
  notions?: string;
  [extra: string]: string | undefined;
}

export type GridOffset = 'columns' | 'rows';

export interface Grid {
  cols: number;
  rows: number;
  /** Width of one square divided by its height. */
  cellAspect: number;
  /** Stagger of bead crafts; absent (never "none") for an unstaggered grid. */
  offset?: GridOffset;
}

export interface Gauge {
  stitchesPer4in: number;
  rowsPer4in: number;
  cellStitches: number;
  cellRows: number;
  yardsPerCell?: number;
  wastePercent?: number;
}

export interface Fabric {
  /** Stitches per inch. */
  count: number;
  color: Rgb;
}

export interface ThreadInfo {
  brand: string;
  code: string;
  name: string;
}

/** Yarn facts; owned by the yarn parts, passed through untouched here. */
export interface YarnInfo {
  brand?: string;
  line?: string;
  colorName?: string;
  colorCode?: string;
  weight?: string;
  fiber?: string;
  yardsPerSkein?: number;
  gramsPerSkein?: number;
  skeinsNeeded?: number;
  skeinsNeededOverride?: boolean;
  hook?: string;
  note?: string;
  shopUrl?: string;
  lots?: unknown;
  lineId?: string;
  strands?: number;
  beadSize?: string;
  beadFinish?: string;
  [extra: string]: unknown;
}

export interface PaletteEntry {
  /** 1…65535: the value squares hold for this colour. */
  key: number;
  name: string;
  abbrev: string;
  rgb: Rgb;
  /** Chart symbol id; the empty text when none is chosen. */
  symbolId: string;
  /** Display order; ties by position in the list. */
  order: number;
  variegated?: Rgb[];
  printSymbolColor?: Rgb;
  thread?: ThreadInfo;
  yarn?: YarnInfo;
  substitutes?: YarnInfo[];
  nameAuto?: boolean;
}

export type StartCorner = 'bottomRight' | 'bottomLeft' | 'topRight' | 'topLeft';
export type RowOrder = 'alternating' | 'leftToRight' | 'rightToLeft';
export type RowNumbering = 'bottomUp' | 'topDown';
export type ColorNaming = 'letters' | 'names' | 'full';
export type TermsSystem = 'US' | 'UK';
export type C2cTile = 'dc' | 'hdc' | 'sc';
export type RowStitch = 'sc' | 'hdc' | 'dc' | 'tr';
export type KnitConstruction = 'flat' | 'inTheRound';
export type WorkDirection = 'rows' | 'sideToSide';

export interface InstructionSettings {
  startCorner: StartCorner;
  leftHanded: boolean;
  rowOrder: RowOrder;
  rowNumbering: RowNumbering;
  colorNaming: ColorNaming;
  terms: TermsSystem;
  c2cTile: C2cTile;
  rowStitch?: RowStitch;
  knitConstruction?: KnitConstruction;
  workDirection?: WorkDirection;
  stitchesTurned?: boolean;
  /** The written-instructions format record; stored, not interpreted, here. */
  format?: Record<string, unknown>;
}

export type Units = 'imperial' | 'metric';

/** Extension records keyed by dotted names; unknown keys are carried along unchanged. */
export type Extensions = Record<string, unknown>;

export interface Pattern {
  formatVersion: number;
  id: string;
  meta: PatternMeta;
  craft: CraftId;
  grid: Grid;
  gauge?: Gauge;
  fabric?: Fabric;
  palette: PaletteEntry[];
  /** cols × rows, row-major; 0 = empty, else a palette key. */
  cells: Uint16Array;
  instructions: InstructionSettings;
  units: Units;
  extensions: Extensions;
  /**
   * The file order of the keys of known records (meta, palette entries and the
   * records inside them...) that a file held with integer-like keys ("2",
   * "10") among them, by the record's place. A plain object lists such keys
   * first; the chart file writer puts them back in this order. Absent for
   * nearly every chart.
   */
  fileKeyOrder?: Readonly<Record<string, readonly string[]>>;
}

/** Top-level fields in their fixed order (also the key order of a stored chart). */
export const PATTERN_FIELD_ORDER = [
  'formatVersion',
  'id',
  'meta',
  'craft',
  'grid',
  'gauge',
  'fabric',
  'palette',
  'cells',
  'instructions',
  'units',
  'extensions',
] as const satisfies readonly (keyof Pattern)[];

export type PatternField = (typeof PATTERN_FIELD_ORDER)[number];

/** Key order of the nested records when a chart is written out. */
export const META_FIELD_ORDER = ['title', 'designer', 'copyright', 'notes', 'createdAt', 'updatedAt', 'hook', 'notions'] as const;
export const GRID_FIELD_ORDER = ['cols', 'rows', 'cellAspect', 'offset'] as const;
export const GAUGE_FIELD_ORDER = ['stitchesPer4in', 'rowsPer4in', 'cellStitches', 'cellRows', 'yardsPerCell', 'wastePercent'] as const;
export const FABRIC_FIELD_ORDER = ['count', 'color'] as const;
export const RGB_FIELD_ORDER = ['r', 'g', 'b'] as const;
export const PALETTE_ENTRY_FIELD_ORDER = [
  'key',
  'name',
  'abbrev',
  'rgb',
  'symbolId',
  'order',
  'variegated',
  'printSymbolColor',
  'thread',
  'yarn',
  'substitutes',
  'nameAuto',
] as const;

/**
 * A copy of `record` whose keys come in `order` first, then every other key in
 * its present order. Absent keys stay absent.
 */
export function orderedRecord<T extends object>(record: T, order: readonly string[]): T {
  const src = record as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const k of order) if (Object.hasOwn(src, k)) out[k] = src[k];
  for (const k of Object.keys(src)) if (!Object.hasOwn(out, k)) out[k] = src[k];
  return out as T;
}

/** The chart's top-level fields as [name, value] pairs in their fixed order, unknown fields last. */
export function patternFieldsInOrder(pattern: Pattern): [string, unknown][] {
  return Object.entries(orderedRecord(pattern, PATTERN_FIELD_ORDER));
}
