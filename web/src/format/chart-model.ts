// What the chart file code uses of the shared chart model. Kept in one place
// so the rest of this folder has a single seam to the chart core.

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

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export interface PaletteEntry {
  key: number;
  name: string;
  abbrev: string;
  rgb: Rgb;
  symbolId: string;
  order: number;
  variegated?: Rgb[];
  printSymbolColor?: Rgb;
  thread?: { brand: string; code: string; name: string };
  yarn?: Record<string, unknown>;
  substitutes?: Record<string, unknown>[];
  nameAuto?: boolean;
}

export interface Pattern {
  formatVersion: number;
  id: string;
  meta: { title: string; designer: string; copyright: string; notes: string; createdAt: string; updatedAt: string; hook?: string; notions?: string; [extra: string]: string | undefined };
  craft: CraftId;
  grid: { cols: number; rows: number; cellAspect: number; offset?: 'columns' | 'rows' };
  gauge?: { stitchesPer4in: number; rowsPer4in: number; cellStitches: number; cellRows: number; yardsPerCell?: number; wastePercent?: number };
  fabric?: { count: number; color: Rgb };
  palette: PaletteEntry[];
  cells: Uint16Array;
  instructions: {
    startCorner: string;
    leftHanded: boolean;
    rowOrder: string;
    rowNumbering: string;
    colorNaming: string;
    terms: string;
    c2cTile: string;
    rowStitch?: string;
    knitConstruction?: string;
    workDirection?: string;
    stitchesTurned?: boolean;
    format?: Record<string, unknown>;
  };
  units: 'imperial' | 'metric';
  extensions: Record<string, unknown>;
}

export const chartLimits = { maxCols: 2000, maxRows: 2000, maxPaletteEntries: 65534, maxKey: 65535 } as const;

/** Throws with the chart core's wording when the grid size is not allowed. */
export function validateGridSize(cols: unknown, rows: unknown): void {
  const ok = (v: unknown) => typeof v === 'number' && Number.isInteger(v) && v >= 1;
  if (!ok(cols) || !ok(rows)) {
    throw new Error(`Grid size must be positive integers (got ${String(cols)}×${String(rows)}).`);
  }
  if ((cols as number) > chartLimits.maxCols || (rows as number) > chartLimits.maxRows) {
    throw new Error(`Grid ${String(cols)}×${String(rows)} exceeds the 2000×2000 limit.`);
  }
}

export function newChartId(): string {
  const c = (globalThis as { crypto?: Crypto }).crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  const bytes = new Uint8Array(16);
  if (c && typeof c.getRandomValues === 'function') c.getRandomValues(bytes);
  else for (let i = 0; i < 16; i++) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = (bytes[6] & 15) | 64;
  bytes[8] = (bytes[8] & 63) | 128;
  let out = '';
  for (let i = 0; i < 16; i++) {
    if (i === 4 || i === 6 || i === 8 || i === 10) out += '-';
    out += bytes[i].toString(16).padStart(2, '0');
  }
  return out;
}
