// The signed web font catalogue ("fonts+v1"): the shared strict verifier
// checks form, key and signature; the payload rules here decide what a family
// may list; the choice keeps a cached document over an older fetched one.
import { sha1 } from '@noble/hashes/legacy.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import { parseIsoTime } from '../remote-config/iso-time';
import type { PublicKeyMap } from '../remote-config/keys';
import { verifySignedDocument, type RejectReason } from '../remote-config/verify';
import {
  isCatalogueFileName,
  isFamilyId,
  isPlainObject,
  isShownText,
  MAX_FONT_FILE_BYTES,
  type FamilyAxis,
  type FamilyFile,
  type FamilyRecord,
  type FamilyStyle,
} from './catalogueTypes';

export const CATALOGUE_TYP = 'fonts+v1';
export const MAX_CATALOGUE_CHARS = 8_388_608;
const MAX_FAMILIES = 10_000;

export interface CataloguePayload {
  v: 1;
  serial: number;
  issuedAt: string;
  source: { repo: 'google/fonts'; commit: string };
  blocked: string[];
  families: FamilyRecord[];
}

export type CatalogueVerdict =
  | { ok: true; text: string; payload: CataloguePayload }
  | { ok: false; reason: RejectReason; detail: string };

const HEX40 = /^[0-9a-f]{40}$/;
const CATEGORY = /^[A-Z_]{1,32}$/;
const SUBSET = /^[a-z0-9-]{1,40}$/;
const AXIS_TAG = /^[A-Za-z]{4}$/;

class PayloadError extends Error {}

function check(condition: unknown, what: string): asserts condition {
  if (!condition) throw new PayloadError(what);
}

function list(value: unknown, min: number, max: number, what: string): unknown[] {
  check(Array.isArray(value) && value.length >= min && value.length <= max, what);
  return value as unknown[];
}

const isWhole = (value: unknown, min: number, max: number): value is number =>
  typeof value === 'number' && Number.isInteger(value) && value >= min && value <= max;

function readFamily(value: unknown, at: number): FamilyRecord {
  const where = `families[${at}]`;
  check(isPlainObject(value), `${where} is not an object`);
  const { id, name, designer, license, licenseFile } = value;
  check(isFamilyId(id), `${where}.id`);
  check(isShownText(name, 1, 100), `${where}.name`);
  check(isShownText(designer, 0, 300), `${where}.designer`);
  check(license === 'OFL-1.1' || license === 'Apache-2.0', `${where}.license`);
  const categories = list(value.categories, 0, 8, `${where}.categories`);
  check(categories.every((c) => typeof c === 'string' && CATEGORY.test(c)), `${where}.categories`);
  const subsets = list(value.subsets, 0, 200, `${where}.subsets`);
  check(subsets.every((s) => typeof s === 'string' && SUBSET.test(s)), `${where}.subsets`);
  const axes: FamilyAxis[] = list(value.axes, 0, 32, `${where}.axes`).map((axis) => {
    check(isPlainObject(axis) && typeof axis.tag === 'string' && AXIS_TAG.test(axis.tag), `${where}.axes`);
    check(typeof axis.min === 'number' && Number.isFinite(axis.min), `${where}.axes`);
    check(typeof axis.max === 'number' && Number.isFinite(axis.max), `${where}.axes`);
    return { tag: axis.tag, min: axis.min, max: axis.max };
  });
  const files: FamilyFile[] = list(value.files, 2, 128, `${where}.files`).map((file) => {
    check(isPlainObject(file) && isCatalogueFileName(file.name), `${where}.files name`);
    check(typeof file.gitBlobSha1 === 'string' && HEX40.test(file.gitBlobSha1), `${where}.files gitBlobSha1`);
    check(isWhole(file.bytes, 1, MAX_FONT_FILE_BYTES), `${where}.files bytes`);
    return { name: file.name, gitBlobSha1: file.gitBlobSha1, bytes: file.bytes };
  });
  const names = new Set(files.map((f) => f.name));
  check(names.size === files.length, `${where}.files repeat a name`);
  const styles: FamilyStyle[] = list(value.styles, 1, 128, `${where}.styles`).map((style) => {
    check(isPlainObject(style) && (style.style === 'normal' || style.style === 'italic'), `${where}.styles style`);
    check(isWhole(style.weight, 1, 1000), `${where}.styles weight`);
    check(typeof style.file === 'string' && /\.(ttf|otf)$/.test(style.file) && names.has(style.file), `${where}.styles file`);
    return { style: style.style, weight: style.weight, file: style.file };
  });
  check(isCatalogueFileName(licenseFile) && names.has(licenseFile), `${where}.licenseFile`);
  return {
    id,
    name,
    designer,
    license,
    categories: categories as string[],
    subsets: subsets as string[],
    axes,
    styles,
    files,
    licenseFile,
  };
}

