/**
 * Checks of the sharing service's answers. Anything that fails a check makes
 * the whole answer count as a server fault; nothing unchecked is kept.
 */

export const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
export const isUuid = (v: unknown): v is string => typeof v === 'string' && UUID.test(v);

/** The largest time stamp a mark may carry, in ms (the date range of JavaScript). */
export const MAX_STAMP = 8_640_000_000_000_000;
export const MAX_ROW_INDEX = 19_999;
export const MAX_MARKS = 20_000;

export class AnswerError extends Error {
  override readonly name = 'AnswerError';
}

type Rec = Record<string, unknown>;

const bad = (what: string): never => {
  throw new AnswerError(`answer: ${what}`);
};

export function record(v: unknown, what: string): Rec {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) bad(`${what} is not an object`);
  return v as Rec;
}

const own = (r: Rec, key: string): unknown => (Object.hasOwn(r, key) ? r[key] : undefined);

export const uuid = (r: Rec, key: string): string => {
  const v = own(r, key);
  return isUuid(v) ? v : bad(`${key} is not an id`);
};

export const int = (r: Rec, key: string, min = Number.MIN_SAFE_INTEGER): number => {
  const v = own(r, key);
  return Number.isSafeInteger(v) && (v as number) >= min ? (v as number) : bad(`${key} is not a whole number`);
};

export const text = (r: Rec, key: string, max = 100_000): string => {
  const v = own(r, key);
  return typeof v === 'string' && v.length <= max ? v : bad(`${key} is not a text`);
};

export const time = (r: Rec, key: string): string => text(r, key, 40);
export const timeOrNull = (r: Rec, key: string): string | null => (own(r, key) == null ? null : time(r, key));
export const textOrNull = (r: Rec, key: string, max = 100_000): string | null => (own(r, key) == null ? null : text(r, key, max));
export const intOrNull = (r: Rec, key: string, min?: number): number | null => (own(r, key) == null ? null : int(r, key, min));

function oneOf<T extends string>(r: Rec, key: string, values: readonly T[]): T {
  const v = own(r, key);
  return values.includes(v as T) ? (v as T) : bad(`${key} is not one of ${values.join(', ')}`);
}

function list(r: Rec, key: string, max: number): unknown[] {
  const v = own(r, key);
  if (!Array.isArray(v) || v.length > max) bad(`${key} is not a list`);
  return v as unknown[];
}

export type SharePurpose = 'test' | 'follow';

export interface PatternAnswer {
  id: string;
  purpose: SharePurpose;
  clientPatternId: string;
  title: string;
  version: number;
  status: 'active' | 'suspended' | 'ended';
  openNotes: number;
  updatedAt: string;
}

export function readPattern(v: unknown): PatternAnswer {
  const r = record(v, 'pattern');
  return {
    id: uuid(r, 'id'),
    purpose: oneOf(r, 'purpose', ['test', 'follow'] as const),
    clientPatternId: text(r, 'clientPatternId', 64),
    title: text(r, 'title', 400),
    version: int(r, 'version', 0),
    status: oneOf(r, 'status', ['active', 'suspended', 'ended'] as const),
    openNotes: int(r, 'openNotes', 0),
    updatedAt: time(r, 'updatedAt'),
  };
}

export interface LinkAnswer {
  id: string;
  purpose: SharePurpose;
  label: string | null;
  expiresAt: string | null;
  revokedAt: string | null;
  firstUsedAt: string | null;
  lastUsedAt: string | null;
  createdAt: string;
}

export function readLink(v: unknown): LinkAnswer {
  const r = record(v, 'link');
  return {
    id: uuid(r, 'id'),
    purpose: oneOf(r, 'purpose', ['test', 'follow'] as const),
    label: textOrNull(r, 'label', 60),
    expiresAt: timeOrNull(r, 'expiresAt'),
    revokedAt: timeOrNull(r, 'revokedAt'),
    firstUsedAt: timeOrNull(r, 'firstUsedAt'),
    lastUsedAt: timeOrNull(r, 'lastUsedAt'),
    createdAt: time(r, 'createdAt'),
  };
}

/** A link's token: a five-character prefix naming its kind and version, then 43 URL-safe Base64 characters. */
export const TOKEN = /^[A-Za-z0-9_-]{5}[A-Za-z0-9_-]{43}$/;

export function readUrl(r: Rec, key: string): string {
  const v = text(r, key, 2000);
  let url: URL;
  try {
    url = new URL(v);
  } catch {
    return bad(`${key} is not a link`);
  }
  return url.protocol === 'https:' || url.protocol === 'http:' ? v : bad(`${key} is not a web link`);
}

