// Combining a garment saved one file per piece into one garment file: finding
// such sets among the open tabs, the recent charts and the charts folder,
// choosing one copy of each piece, and making the new garment from copies.
// The source files are only ever read.
import type { Pattern } from '../core';
import type { ChartReadResult } from '../format';
import type { GarmentRecord } from '../garment/garment-record';
import { pieceRecordOf, setKeyOf, setPieceList, type GarmentSetRef } from '../garment/scene';
import { NAME_JOIN, shortError, type LookupFiles, type SetTab } from '../documents/garment-sets';
import { patternCopy } from '../documents/pattern-copy';
import { uniquePieceKeys } from './piece-keys';

export { COMBINE_DIALOG } from './combine-kind';
/** At most this many files are read when looking for sets. */
export const MAX_COMBINE_FILES = 400;
export const COMBINE_NOTICE_MS = 9000;
const BUST = '_bust';

export interface PieceCopy {
  pieceId: string;
  chart: Pattern;
  path: string | null;
  tabId: string | null;
  /** Milliseconds: the file's modification time, else the chart's own change time. */
  changedAt: number;
  assets: ReadonlyMap<string, Uint8Array>;
  extraEntries: ReadonlyMap<string, Uint8Array>;
  readOnly: boolean;
}

export interface FoundSet {
  ref: GarmentSetRef;
  title: string;
  pieces: PieceCopy[];
  olderCopies: PieceCopy[];
  missing: string[];
  changedAt: number;
  /** Piece names by id. */
  names: Record<string, string>;
}

export interface CombineSources {
  tabs(): readonly (SetTab & { readOnly?: string | null })[];
  files: LookupFiles & { stat(path: string): Promise<{ mtimeMs: number | null } | null> };
  recents: { list(): readonly { name: string; path: string }[] };
  readChart(bytes: Uint8Array): Promise<ChartReadResult>;
  /** The comparison key of a path. */
  fileKey(path: string): string | Promise<string>;
  garmentName(garmentId: string): string;
  log: { warn(event: string, fields?: Record<string, unknown>): void; info(event: string, fields?: Record<string, unknown>): void };
}

const stem = (name: string) => name.replace(/\.[^.]*$/, '');
const updatedAt = (chart: Pattern) => {
  const at = Date.parse(chart.meta?.updatedAt ?? '');
  return Number.isFinite(at) ? at : 0;
};

/** A chart named like a garment piece: at least three parts joined by " · ". */
export const namedLikePiece = (name: string): boolean => stem(name).split(NAME_JOIN).length >= 3;

/** The piece order of a set: the garment's order, each bust chart after its piece, unknown pieces last. */
export function orderPieces(ids: readonly string[], garmentOrder: readonly string[]): string[] {
  const rank = (id: string) => {
    const base = id.endsWith(BUST) ? id.slice(0, -BUST.length) : id;
    const at = garmentOrder.indexOf(base);
    return at < 0 ? Number.MAX_SAFE_INTEGER : at * 2 + (base === id ? 0 : 1);
  };
  return [...ids].sort((a, b) => rank(a) - rank(b));
}

/**
 * Every garment saved as separate piece files, newest first: from open
 * single-piece tabs, recent charts and charts-folder files (at most 400 read;
 * garment files skipped). With `only`, the search keeps to that set.
 */
