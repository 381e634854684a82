// The verification table: documents that must be accepted or refused with a
// given reason. The unit tests run it under node; the WebKit check runs the
// very same table inside the web view's engine.

import * as ed from '@noble/ed25519';
import { sha512 } from '@noble/hashes/sha2.js';
import { decodeBase64Url, encodeBase64Url } from '../../../src/remote-config/base64url';
import { verifyConfigDocument } from '../../../src/remote-config/document';
import { keyIdOf } from '../../../src/remote-config/key-ids';
import type { PublicKeyMap } from '../../../src/remote-config/keys';
import { MAX_DOCUMENT_CHARS, type RejectReason } from '../../../src/remote-config/verify';
import { keyMap, payload, segment, signDocument, signSegments, testKey, type TestKey } from './signing';

export type VerificationCase = { name: string; text: unknown; keys: PublicKeyMap; expected: 'ok' | RejectReason };

// ℓ, the order of the prime-order subgroup, and p, the field prime.
const L = 2n ** 252n + 27742317777372353535851937790883648493n;
const P = 2n ** 255n - 19n;
const leBytesToBigInt = (b: Uint8Array) => b.reduceRight((n, byte) => (n << 8n) | BigInt(byte), 0n);
function bigIntToLeBytes(n: bigint): Uint8Array {
  const out = new Uint8Array(32);
  for (let i = 0; i < 32; i++, n >>= 8n) out[i] = Number(n & 0xffn);
  return out;
}

/**
 * A signature whose R is the identity point written non-canonically (y = p + 1).
 * ZIP-215 decoding accepts such an R and the equation holds with S = k·a, so
 * it verifies there; strict RFC 8032 refuses the encoding.
 */
export function zip215OnlySignature(signingInput: string, key: TestKey): Uint8Array {
  const r = bigIntToLeBytes(P + 1n);
  const { scalar, pointBytes } = ed.utils.getExtendedPublicKey(key.secretKey);
  const message = new TextEncoder().encode(signingInput);
  const k = leBytesToBigInt(sha512(new Uint8Array([...r, ...pointBytes, ...message]))) % L;
  return new Uint8Array([...r, ...bigIntToLeBytes((k * scalar) % L)]);
}

/** The identity point as a public key: with R = identity and S = 0 it "signs" anything under ZIP-215. */
export function smallOrderCase(): { keys: PublicKeyMap; text: string; publicKey: Uint8Array; signature: Uint8Array; input: string } {
  const publicKey = new Uint8Array(32);
  publicKey[0] = 1;
  const kid = keyIdOf(publicKey);
  const keys: PublicKeyMap = Object.freeze(Object.assign(Object.create(null), { [kid]: publicKey }));
  const input = `${segment({ alg: 'EdDSA', kid, typ: 'config+v1' })}.${segment(payload(1))}`;
  const signature = new Uint8Array(64);
  signature.set(publicKey, 0);
  return { keys, text: `${input}.${encodeBase64Url(signature)}`, publicKey, signature, input };
}

export function verificationCases(): VerificationCase[] {
  const key = testKey(7);
  const other = testKey(9);
  const keys = keyMap(key);
  const good = signDocument(payload(3), key);
  const [header, body, signature] = good.split('.');
  const input = `${header}.${body}`;
  // 64 bytes leave 4 spare bits in the last character; "B" sets the lowest of them.
  const leftoverBits = signature.slice(0, -1) + (signature.at(-1) === 'B' ? 'C' : 'B');
  const sixtyThree = encodeBase64Url(decodeBase64Url(signature)!.slice(0, 63));
  const badUtf8 = encodeBase64Url(new Uint8Array([0x7b, 0xff, 0x7d]));

  const table: [string, unknown, 'ok' | RejectReason][] = [
    ['a well-formed document signed by a known key', good, 'ok'],
    ['an empty text', '', 'malformed'],
    ['a text that is not a string', 42, 'malformed'],
    ['a text over the size limit', good + '.'.repeat(MAX_DOCUMENT_CHARS), 'malformed'],
    ['a fourth segment', `${good}.${signature}`, 'malformed'],
    ['two segments', input, 'malformed'],
    ['an empty segment', `${header}..${signature}`, 'malformed'],
    ['"=" padding', `${good}==`, 'malformed'],
    ['standard base64 characters', `${input}.${signature.slice(0, -1)}+`, 'malformed'],
    ['a non-zero leftover bit', `${input}.${leftoverBits}`, 'malformed'],
    ['a 63-byte signature', `${input}.${sixtyThree}`, 'malformed'],
    ['an unknown kid', signDocument(payload(3), other), 'unknown_kid'],
    ['a kid inherited from Object', signDocument(payload(3), key, { kid: 'toString' }), 'unknown_kid'],
    ['a wrong typ', signDocument(payload(3), key, { typ: 'JWT' }), 'malformed'],
    ['a wrong alg', signDocument(payload(3), key, { alg: 'ES256' }), 'malformed'],
    ['a kid longer than 16 characters', signDocument(payload(3), key, { kid: 'A'.repeat(17) }), 'malformed'],
    ['a header that is a JSON list', signSegments(segment(['EdDSA']), body, key), 'malformed'],
    ['a header with invalid UTF-8', signSegments(badUtf8, body, key), 'malformed'],
    ['a payload that is not JSON', signSegments(header, encodeBase64Url(new TextEncoder().encode('{serial')), key), 'malformed'],
    ['a signed payload the schema refuses', signDocument({ ...payload(3), v: 2 }, key), 'malformed'],
    ['a signature over another payload', `${header}.${segment(payload(4))}.${signature}`, 'bad_signature'],
    ['a signature by another key under this kid', signDocument(payload(3), { ...other, kid: key.kid }), 'bad_signature'],
    ['a ZIP-215-only signature', `${input}.${encodeBase64Url(zip215OnlySignature(input, key))}`, 'bad_signature'],
  ];
  const cases = table.map(([name, text, expected]) => ({ name, text, keys, expected }));
  const weak = smallOrderCase();
  cases.push({ name: 'a small-order public key', text: weak.text, keys: weak.keys, expected: 'bad_signature' });
  return cases;
}

/**
 * The cases as plain JSON for the end-to-end check in the real window: keys as
 * base64url texts; the one case longer than a few kilobytes (the size limit)
 * is left out.
 */
export function portableCases(): { name: string; text: unknown; keys: Record<string, string>; expected: string }[] {
  return verificationCases()
    .filter((c) => typeof c.text !== 'string' || c.text.length <= 8192)
    .map(({ name, text, keys, expected }) => ({
      name,
      text,
      keys: Object.fromEntries(Object.entries(keys).map(([kid, key]) => [kid, encodeBase64Url(key)])),
      expected,
    }));
}

/** A case's verdict: "ok" or the reason it was refused. */
export async function verdictOf({ text, keys }: VerificationCase): Promise<string> {
  const verdict = await verifyConfigDocument(text, keys);
  return verdict.ok ? 'ok' : verdict.reason;
}
