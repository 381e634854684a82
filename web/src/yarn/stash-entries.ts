/**
 * The entries of "My yarn": library shades and the user's own yarn, thread
 * and beads, with their counts and dye lots; reading them from the file,
 * stepping counts, setting lots, and matching chart colours to them.
 */
import { isBeads, type CraftId, type PaletteEntry, type Rgb } from '../core';
import { ownedSkeins, type StashSettings } from './amounts';
import { normalizeShadeCode, type YarnLibrary } from './library';

export type StashCount = number | 'bitLeft';
export type StashItemKind = 'yarn' | 'thread' | 'beads';

export interface StashLot {
  lot: string;
  skeins: number;
}

export interface LibraryStashEntry {
  id: string;
  kind: 'library';
  lineId: string;
  code: string;
  count: StashCount;
  lots?: StashLot[];
}

export interface OwnStashEntry {
  id: string;
  kind: 'own';
  name: string;
  rgb: Rgb;
  brand?: string;
  itemKind?: 'thread' | 'beads';
  weight?: number;
  yardsPerSkein?: number;
  strands?: number;
  beadSize?: string;
  beadFinish?: string;
  beadUnit?: 'grams';
  weightGrams?: number;
  count: StashCount;
  lots?: StashLot[];
}

export type StashEntry = LibraryStashEntry | OwnStashEntry;

export const MAX_COUNT = 999;
export const MAX_LOTS = 20;
export const MAX_LOT_TEXT = 24;

const isWhole = (v: unknown, min: number, max: number): v is number => typeof v === 'number' && Number.isInteger(v) && v >= min && v <= max;
const isAmount = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0 && v <= 100_000;

/** A text field trimmed; undefined when absent, null when present but unusable. */
function text(v: unknown, max: number, required: boolean): string | undefined | null {
  if (v === undefined || v === null) return required ? null : undefined;
  if (typeof v !== 'string') return null;
  const t = v.trim();
  if (t === '') return required ? null : undefined;
  return t.length > max ? null : t;
}

export const libraryEntryId = (lineId: string, code: unknown): string => `lib:${lineId}:${normalizeShadeCode(code)}`;

export function isCount(v: unknown): v is StashCount {
  return v === 'bitLeft' || isWhole(v, 1, MAX_COUNT);
}

export const lotsTotal = (lots: readonly StashLot[] | undefined): number => (lots ?? []).reduce((n, l) => n + l.skeins, 0);

/** Lots as kept: trimmed texts of at most 24 characters, whole skeins within a budget of 999, repeated texts merged, at most 20. */
export function normalizeLots(raw: unknown): StashLot[] {
  if (!Array.isArray(raw)) return [];
  const out: StashLot[] = [];
  let budget = MAX_COUNT;
  for (const item of raw) {
    if (!item || typeof item !== 'object') continue;
    const { lot, skeins } = item as Record<string, unknown>;
    if (typeof lot !== 'string' || typeof skeins !== 'number' || !Number.isFinite(skeins)) continue;
    const name = lot.trim().slice(0, MAX_LOT_TEXT);
    const n = Math.min(Math.trunc(skeins), budget);
    if (name === '' || n < 1) continue;
    const same = out.find((l) => l.lot.toLowerCase() === name.toLowerCase());
    if (same) same.skeins += n;
    else if (out.length < MAX_LOTS) out.push({ lot: name, skeins: n });
    else continue;
    budget -= n;
  }
  return out;
}

/** The count never below the lots' total: "a bit left" or a smaller count is raised to it. */
function countWithLots(count: StashCount, lots: readonly StashLot[]): StashCount {
  const total = lotsTotal(lots);
  if (total === 0) return count;
  return count === 'bitLeft' || count < total ? Math.min(MAX_COUNT, total) : count;
}

