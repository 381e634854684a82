// User font ids, the user font index and the fonts a chart carries: reading
// rules for data that comes from disk or from a shared chart, so anything
// malformed is dropped rather than trusted.
import { sha256 } from '@noble/hashes/sha2.js';
import { decodeBase64Url } from '../remote-config/base64url';
import { sanitizeLicence, type FontEmbedding, type LicenceFacts } from './fontFile';
import { jsonList } from '../format/json-text';

export const CARRIED_FONTS_EXTENSION = 'quillora.fontFiles';
export const USER_FONT_INDEX = 'fonts/user/index.json';
// The base64url length of 33,554,432 bytes: nothing longer could be carried.
export const MAX_CARRIED_DATA_CHARS = 44_739_246;
const USER_ID = /^user:[0-9a-f]{32}$/;

export type UserFontFormat = 'truetype' | 'opentype' | 'woff' | 'woff2';

export interface UserFontRecord {
  id: string;
  family: string;
  style: string;
  fileName: string;
  format: UserFontFormat;
  embedding: FontEmbedding;
  bytes: number;
  addedAt: string;
  licence: LicenceFacts;
  shareInCharts?: boolean;
}

export interface CarriedFont {
  id: string;
  family: string;
  bytes: Uint8Array;
  licence: LicenceFacts;
}

function carriedFamily(value: unknown): string {
  return (typeof value === 'string' ? value.trim().slice(0, 120) : '') || 'Font';
}

export function isUserFontId(id: unknown): id is string {
  return typeof id === 'string' && USER_ID.test(id);
}

/** Equal bytes give equal ids on every computer: the first 16 bytes of their SHA-256. */
export function userFontId(bytes: Uint8Array): string {
  const digest = sha256(bytes).subarray(0, 16);
  return 'user:' + Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** The font file path of a user font id; only ever called with a checked id. */
export function userFontPath(id: string): string {
  if (!isUserFontId(id)) throw new Error('not a user font id');
  return `fonts/user/${id.slice('user:'.length)}.font`;
}

/** The index as stored; an unreadable index counts as empty. */
export function readUserFontIndex(text: string | null): UserFontRecord[] {
  const json = jsonList(text);
  const out: UserFontRecord[] = [];
  const seen = new Set<string>();
  for (const raw of json as unknown[]) {
    if (typeof raw !== 'object' || raw === null) continue;
    const r = raw as Record<string, unknown>;
    if (!isUserFontId(r.id) || typeof r.family !== 'string' || seen.has(r.id)) continue;
    seen.add(r.id);
    out.push(cleanRecord(r as Record<string, unknown> & { id: string; family: string }));
  }
  return out;
}

const FORMATS = new Set<string>(['truetype', 'opentype', 'woff', 'woff2']);
const EMBEDDINGS = new Set<string>(['installable', 'editable', 'print', 'restricted']);
const text = (value: unknown, max: number) => (typeof value === 'string' ? value.slice(0, max) : '');

/**
 * A record as the library may trust it: bounded texts, known words, and an
 * embedding that is not a known permission read as the strictest one, so a
 * hand-edited index cannot make a font travel that may not.
 */
function cleanRecord(r: Record<string, unknown> & { id: string; family: string }): UserFontRecord {
  const record: UserFontRecord = {
    id: r.id,
    family: r.family.slice(0, 100),
    style: text(r.style, 60),
    fileName: text(r.fileName, 200),
    format: typeof r.format === 'string' && FORMATS.has(r.format) ? (r.format as UserFontFormat) : 'truetype',
    embedding: typeof r.embedding === 'string' && EMBEDDINGS.has(r.embedding) ? (r.embedding as FontEmbedding) : 'restricted',
    bytes: typeof r.bytes === 'number' && Number.isSafeInteger(r.bytes) && r.bytes >= 0 ? r.bytes : 0,
    addedAt: text(r.addedAt, 40),
    licence: sanitizeLicence(r.licence),
  };
  if (typeof r.shareInCharts === 'boolean') record.shareInCharts = r.shareInCharts;
  return record;
}

type CarriedEntry = Record<string, unknown> & { id: string; data: string };

/**
 * The entries of a carried fonts record that pass the entry rules, each id
 * once; `accept` makes the kept value or refuses the entry, and a refused
 * entry does not stop a later one with the same id.
 */
function eachCarriedEntry<T>(value: unknown, accept: (entry: CarriedEntry) => T | null): T[] {
  if (typeof value !== 'object' || value === null) return [];
  const record = value as { version?: unknown; fonts?: unknown };
  if (record.version !== 1 || !Array.isArray(record.fonts)) return [];
  const out: T[] = [];
  const seen = new Set<string>();
  for (const entry of record.fonts as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const e = entry as Record<string, unknown>;
    if (!isUserFontId(e.id) || seen.has(e.id)) continue;
    if (typeof e.data !== 'string' || e.data.length === 0 || e.data.length > MAX_CARRIED_DATA_CHARS) continue;
    const kept = accept(e as CarriedEntry);
    if (kept === null) continue;
    seen.add(e.id);
    out.push(kept);
  }
  return out;
}

/** The fonts a chart carries; entries that are damaged, repeated or whose bytes are not their id are left out. */
export function readCarriedFonts(value: unknown): CarriedFont[] {
  return eachCarriedEntry(value, (e) => {
    const bytes = decodeBase64Url(e.data);
    if (!bytes || userFontId(bytes) !== e.id) return null;
    return { id: e.id, family: carriedFamily(e.family), bytes, licence: sanitizeLicence(e.licence) };
  });
}

export interface CarriedFontListing {
  id: string;
  family: string;
  licence: LicenceFacts;
}

const BASE64URL = /^[A-Za-z0-9_-]*$/;

/**
 * The fonts a chart carries, for listing: the same entry rules without
 * decoding, so a list redrawn often does not unpack megabytes. Loading one
 * (`carriedFont`) still checks its bytes against its id.
 */
export function listCarriedFonts(value: unknown): CarriedFontListing[] {
  return eachCarriedEntry(value, (e) =>
    e.data.length % 4 === 1 || !BASE64URL.test(e.data) ? null : { id: e.id, family: carriedFamily(e.family), licence: sanitizeLicence(e.licence) },
  );
}

/** One carried font, decoded and checked against its id; nothing when the chart does not carry it whole. */
export function carriedFont(value: unknown, id: string): CarriedFont | null {
  if (!isUserFontId(id) || typeof value !== 'object' || value === null) return null;
  const fonts = (value as { fonts?: unknown }).fonts;
  if (!Array.isArray(fonts)) return null;
  const same = (fonts as unknown[]).filter((e) => typeof e === 'object' && e !== null && (e as { id?: unknown }).id === id);
  if (same.length === 0) return null;
  return readCarriedFonts({ version: (value as { version?: unknown }).version, fonts: same })[0] ?? null;
}
