/**
 * Finding the charts of one made garment: first in the open tabs (a garment
 * file gives its loaded pieces), then, for pieces still missing, in files the
 * set was seen in, the recent charts and the charts folder. Files are read by
 * the serialisation worker, never on the page thread.
 */
import type { ChartDocument, Pattern } from '../core';
import type { ChartReadResult } from '../format';
import type { TabGarment } from '../garment/garment-record';
import { belongsToSet, pieceRecordOf, setRefOf, type GarmentSetRef } from '../garment/scene';

/** At most this many files are read when looking up missing pieces. */
export const MAX_LOOKUP_FILES = 80;
/** Open charts are gathered again this long after their last change. */
export const REGATHER_MS = 120;
/** Texts joined with this make a garment's chart names: garment, size, piece. */
export const NAME_JOIN = ' · ';

export interface SetTab {
  id: string;
  kind: string;
  path?: string | null;
  doc?: ChartDocument | null;
  garment?: TabGarment | null;
}

export interface GatheredPiece {
  chart: Pattern;
  /** The open tab it came from, or the file it was read from. */
  tabId?: string;
  path?: string;
}

/** The set of the chart a tab shows: its piece record's set, with the tab when it is a garment file. */
export function setOfTab(tab: SetTab): GarmentSetRef | null {
  if (tab.kind !== 'chart' || !tab.doc) return null;
  const rec = pieceRecordOf(tab.doc.pattern);
  if (!rec) return null;
  return setRefOf(rec, tab.garment ? tab.id : undefined);
}

/** The set's piece charts in the open tabs; a set in a garment file takes that file's pieces only. */
export function gatherFromTabs(ref: GarmentSetRef, tabs: readonly SetTab[]): Map<string, GatheredPiece> {
  const found = new Map<string, GatheredPiece>();
  const take = (chart: Pattern, tabId: string, path: string | null | undefined) => {
    const rec = pieceRecordOf(chart);
    if (!rec || rec.garmentId !== ref.garmentId || !belongsToSet(ref, rec) || found.has(rec.pieceId)) return;
    found.set(rec.pieceId, { chart, tabId, ...(path ? { path } : {}) });
  };
  for (const tab of tabs) {
    if (tab.kind !== 'chart') continue;
    if (ref.tabId !== undefined && tab.id !== ref.tabId) continue;
    if (tab.garment) {
      for (const piece of tab.garment.pieces) if (piece.doc) take(piece.doc.pattern, tab.id, tab.path);
    } else if (tab.doc) take(tab.doc.pattern, tab.id, tab.path);
  }
  return found;
}

export interface LookupFiles {
  chartsFolder(): Promise<string>;
  listCharts(folder: string): Promise<string[]>;
  basename(path: string): Promise<string>;
  read(path: string): Promise<Uint8Array>;
}

export interface LookupSources {
  files: LookupFiles;
  recents: { list(): readonly { name: string; path: string }[] };
  /** Reads chart bytes in the serialisation worker. */
  readChart(bytes: Uint8Array): Promise<ChartReadResult>;
  log: { warn(event: string, fields?: Record<string, unknown>): void };
}

const stem = (name: string) => name.replace(/\.[^.]*$/, '');
const startsWithFold = (text: string, prefix: string) => text.toLocaleLowerCase().startsWith(prefix.toLocaleLowerCase());

/**
 * The files that may hold the set's pieces, without duplicates (letter case
 * ignored): paths seen before, recent charts and charts-folder files named
 * after the garment and size, skipping files open in a tab; at most 80.
 */
export async function candidatePaths(prefix: string, seen: readonly string[], openPaths: readonly string[], sources: Pick<LookupSources, 'files' | 'recents'>): Promise<string[]> {
  const open = new Set(openPaths.map((p) => p.toLocaleLowerCase()));
  const out: string[] = [];
  const keys = new Set<string>();
  const add = (path: string) => {
    const key = path.toLocaleLowerCase();
    if (keys.has(key) || open.has(key) || out.length >= MAX_LOOKUP_FILES) return;
    keys.add(key);
    out.push(path);
  };
  for (const path of seen) add(path);
  for (const r of sources.recents.list()) if (startsWithFold(r.name, prefix)) add(r.path);
  if (out.length < MAX_LOOKUP_FILES) {
    try {
      const folder = await sources.files.chartsFolder();
      for (const path of await sources.files.listCharts(folder)) {
        if (out.length >= MAX_LOOKUP_FILES) break;
        if (startsWithFold(stem(await sources.files.basename(path)), prefix)) add(path);
      }
    } catch {
      // No charts folder to look in: the other sources still count.
    }
  }
  return out;
}

/** The first 80 characters of a failure, for the log. */
export const shortError = (e: unknown): string => String(e instanceof Error ? e.message : e).slice(0, 80);

/**
 * Reads the candidate files for the set's missing pieces: a garment file gives
 * its readable pieces, a chart its piece. Read failures are logged under the
 * given event and skipped.
 */
export async function lookUpInFiles(
  ref: GarmentSetRef,
  missing: ReadonlySet<string>,
  paths: readonly string[],
  sources: Pick<LookupSources, 'files' | 'readChart' | 'log'>,
  event = 'pm.finished.readFailed',
): Promise<Map<string, GatheredPiece>> {
  const found = new Map<string, GatheredPiece>();
  const take = (chart: Pattern, path: string) => {
    const rec = pieceRecordOf(chart);
    if (!rec || rec.garmentId !== ref.garmentId || !belongsToSet(ref, rec) || !missing.has(rec.pieceId) || found.has(rec.pieceId)) return;
    found.set(rec.pieceId, { chart, path });
  };
  for (const path of paths.slice(0, MAX_LOOKUP_FILES)) {
    if (found.size >= missing.size) break;
    try {
      const read = await sources.readChart(await sources.files.read(path));
      if (read.garment) {
        for (const piece of read.garment.pieces) if (piece.status === 'ok') take(piece.pattern, path);
      } else take(read.pattern, path);
    } catch (e) {
      sources.log.warn(event, { error: shortError(e) });
    }
  }
  return found;
}