/** An entry as read from the file, or null when it is not valid. */
export function readStashEntry(raw: unknown): StashEntry | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  if (!isCount(r.count)) return null;
  const lots = normalizeLots(r.lots);
  const withLots = <T extends StashEntry>(e: T): T => (lots.length ? { ...e, lots, count: countWithLots(e.count, lots) } : e);
  if (r.kind === 'library') {
    const lineId = text(r.lineId, 120, true);
    const code = typeof r.code === 'string' ? normalizeShadeCode(r.code) : '';
    if (!lineId || code === '' || code.length > 40) return null;
    const id = `lib:${lineId}:${code}`;
    if (r.id !== id) return null;
    return withLots({ id, kind: 'library', lineId, code, count: r.count });
  }
  if (r.kind !== 'own') return null;
  if (typeof r.id !== 'string' || !r.id.startsWith('own:') || r.id.length > 80) return null;
  const name = text(r.name, 80, true);
  const rgb = r.rgb as Record<string, unknown> | undefined;
  if (!name || !rgb || typeof rgb !== 'object' || !isWhole(rgb.r, 0, 255) || !isWhole(rgb.g, 0, 255) || !isWhole(rgb.b, 0, 255)) return null;
  const entry: OwnStashEntry = { id: r.id, kind: 'own', name, rgb: { r: rgb.r, g: rgb.g, b: rgb.b }, count: r.count };
  const brand = text(r.brand, 80, false);
  if (brand === null) return null;
  if (brand) entry.brand = brand;
  if (r.itemKind !== undefined && r.itemKind !== 'thread' && r.itemKind !== 'beads') return null;
  if (r.itemKind) entry.itemKind = r.itemKind;
  if (r.weight !== undefined) {
    if (!isWhole(r.weight, 0, 7)) return null;
    entry.weight = r.weight;
  }
  if (r.yardsPerSkein !== undefined) {
    if (!isAmount(r.yardsPerSkein)) return null;
    entry.yardsPerSkein = r.yardsPerSkein;
  }
  if (entry.itemKind === 'thread' && r.strands !== undefined) {
    if (!isWhole(r.strands, 1, 12)) return null;
    entry.strands = r.strands;
  }
  if (entry.itemKind === 'beads') {
    for (const field of ['beadSize', 'beadFinish'] as const) {
      const v = text(r[field], 40, false);
      if (v === null) return null;
      if (v) entry[field] = v;
    }
    if (r.beadUnit !== undefined) {
      if (r.beadUnit !== 'grams' || !isAmount(r.weightGrams)) return null;
      entry.beadUnit = 'grams';
      entry.weightGrams = r.weightGrams;
      return entry;
    }
  }
  return withLots(entry);
}

// ---------------------------------------------------------------------------
// Counts and lots

export const stepCountUp = (count: StashCount): StashCount => (count === 'bitLeft' ? 1 : Math.min(MAX_COUNT, count + 1));

/** The count one step down; null means the entry goes. */
export const stepCountDown = (count: StashCount): StashCount | null => (count === 'bitLeft' ? null : count === 1 ? 'bitLeft' : count - 1);

/** Stepping down is refused while every skein belongs to a lot: those are taken away in the dye-lot editor. */
export function canStepDown(entry: StashEntry): boolean {
  const total = lotsTotal(entry.lots);
  return total === 0 || (entry.count !== 'bitLeft' && entry.count > total);
}

/** The entry with new lots and the unlabelled skeins beside them. */
export function withLots(entry: StashEntry, lots: unknown, unlabelled: number): StashEntry {
  const kept = normalizeLots(lots);
  const rest = Number.isFinite(unlabelled) ? Math.max(0, Math.min(MAX_COUNT, Math.trunc(unlabelled))) : 0;
  const { lots: _old, ...bare } = entry;
  if (kept.length === 0) return { ...bare, count: rest === 0 ? 'bitLeft' : rest } as StashEntry;
  return { ...bare, lots: kept, count: Math.min(MAX_COUNT, lotsTotal(kept) + rest) } as StashEntry;
}

/** Skeins not in any lot (a count of "a bit left" has none). */
export function unlabelledSkeins(entry: StashEntry): number {
  return entry.count === 'bitLeft' ? 0 : Math.max(0, entry.count - lotsTotal(entry.lots));
}

// ---------------------------------------------------------------------------
// Chart colours and owned yarn

const lower = (s: string) => s.trim().toLowerCase();

/** The kind of item a palette yarn record describes; the default when it says nothing. */
export function itemKindOf(yarn: PaletteEntry['yarn'], fallback: StashItemKind): StashItemKind {
  if (!yarn) return fallback;
  if (yarn.beadSize || yarn.beadFinish) return 'beads';
  if (yarn.strands !== undefined) return 'thread';
  return fallback;
}

/** The default kind of a chart's colours by its craft. */
export function defaultItemKind(craft: CraftId): StashItemKind {
  if (isBeads(craft)) return 'beads';
  if (craft === 'crossStitch' || craft === 'diamondPainting') return 'thread';
  return 'yarn';
}

/**
 * The name a colour is owned under: the yarn's colour name, else the colour's
 * own name. (Requiring a brand for the latter would leave every colour
 * without yarn details unmatched, so adding a chart's colours twice would add
 * them twice.)
 */
function colorNameOf(entry: PaletteEntry): string | null {
  const yarn = entry.yarn;
  if (yarn?.colorName && yarn.colorName.trim()) return yarn.colorName.trim();
  return entry.name.trim() || null;
}

function linkedId(entry: PaletteEntry, library: Pick<YarnLibrary, 'findShade'> | null): string | null {
  const { lineId, colorCode } = entry.yarn ?? {};
  if (typeof lineId !== 'string' || !lineId || colorCode === undefined || normalizeShadeCode(colorCode) === '') return null;
  if (library && !library.findShade(lineId, colorCode)) return null;
  return libraryEntryId(lineId, library?.findShade(lineId, colorCode)?.code ?? colorCode);
}

