// Verification of compact signed documents (JWS, RFC 7515) signed with
// Ed25519. One implementation serves the web view and node: @noble/ed25519 in
// its strict RFC 8032 mode with @noble/hashes for SHA-512, so no answer depends
// on the engine's own crypto.

import * as ed from '@noble/ed25519';
import { sha512 } from '@noble/hashes/sha2.js';
import { decodeBase64Url, isBase64UrlText } from './base64url';
import { MAX_DOCUMENT_CHARS } from './document-limits';
import { mismatchedKeyId } from './key-ids';
import type { PublicKeyMap } from './keys';

ed.hashes.sha512 ??= sha512;

export { MAX_DOCUMENT_CHARS };

export type RejectReason = 'malformed' | 'unknown_kid' | 'bad_signature';

export type SignedPayload = { ok: true; kid: string; payload: unknown };
export type Rejection = { ok: false; reason: RejectReason; detail: string };

const KID = /^[A-Za-z0-9_-]{1,16}$/;
const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

function reject(reason: RejectReason, detail: string): Rejection {
  return { ok: false, reason, detail };
}

/** Base64url, then UTF-8 (invalid sequences refused), then JSON; undefined on any failure. */
function decodeJsonSegment(segment: string): unknown {
  const bytes = decodeBase64Url(segment);
  if (bytes === null) return undefined;
  try {
    return JSON.parse(utf8.decode(bytes));
  } catch {
    return undefined;
  }
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Checks the form, header, key and signature of a compact document and decodes
 * its payload as JSON. The payload's own contents are the caller's to check.
 */
export function verifySignedDocument(
  text: unknown,
  keys: PublicKeyMap,
  typ: string,
  maxChars: number = MAX_DOCUMENT_CHARS,
): SignedPayload | Rejection {
  if (typeof text !== 'string' || text.length === 0 || text.length > maxChars) {
    return reject('malformed', 'empty or too long');
  }
  const segments = text.split('.');
  if (segments.length !== 3 || segments.some((s) => s === '' || !isBase64UrlText(s))) {
    return reject('malformed', 'not three base64url segments');
  }
  const [headerSegment, payloadSegment, signatureSegment] = segments;

  const header = decodeJsonSegment(headerSegment);
  if (!isPlainObject(header)) return reject('malformed', 'header is not a JSON object');
  if (header.alg !== 'EdDSA') return reject('malformed', 'alg must be EdDSA');
  if (header.typ !== typ) return reject('malformed', `typ must be ${typ}`);
  const kid = header.kid;
  if (typeof kid !== 'string' || !KID.test(kid)) return reject('malformed', 'kid is not a key id');

  if (!Object.hasOwn(keys, kid)) return reject('unknown_kid', `no key ${kid}`);
  // A map with a key that is not its id's is no keys at all, whichever key the document names.
  const mismatched = mismatchedKeyId(keys);
  if (mismatched !== null) return reject('unknown_kid', `key ${mismatched} does not match its kid`);
  const key = keys[kid];

  const signature = decodeBase64Url(signatureSegment);
  if (signature === null || signature.length !== 64) return reject('malformed', 'signature is not 64 bytes');

  let valid = false;
  try {
    const message = new TextEncoder().encode(`${headerSegment}.${payloadSegment}`);
    valid = key instanceof Uint8Array && key.length === 32 && ed.verify(signature, message, key, { zip215: false });
  } catch {
    valid = false;
  }
  if (!valid) return reject('bad_signature', 'signature does not verify');

  const payload = decodeJsonSegment(payloadSegment);
  if (payload === undefined) return reject('malformed', 'payload is not JSON');
  return { ok: true, kid, payload };
}
