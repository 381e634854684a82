/**
 * The objects library file ("library.json" in the configuration folder): the
 * user's own motifs, fonts and borders. Reading keeps the items that pass
 * the checks and drops the rest one by one; writing gives the whole file.
 */
import type { AlphabetItem, BorderItem, MotifRecord, MotifSwatch } from '../motifs';
import { checkBorderPattern } from './border';
import { checkStitchFont, type StitchFont } from './stitch-font';

export const LIBRARY_FILE = 'library.json';
export const LIBRARY_VERSION = 1;
const EPOCH = '1970-01-01T00:00:00.000Z';
const MAX_SIDE = 4096;

export type LibraryEntry = MotifRecord | AlphabetItem | BorderItem;

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isWhole = (v: unknown, lo: number, hi: number): v is number => typeof v === 'number' && Number.isInteger(v) && v >= lo && v <= hi;

function readSwatch(raw: unknown): MotifSwatch | null {
  if (!isRecord(raw) || !isRecord(raw.rgb)) return null;
  const { r, g, b } = raw.rgb;
  if (!isWhole(r, 0, 255) || !isWhole(g, 0, 255) || !isWhole(b, 0, 255)) return null;
  return { name: typeof raw.name === 'string' ? raw.name : '', rgb: { r, g, b } };
}

/** One stored item, or null when it must be dropped. */
export function readLibraryItem(raw: unknown): LibraryEntry | null {
  if (!isRecord(raw) || typeof raw.id !== 'string' || raw.id === '') return null;
  const common = {
    id: raw.id,
    name: typeof raw.name === 'string' ? raw.name : raw.id,
    category: typeof raw.category === 'string' ? raw.category : '',
    tags: Array.isArray(raw.tags) ? raw.tags.filter((t): t is string => typeof t === 'string') : [],
    createdAt: typeof raw.createdAt === 'string' ? raw.createdAt : EPOCH,
    updatedAt: typeof raw.updatedAt === 'string' ? raw.updatedAt : EPOCH,
    builtIn: false,
  };
  switch (raw.kind) {
    case 'motif': {
      const { cols, rows, cells, swatches } = raw;
      if (!isWhole(cols, 1, MAX_SIDE) || !isWhole(rows, 1, MAX_SIDE)) return null;
      if (!Array.isArray(cells) || cells.length !== cols * rows) return null;
      const list = Array.isArray(swatches) ? swatches.map(readSwatch) : [];
      if (list.some((s) => s === null)) return null;
      const n = list.length;
      return {
        ...common, kind: 'motif', cols, rows, swatches: list as MotifSwatch[],
        cells: cells.map((v) => (isWhole(v, 0, n) ? v : 0)),
      };
    }
    case 'alphabet': {
      const alphabet = raw.alphabet;
      if (!isRecord(alphabet) || !isRecord(alphabet.glyphs)) return null;
      if (checkStitchFont(alphabet as unknown as StitchFont, false).length > 0) return null;
      return { ...common, kind: 'alphabet', alphabet: alphabet as unknown as StitchFont };
    }
    case 'border': {
      const border = raw.border;
      if (!isRecord(border) || !Array.isArray(border.side) || !Array.isArray(border.corner)) return null;
      if (checkBorderPattern(border).length > 0) return null;
      return { ...common, kind: 'border', border: border as unknown as BorderItem['border'] };
    }
    default:
      return null;
  }
}

export interface LibraryRead {
  items: LibraryEntry[];
  /** Items dropped as invalid. */
  dropped: number;
  /** The content was not a library this program can read at all (another version, no item list). */
  foreign: boolean;
}

/** The parsed content of the file: another version or no item list reads as no items. */
export function readLibrary(raw: unknown): LibraryRead {
  if (!isRecord(raw) || raw.version !== LIBRARY_VERSION || !Array.isArray(raw.items)) return { items: [], dropped: 0, foreign: true };
  const items: LibraryEntry[] = [];
  let dropped = 0;
  for (const entry of raw.items) {
    const item = readLibraryItem(entry);
    if (item) items.push(item);
    else dropped++;
  }
  return { items, dropped, foreign: false };
}

function storable(item: LibraryEntry): Record<string, unknown> {
  const { builtIn: _builtIn, ...rest } = item as LibraryEntry & { builtIn?: boolean };
  if (rest.kind === 'alphabet') return { ...rest, alphabet: { ...rest.alphabet, glyphs: Object.fromEntries(Object.entries(rest.alphabet.glyphs)) } };
  return rest;
}

export function writeLibrary(items: readonly LibraryEntry[]): string {
  return `${JSON.stringify({ version: LIBRARY_VERSION, items: items.map(storable) }, null, 2)}\n`;
}

/** A new item id: the prefix, the time in base 36 and a random number below 1,000,000 in base 36. */
export function libraryItemId(prefix: 'motif' | 'alphabet', now = Date.now(), random = Math.random): string {
  return `${prefix}.${now.toString(36)}.${Math.floor(random() * 1_000_000).toString(36)}`;
}

/** A new stitch font id: "font", the time and a random number below 1,000,000,000, both in base 36. */
export function stitchFontId(now = Date.now(), random = Math.random): string {
  return `font.${now.toString(36)}.${Math.floor(random() * 1_000_000_000).toString(36)}`;
}

/** The name when no item uses it (trimmed, ignoring case); else "name 2" … "name 999"; all taken: the name unchanged. */
export function uniqueName(name: string, taken: readonly string[]): string {
  const used = new Set(taken.map((t) => t.trim().toLowerCase()));
  const base = name.trim();
  if (!used.has(base.toLowerCase())) return base;
  for (let n = 2; n <= 999; n++) if (!used.has(`${base} ${n}`.toLowerCase())) return `${base} ${n}`;
  return base;
}