/** The payload as the catalogue uses it; throws with the first rule it breaks. */
export function readCataloguePayload(value: unknown): CataloguePayload {
  check(isPlainObject(value), 'payload is not an object');
  check(value.v === 1, 'v');
  check(isWhole(value.serial, 1, Number.MAX_SAFE_INTEGER), 'serial');
  check(typeof value.issuedAt === 'string' && parseIsoTime(value.issuedAt) !== null, 'issuedAt');
  const source = value.source;
  check(isPlainObject(source) && source.repo === 'google/fonts' && typeof source.commit === 'string' && HEX40.test(source.commit), 'source');
  const blocked = list(value.blocked, 0, MAX_FAMILIES, 'blocked');
  check(blocked.every(isFamilyId), 'blocked');
  const families = list(value.families, 0, MAX_FAMILIES, 'families').map(readFamily);
  const ids = new Set<string>();
  for (const family of families) {
    check(!ids.has(family.id), `family ${family.id} is listed twice`);
    ids.add(family.id);
  }
  check(!(blocked as string[]).some((id) => ids.has(id)), 'a blocked family is also listed');
  return {
    v: 1,
    serial: value.serial,
    issuedAt: value.issuedAt,
    source: { repo: 'google/fonts', commit: source.commit as string },
    blocked: blocked as string[],
    families,
  };
}

export function verifyCatalogueDocument(text: unknown, keys: PublicKeyMap): CatalogueVerdict {
  const signed = verifySignedDocument(text, keys, CATALOGUE_TYP, MAX_CATALOGUE_CHARS);
  if (!signed.ok) return signed;
  try {
    return { ok: true, text: text as string, payload: readCataloguePayload(signed.payload) };
  } catch (error) {
    if (!(error instanceof PayloadError)) throw error;
    return { ok: false, reason: 'malformed', detail: error.message };
  }
}

/** The document text of the service's wrapper {"catalogue": text}, or null when the wrapper is bad. */
export function readCatalogueWrapper(body: Uint8Array): string | null {
  try {
    const json: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(body));
    if (!isPlainObject(json)) return null;
    const text = json.catalogue;
    return typeof text === 'string' && text.length >= 1 && text.length <= MAX_CATALOGUE_CHARS ? text : null;
  } catch {
    return null;
  }
}

export type CatalogueChoice = {
  use: CatalogueVerdict & { ok: true } | null;
  /** The fetched document won and differs from the cached text. */
  write: boolean;
  rejected: RejectReason | 'stale' | null;
};

/** A verified fetched document wins unless a verified cached one has a higher serial. */
export function chooseCatalogue(cached: CatalogueVerdict | null, fetched: CatalogueVerdict | null): CatalogueChoice {
  const cachedValid = cached?.ok ? cached : null;
  let rejected: CatalogueChoice['rejected'] = null;
  if (fetched) {
    if (!fetched.ok) rejected = fetched.reason;
    else if (cachedValid && cachedValid.payload.serial > fetched.payload.serial) rejected = 'stale';
    else return { use: fetched, write: fetched.text !== cachedValid?.text, rejected: null };
  }
  return { use: cachedValid, write: false, rejected };
}

/** SHA-1 of "blob <length>\0" and the bytes, as git names a file's contents. */
export function gitBlobSha1(bytes: Uint8Array): string {
  const head = new TextEncoder().encode(`blob ${bytes.byteLength}\0`);
  const hash = sha1.create();
  hash.update(head);
  hash.update(bytes);
  return bytesToHex(hash.digest());
}
