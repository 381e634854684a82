// User font ids, the user font index and the fonts a chart carries: reading
// rules for data that comes from disk or from a shared chart, so anything
// malformed is dropped rather than trusted.
import { sha256 } from '@noble/hashes/sha2.js';
import { decodeBase64Url } from '../remote-config/base64url';
import { sanitizeLicence, type FontEmbedding, type LicenceFacts } from './fontFile';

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
  if (text === null) return [];
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(json)) return [];
  return json.filter(
    (r): r is UserFontRecord => typeof r === 'object' && r !== null && isUserFontId((r as UserFontRecord).id) && typeof (r as UserFontRecord).family === 'string',
  );
}

/** The fonts a chart carries; entries that are damaged, repeated or whose bytes are not their id are left out. */
export function readCarriedFonts(value: unknown): CarriedFont[] {
  if (typeof value !== 'object' || value === null) return [];
  const record = value as { version?: unknown; fonts?: unknown };
  if (record.version !== 1 || !Array.isArray(record.fonts)) return [];
  const out: CarriedFont[] = [];
  const seen = new Set<string>();
  for (const entry of record.fonts as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const e = entry as Record<string, unknown>;
    if (!isUserFontId(e.id) || seen.has(e.id)) continue;
    if (typeof e.data !== 'string' || e.data.length === 0 || e.data.length > MAX_CARRIED_DATA_CHARS) continue;
    const bytes = decodeBase64Url(e.data);
    if (!bytes || userFontId(bytes) !== e.id) continue;
    seen.add(e.id);
    const family = typeof e.family === 'string' ? e.family.trim().slice(0, 120) : '';
    out.push({ id: e.id, family: family || 'Font', bytes, licence: sanitizeLicence(e.licence) });
  }
  return out;
}