export async function findSeparateSets(sources: CombineSources, only?: GarmentSetRef): Promise<FoundSet[]> {
  const copies: (PieceCopy & { key: string; open: boolean; ref: GarmentSetRef })[] = [];
  const listed = new Set<string>();
  const keyOf = async (path: string) => {
    try {
      return await sources.fileKey(path);
    } catch {
      return path;
    }
  };
  const take = (chart: Pattern, from: Omit<PieceCopy, 'pieceId' | 'chart'>, open: boolean) => {
    const rec = pieceRecordOf(chart);
    if (!rec) return;
    const ref: GarmentSetRef = { key: setKeyOf(rec), garmentId: rec.garmentId, size: rec.size, setId: rec.setId, input: rec.input };
    if (only && ref.key !== only.key) return;
    copies.push({ pieceId: rec.pieceId, chart, ...from, key: ref.key, open, ref });
  };
  for (const tab of sources.tabs()) {
    if (tab.kind !== 'chart' || tab.garment || !tab.doc) continue;
    if (tab.path) listed.add(await keyOf(tab.path));
    const readOnly = tab.readOnly === 'newerVersion' || tab.readOnly === 'incompleteFile';
    take(tab.doc.pattern, { path: tab.path ?? null, tabId: tab.id, changedAt: updatedAt(tab.doc.pattern), assets: new Map(), extraEntries: new Map(), readOnly }, true);
  }
  const prefix = only ? `${sources.garmentName(only.garmentId)}${NAME_JOIN}${only.size}${NAME_JOIN}`.toLocaleLowerCase() : null;
  const fits = (name: string) => namedLikePiece(name) && (!prefix || stem(name).toLocaleLowerCase().startsWith(prefix));
  const paths: string[] = [];
  const add = async (path: string) => {
    const key = await keyOf(path);
    if (listed.has(key) || paths.length >= MAX_COMBINE_FILES) return;
    listed.add(key);
    paths.push(path);
  };
  for (const r of sources.recents.list()) if (fits(r.name)) await add(r.path);
  try {
    const folder = await sources.files.chartsFolder();
    for (const path of await sources.files.listCharts(folder)) {
      if (paths.length >= MAX_COMBINE_FILES) break;
      if (fits(await sources.files.basename(path))) await add(path);
    }
  } catch {
    // Without a charts folder the open tabs and recent charts still count.
  }
  for (const path of paths) {
    try {
      const read = await sources.readChart(await sources.files.read(path));
      if (read.garment) continue;
      const stat = await sources.files.stat(path).catch(() => null);
      const changedAt = stat?.mtimeMs ?? updatedAt(read.pattern);
      take(read.pattern, { path, tabId: null, changedAt, assets: read.assets, extraEntries: read.extraEntries, readOnly: read.readOnly }, false);
    } catch (e) {
      sources.log.warn('pm.combine.readFailed', { error: shortError(e) });
    }
  }

  const bySet = new Map<string, typeof copies>();
  for (const c of copies) bySet.set(c.key, [...(bySet.get(c.key) ?? []), c]);
  const found: FoundSet[] = [];
  for (const group of bySet.values()) {
    const ref = group[0]!.ref;
    const list = setPieceList({ ...ref }, group.some((c) => c.pieceId === 'sleeve_right'));
    // Piece ids come from files: the names live in a record without a prototype.
    const names: Record<string, string> = Object.create(null) as Record<string, string>;
    for (const p of list?.pieces ?? []) names[p.id] = p.name;
    const byPiece = new Map<string, typeof copies>();
    for (const c of group) byPiece.set(c.pieceId, [...(byPiece.get(c.pieceId) ?? []), c]);
    const pieces: PieceCopy[] = [];
    const older: PieceCopy[] = [];
    for (const id of orderPieces([...byPiece.keys()], list?.pieces.map((p) => p.id) ?? [])) {
      // An open copy first, then the most recently changed.
      const ranked = [...byPiece.get(id)!].sort((a, b) => Number(b.open) - Number(a.open) || b.changedAt - a.changedAt);
      const strip = ({ key: _k, open: _o, ref: _r, ...copy }: (typeof copies)[number]): PieceCopy => copy;
      pieces.push(strip(ranked[0]!));
      older.push(...ranked.slice(1).map(strip));
      const rec = pieceRecordOf(ranked[0]!.chart)?.record;
      if (!Object.hasOwn(names, id) && typeof rec?.pieceName === 'string') names[id] = rec.pieceName;
    }
    // A single piece is no garment to combine.
    if (pieces.length < 2) continue;
    const missing = (list?.pieces ?? []).map((p) => p.id).filter((id) => !byPiece.has(id));
    found.push({
      ref, title: `${sources.garmentName(ref.garmentId)}${NAME_JOIN}${ref.size}`, pieces, olderCopies: older, missing, names,
      changedAt: Math.max(...pieces.map((p) => p.changedAt)),
    });
  }
  return found.sort((a, b) => b.changedAt - a.changedAt);
}

export interface CombineContext {
  newId(): string;
  createChart(request: { pattern: Pattern; baseName: string; numbered: false; newPattern: false; garment: GarmentRecord }): Promise<string | null>;
  log: { info(event: string, fields?: Record<string, unknown>): void };
}

export type CombineAnswer = { ok: true; tabId: string; pieces: number; older: number; missing: string[] } | { ok: false; reason: 'newer' | 'refused' };

const copyMap = (m: ReadonlyMap<string, Uint8Array>) => new Map([...m].map(([k, v]) => [k, v.slice()]));

/** The garment record of a found set: copies of every chosen chart with its pictures and other entries. */
export function combinedRecord(set: FoundSet, id: string): GarmentRecord {
  const keys = uniquePieceKeys(set.pieces.map((p) => p.pieceId));
  const pieces = set.pieces.map((p, i) => ({
    key: keys[i]!,
    name: set.names[p.pieceId] ?? p.pieceId,
    // Open charts hold some records as live objects: the copy takes their stored form.
    pattern: patternCopy(p.chart),
    ...(p.assets.size > 0 ? { assets: copyMap(p.assets) } : {}),
    ...(p.extraEntries.size > 0 ? { extraEntries: copyMap(p.extraEntries) } : {}),
  }));
  const back = set.pieces.findIndex((p) => p.pieceId === 'back');
  return {
    id,
    activePiece: keys[back >= 0 ? back : 0]!,
    pieces,
    extensions: {
      'quillora.patternMaker': {
        garmentId: set.ref.garmentId, size: set.ref.size, ...(set.ref.setId ? { setId: set.ref.setId } : {}), combinedFrom: set.pieces.length,
      },
    },
  };
}

/** Makes one new garment file of a found set; a read-only or newer copy refuses it. The sources are not touched. */
export async function combineSet(set: FoundSet, ctx: CombineContext): Promise<CombineAnswer> {
  if (set.pieces.some((p) => p.readOnly || p.chart.formatVersion > 1)) return { ok: false, reason: 'newer' };
  const garment = combinedRecord(set, ctx.newId());
  const active = garment.pieces.find((p) => p.key === garment.activePiece)!;
  const tabId = await ctx.createChart({ pattern: active.pattern, baseName: set.title, numbered: false, newPattern: false, garment });
  ctx.log.info('pm.combine.done', { pieces: set.pieces.length, older: set.olderCopies.length, missing: set.missing.length, opened: tabId !== null });
  return tabId === null ? { ok: false, reason: 'refused' } : { ok: true, tabId, pieces: set.pieces.length, older: set.olderCopies.length, missing: set.missing };
}