export const NOTE_KINDS = ['stitch_count', 'color', 'unclear', 'typo', 'other'] as const;
export type NoteKind = (typeof NOTE_KINDS)[number];

export interface NoteReply {
  body: string;
  at: string;
}

export interface ShareNote {
  id: string;
  linkId: string | null;
  linkLabel: string | null;
  version: number | null;
  rowIndex: number | null;
  rowN: number | null;
  rowHash: string | null;
  cell: [number, number] | null;
  kind: NoteKind | null;
  body: string;
  testerName: string | null;
  status: 'open' | 'resolved';
  replies: NoteReply[];
  createdAt: string;
  updatedAt: string;
}

export function readNote(v: unknown): ShareNote {
  const r = record(v, 'note');
  const linkId = own(r, 'linkId') == null ? null : uuid(r, 'linkId');
  const rowHash = textOrNull(r, 'rowHash', 8);
  if (rowHash !== null && !/^[0-9a-f]{8}$/.test(rowHash)) bad('rowHash is not a row hash');
  let cell: [number, number] | null = null;
  if (own(r, 'cell') != null) {
    const c = list(r, 'cell', 2);
    if (c.length !== 2 || !c.every((x) => Number.isSafeInteger(x) && (x as number) >= 0)) bad('cell is not a square');
    cell = [c[0] as number, c[1] as number];
  }
  const kind = own(r, 'kind') == null ? null : oneOf(r, 'kind', NOTE_KINDS);
  const replies = list(r, 'replies', 1000).map((raw) => {
    const reply = record(raw, 'reply');
    return { body: text(reply, 'body', 4000), at: time(reply, 'at') };
  });
  return {
    id: uuid(r, 'id'),
    linkId,
    linkLabel: textOrNull(r, 'linkLabel', 60),
    version: intOrNull(r, 'version', 0),
    rowIndex: intOrNull(r, 'rowIndex', 0),
    rowN: intOrNull(r, 'rowN'),
    rowHash,
    cell,
    kind,
    body: text(r, 'body', 4000),
    testerName: textOrNull(r, 'testerName', 200),
    status: oneOf(r, 'status', ['open', 'resolved'] as const),
    replies,
    createdAt: time(r, 'createdAt'),
    updatedAt: time(r, 'updatedAt'),
  };
}

export type Mark = [number, number];

export interface CurrentRow {
  index: number | null;
  at: number;
}

export interface ShareProgress {
  unit: 'rows' | 'diagonals';
  total: number;
  marks: Mark[];
  current: CurrentRow | null;
  currentAt: number;
  rev: number;
}

export const isMark = (m: unknown): m is Mark =>
  Array.isArray(m) &&
  m.length === 2 &&
  Number.isSafeInteger(m[0]) &&
  m[0] >= 0 &&
  m[0] <= MAX_ROW_INDEX &&
  Number.isSafeInteger(m[1]) &&
  m[1] !== 0 &&
  Math.abs(m[1]) <= MAX_STAMP;

export const isCurrentRow = (c: unknown): c is CurrentRow => {
  if (typeof c !== 'object' || c === null || Array.isArray(c)) return false;
  const { index, at } = c as Rec;
  const indexOk = index === null || (Number.isSafeInteger(index) && (index as number) >= 0 && (index as number) <= MAX_ROW_INDEX);
  return indexOk && Number.isSafeInteger(at) && (at as number) >= 1 && (at as number) <= MAX_STAMP;
};

export function readProgress(v: unknown): ShareProgress {
  const r = record(v, 'progress');
  const marks = list(r, 'marks', MAX_MARKS);
  if (!marks.every(isMark)) bad('marks are not marks');
  const current = own(r, 'current') == null ? null : own(r, 'current');
  if (current !== null && !isCurrentRow(current)) bad('current is not a row');
  return {
    unit: oneOf(r, 'unit', ['rows', 'diagonals'] as const),
    total: int(r, 'total', 0),
    marks: (marks as Mark[]).map((m) => [m[0], m[1]]),
    current: current === null ? null : { index: (current as CurrentRow).index, at: (current as CurrentRow).at },
    currentAt: int(r, 'currentAt', 0),
    rev: int(r, 'rev', 0),
  };
}

export function readList<T>(r: Rec, key: string, read: (v: unknown) => T, max = 100_000): T[] {
  return list(r, key, max).map(read);
}