/** The owned entry matching a chart colour, if any. */
export function stashEntryFor(entries: readonly StashEntry[], entry: PaletteEntry, library: Pick<YarnLibrary, 'findShade'> | null, fallback: StashItemKind): StashEntry | undefined {
  const id = linkedId(entry, library);
  if (id !== null) return entries.find((e) => e.id === id);
  const name = colorNameOf(entry);
  if (name === null) return undefined;
  const kind = itemKindOf(entry.yarn, fallback);
  const brand = entry.yarn?.brand?.trim() ? lower(entry.yarn.brand) : null;
  return entries.find((e) => e.kind === 'own' && (e.itemKind ?? 'yarn') === kind && lower(e.name) === lower(name)
    && (brand === null || !e.brand || lower(e.brand) === brand));
}

export interface IdMaker {
  (): string;
}

/** New own ids: "own:", the time, a counter and a random number, each in base 36. */
export function ownIdMaker(now: () => number = Date.now, random: () => number = Math.random): IdMaker {
  let counter = 0;
  return () => {
    counter = (counter + 1) % 1_000_000;
    return `own:${now().toString(36)}${counter.toString(36)}${Math.floor(random() * 1_000_000).toString(36)}`;
  };
}

/** New entries (count 1) for the colours a chart uses that the stash does not yet hold. */
export function entriesFromChart(
  entries: readonly StashEntry[],
  palette: readonly PaletteEntry[],
  used: (key: number) => boolean,
  library: YarnLibrary | null,
  fallback: StashItemKind,
  newId: IdMaker = ownIdMaker(),
): StashEntry[] {
  const batch: StashEntry[] = [];
  for (const p of palette) {
    if (!used(p.key) || stashEntryFor([...entries, ...batch], p, library, fallback)) continue;
    const yarn = p.yarn ?? {};
    const shade = typeof yarn.lineId === 'string' && library ? library.findShade(yarn.lineId, yarn.colorCode) : undefined;
    if (shade && typeof yarn.lineId === 'string') {
      const id = libraryEntryId(yarn.lineId, shade.code);
      if (!batch.some((e) => e.id === id)) batch.push({ id, kind: 'library', lineId: yarn.lineId, code: shade.code, count: 1 });
      continue;
    }
    const name = (colorNameOf(p) ?? p.name).trim().slice(0, 80);
    if (name === '') continue;
    const kind = itemKindOf(p.yarn, fallback);
    const own: OwnStashEntry = { id: newId(), kind: 'own', name, rgb: { ...p.rgb }, count: 1 };
    if (yarn.brand?.trim()) own.brand = yarn.brand.trim().slice(0, 80);
    if (kind !== 'yarn') own.itemKind = kind;
    const weight = typeof yarn.weight === 'number' ? yarn.weight : Number(yarn.weight);
    if (yarn.weight !== undefined && isWhole(weight, 0, 7)) own.weight = weight;
    if (isAmount(yarn.yardsPerSkein)) own.yardsPerSkein = yarn.yardsPerSkein;
    if (kind === 'thread' && isWhole(yarn.strands, 1, 12)) own.strands = yarn.strands;
    if (kind === 'beads') {
      if (yarn.beadSize?.trim()) own.beadSize = yarn.beadSize.trim().slice(0, 40);
      if (yarn.beadFinish?.trim()) own.beadFinish = yarn.beadFinish.trim().slice(0, 40);
    }
    if (readStashEntry(own) && !stashEntryFor(batch, p, library, fallback)) batch.push(own);
  }
  return batch;
}

export type StashCandidate =
  | { id: string; rgb: Rgb; name: string; brand?: string; weight?: number; yardsPerSkein?: number; skeinsOwned: number }
  | {
      id: string; rgb: Rgb; lineId: string; brand: string; line: string; name: string; code: string; weight: number;
      yardsPerSkein?: number; gramsPerSkein?: number; skeinsOwned: number;
    };

/** The owned colours a picture can be matched to. */
export function stashCandidates(entries: readonly StashEntry[], settings: StashSettings, library: YarnLibrary): StashCandidate[] {
  const out: StashCandidate[] = [];
  for (const e of entries) {
    const skeinsOwned = ownedSkeins(e.count, settings);
    if (e.kind === 'own') {
      const c: StashCandidate = { id: e.id, rgb: e.rgb, name: e.name, skeinsOwned };
      if (e.brand !== undefined) c.brand = e.brand;
      if (e.weight !== undefined) c.weight = e.weight;
      if (e.yardsPerSkein !== undefined) c.yardsPerSkein = e.yardsPerSkein;
      out.push(c);
      continue;
    }
    const line = library.findLine(e.lineId);
    const shade = line ? library.findShade(e.lineId, e.code) : undefined;
    if (!line || !shade?.rgb) continue;
    const c: StashCandidate = { id: e.id, rgb: shade.rgb, lineId: line.id, brand: line.brand, line: line.line, name: shade.name, code: shade.code, weight: line.weight, skeinsOwned };
    if (line.yards !== null) c.yardsPerSkein = line.yards;
    if (line.grams !== null) c.gramsPerSkein = line.grams;
    out.push(c);
  }
  return out;
}
