// Reading one signed store document through the web API relay: the answer's
// size is capped before it is parsed, the envelope and the signature are
// checked against the build's store keys by the document's type, and the
// payload must pass its document's rules.
import { SchemaError, type Check } from '../remote-config/checks';
import type { PublicKeyMap } from '../remote-config/keys';
import { checkSignedDocument } from '../remote-config/signature-check';
import { ApiOfflineError } from '../services/errors';
import type { ApiService } from '../services/api';
import { isPlainObject, ownField } from './fields';

/** The longest answer body read at all: the largest document and room for its envelope. */
export const MAX_STORE_BODY_CHARS = 4_194_404;
/** The longest signed document text. */
export const MAX_STORE_DOCUMENT_CHARS = 4_194_304;

export type StoreReadReason = 'offline' | 'invalid' | 'unavailable' | 'legacy';
export type StoreRead<T> = { ok: true; value: T } | { ok: false; reason: StoreReadReason };

export type StoreApi = Pick<ApiService, 'request'>;

export interface StoreDocumentRequest<T> {
  method: 'GET' | 'POST';
  path: string;
  body?: string;
  typ: string;
  check: Check<T>;
  /** Whether a missing service answers "legacy" (the catalogue alone). */
  legacyWhenMissing?: boolean;
}

function bodyCode(body: string): unknown {
  try {
    const parsed: unknown = JSON.parse(body);
    if (!isPlainObject(parsed)) return undefined;
    const code = ownField(parsed, 'code');
    if (code !== undefined) return code;
    const error = ownField(parsed, 'error');
    return isPlainObject(error) ? ownField(error, 'code') : error;
  } catch {
    return undefined;
  }
}

/** The signed document text of an envelope body, or null when the body is not one. */
export function envelopeDocument(body: string): string | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return null;
  }
  if (!isPlainObject(parsed)) return null;
  const document = ownField(parsed, 'document');
  return typeof document === 'string' && document.length >= 1 && document.length <= MAX_STORE_DOCUMENT_CHARS
    ? document
    : null;
}

/** Verifies a signed store document of one type and checks its payload; null when refused. */
export async function verifyStoreDocument<T>(document: string, keys: PublicKeyMap, typ: string, check: Check<T>): Promise<T | null> {
  const verified = await checkSignedDocument(document, keys, typ, MAX_STORE_DOCUMENT_CHARS);
  if (!verified.ok) return null;
  try {
    return check(verified.payload, '$');
  } catch (error) {
    if (error instanceof SchemaError) return null;
    throw error;
  }
}

export async function readStoreDocument<T>(
  api: StoreApi,
  keys: PublicKeyMap,
  request: StoreDocumentRequest<T>,
): Promise<StoreRead<T>> {
  let answer;
  try {
    answer = await api.request({ method: request.method, path: request.path, body: request.body ?? null });
  } catch (error) {
    return { ok: false, reason: error instanceof ApiOfflineError ? 'offline' : 'invalid' };
  }
  if (typeof answer.body !== 'string' || answer.body.length > MAX_STORE_BODY_CHARS) return { ok: false, reason: 'invalid' };
  if (answer.status !== 200) {
    const missing =
      answer.status === 404 || (answer.status === 503 && bodyCode(answer.body) === 'temporarily_unavailable');
    return { ok: false, reason: request.legacyWhenMissing && missing ? 'legacy' : 'unavailable' };
  }
  const document = envelopeDocument(answer.body);
  if (document === null) return { ok: false, reason: 'invalid' };
  try {
    const value = await verifyStoreDocument(document, keys, request.typ, request.check);
    return value === null ? { ok: false, reason: 'invalid' } : { ok: true, value };
  } catch {
    return { ok: false, reason: 'invalid' };
  }
}
