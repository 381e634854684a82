/**
 * The share records kept on this computer ("shares.json") and the notes of
 * ended tests ("ended-tests.json"), both in the local-data folder: reading
 * them leniently and writing them whole.
 */
import type { PersonFileParse } from '../storage/person-file';
import { isUuid, readNote, readProgress, type ShareNote, type ShareProgress } from './answers';
import { isClientPatternId } from './client';

export const SHARES_FILE = 'shares.json';
export const ENDED_TESTS_FILE = 'ended-tests.json';

export interface ShareLink {
  id: string;
  label: string | null;
  token: string;
  url: string;
  expiresAt: string | null;
  revokedAt: string | null;
  firstUsedAt: string | null;
}

export interface TestRecord {
  patternId: string;
  title: string;
  version: number;
  links: ShareLink[];
  notes: ShareNote[];
  notesSince: string | null;
  seen: string[];
  rowHashes: string[];
}

export interface FollowRecord {
  patternId: string;
  link: ShareLink | null;
  version: number;
  base: ShareProgress | null;
}

export interface ShareEntry {
  test?: TestRecord;
  follow?: FollowRecord;
}

export type ShareRecords = Map<string, ShareEntry>;
export type EndedTests = Map<string, ShareNote[]>;

type Rec = Record<string, unknown>;
const isRecord = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);
const textOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const wholeOr = (v: unknown, fallback: number): number => (Number.isSafeInteger(v) && (v as number) >= 0 ? (v as number) : fallback);

function tryRead<T>(read: (v: unknown) => T, v: unknown): T | null {
  try {
    return read(v);
  } catch {
    return null;
  }
}

/** A stored link, or null when it lacks what a link needs; its id must be a UUID to be used in a path later. */
export function readShareLink(v: unknown): ShareLink | null {
  if (!isRecord(v) || !isUuid(v.id) || typeof v.token !== 'string' || typeof v.url !== 'string') return null;
  return {
    id: v.id,
    label: textOrNull(v.label),
    token: v.token,
    url: v.url,
    expiresAt: textOrNull(v.expiresAt),
    revokedAt: textOrNull(v.revokedAt),
    firstUsedAt: textOrNull(v.firstUsedAt),
  };
}

const notesOf = (v: unknown): ShareNote[] =>
  Array.isArray(v) ? v.map((n) => tryRead(readNote, n)).filter((n): n is ShareNote => n !== null) : [];

function readTest(v: unknown): TestRecord | null {
  if (!isRecord(v) || typeof v.patternId !== 'string' || !Array.isArray(v.links)) return null;
  return {
    patternId: v.patternId,
    title: typeof v.title === 'string' ? v.title : '',
    version: wholeOr(v.version, 0),
    links: v.links.map(readShareLink).filter((l): l is ShareLink => l !== null),
    notes: notesOf(v.notes),
    notesSince: textOrNull(v.notesSince),
    seen: Array.isArray(v.seen) ? v.seen.filter((s): s is string => typeof s === 'string') : [],
    rowHashes: Array.isArray(v.rowHashes) ? v.rowHashes.map((h) => (typeof h === 'string' ? h : '')) : [],
  };
}

function readFollow(v: unknown): FollowRecord | null {
  if (!isRecord(v) || typeof v.patternId !== 'string') return null;
  const base = isRecord(v.base) && Array.isArray(v.base.marks) ? tryRead(readProgress, v.base) : null;
  return { patternId: v.patternId, link: readShareLink(v.link), version: wholeOr(v.version, 0), base };
}

/** Keys that are not client pattern ids, values that are not objects and entries with neither record are dropped. */
export function parseShares(raw: unknown): PersonFileParse<ShareRecords> {
  if (!isRecord(raw)) return { ok: false, message: 'not an object' };
  const records: ShareRecords = new Map();
  let dropped = 0;
  for (const key of Object.keys(raw)) {
    const value = raw[key];
    if (!isClientPatternId(key) || !isRecord(value)) {
      dropped++;
      continue;
    }
    const entry: ShareEntry = {};
    const test = readTest(value.test);
    const follow = readFollow(value.follow);
    if (test) entry.test = test;
    if (follow) entry.follow = follow;
    if (test || follow) records.set(key, entry);
    else dropped++;
  }
  return { ok: true, value: records, dropped };
}

export function sharesText(records: ShareRecords): string {
  const out: Record<string, ShareEntry> = {};
  for (const [key, entry] of records) Object.defineProperty(out, key, { value: entry, enumerable: true, writable: true, configurable: true });
  return JSON.stringify(out);
}

export function parseEndedTests(raw: unknown): PersonFileParse<EndedTests> {
  if (!isRecord(raw)) return { ok: false, message: 'not an object' };
  const ended: EndedTests = new Map();
  let dropped = 0;
  for (const key of Object.keys(raw)) {
    if (!isClientPatternId(key) || !Array.isArray(raw[key])) {
      dropped++;
      continue;
    }
    ended.set(key, notesOf(raw[key]));
  }
  return { ok: true, value: ended, dropped };
}

export function endedTestsText(ended: EndedTests): string {
  const out: Record<string, ShareNote[]> = {};
  for (const [key, notes] of ended) Object.defineProperty(out, key, { value: notes, enumerable: true, writable: true, configurable: true });
  return JSON.stringify(out);
}
