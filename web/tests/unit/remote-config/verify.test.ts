import * as ed from '@noble/ed25519';
import { sha512 } from '@noble/hashes/sha2.js';
import { describe, expect, it } from 'vitest';
import { decodeBase64Url, encodeBase64Url } from '../../../src/remote-config/base64url';
import { verifyConfigDocument } from '../../../src/remote-config/document';
import { MAX_DOCUMENT_CHARS } from '../../../src/remote-config/verify';
import { keyMap, payload, segment, signDocument, signSegments, testKey } from './signing';

const key = testKey(7);
const other = testKey(9);
const keys = keyMap(key);
const good = signDocument(payload(3), key);
const [goodHeader, goodPayload, goodSignature] = good.split('.');

// ℓ, the order of the prime-order subgroup.
const L = 2n ** 252n + 27742317777372353535851937790883648493n;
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
function zip215OnlySignature(signingInput: string): string {
  const p = 2n ** 255n - 19n;
  const r = bigIntToLeBytes(p + 1n);
  const { scalar, pointBytes } = ed.utils.getExtendedPublicKey(key.secretKey);
  const message = new TextEncoder().encode(signingInput);
  const k = leBytesToBigInt(sha512(new Uint8Array([...r, ...pointBytes, ...message]))) % L;
  const s = (k * scalar) % L;
  return encodeBase64Url(new Uint8Array([...r, ...bigIntToLeBytes(s)]));
}

describe('verifying a configuration document', () => {
  it('accepts a well-formed document signed by a known key', () => {
    const verdict = verifyConfigDocument(good, keys);
    expect(verdict).toMatchObject({ ok: true, kid: key.kid, payload: { serial: 3 } });
  });

  const lastChar = goodSignature.at(-1)!;
  // 64 bytes leave 4 spare bits in the last character; "B" sets the lowest of them.
  const leftoverBits = goodSignature.slice(0, -1) + (lastChar === 'B' ? 'C' : 'B');
  const zipInput = `${goodHeader}.${goodPayload}`;
  const sixtyThree = encodeBase64Url(decodeBase64Url(goodSignature)!.slice(0, 63));

  const cases: [string, unknown, string][] = [
    ['an empty text', '', 'malformed'],
    ['a text that is not a string', 42, 'malformed'],
    ['a text over the size limit', good + '.'.repeat(MAX_DOCUMENT_CHARS), 'malformed'],
    ['a fourth segment', `${good}.${goodSignature}`, 'malformed'],
    ['two segments', `${goodHeader}.${goodPayload}`, 'malformed'],
    ['an empty segment', `${goodHeader}..${goodSignature}`, 'malformed'],
    ['"=" padding', `${goodHeader}.${goodPayload}.${goodSignature}==`, 'malformed'],
    ['standard base64 characters', `${goodHeader}.${goodPayload}.${goodSignature.slice(0, -1)}+`, 'malformed'],
    ['a non-zero leftover bit', `${goodHeader}.${goodPayload}.${leftoverBits}`, 'malformed'],
    ['a 63-byte signature', `${goodHeader}.${goodPayload}.${sixtyThree}`, 'malformed'],
    ['an unknown kid', signDocument(payload(3), other), 'unknown_kid'],
    ['a kid inherited from Object', signDocument(payload(3), key, { kid: 'toString' }), 'unknown_kid'],
    ['a wrong typ', signDocument(payload(3), key, { typ: 'JWT' }), 'malformed'],
    ['a wrong alg', signDocument(payload(3), key, { alg: 'ES256' }), 'malformed'],
    ['a kid longer than 16 characters', signDocument(payload(3), key, { kid: 'A'.repeat(17) }), 'malformed'],
    ['a header that is a JSON list', signSegments(segment(['EdDSA']), goodPayload, key), 'malformed'],
    ['a header with invalid UTF-8', signSegments(encodeBase64Url(new Uint8Array([0x7b, 0xff, 0x7d])), goodPayload, key), 'malformed'],
    ['a payload that is not JSON', signSegments(goodHeader, encodeBase64Url(new TextEncoder().encode('{serial')), key), 'malformed'],
    ['a signed payload the schema refuses', signDocument({ ...payload(3), v: 2 }, key), 'malformed'],
    ['a signature over another payload', `${goodHeader}.${segment(payload(4))}.${goodSignature}`, 'bad_signature'],
    ['a signature by another key under this kid', signDocument(payload(3), { ...other, kid: key.kid }), 'bad_signature'],
    ['a ZIP-215-only signature', `${zipInput}.${zip215OnlySignature(zipInput)}`, 'bad_signature'],
  ];

  it.each(cases)('refuses %s', (_name, text, reason) => {
    const verdict = verifyConfigDocument(text, keys);
    expect(verdict.ok).toBe(false);
    expect(verdict.ok === false && verdict.reason).toBe(reason);
  });

  it('uses a ZIP-215 fixture that the relaxed rules really accept', () => {
    const signature = decodeBase64Url(zip215OnlySignature(zipInput))!;
    const message = new TextEncoder().encode(zipInput);
    expect(ed.verify(signature, message, key.publicKey, { zip215: true })).toBe(true);
    expect(ed.verify(signature, message, key.publicKey, { zip215: false })).toBe(false);
  });

  it('refuses a small-order public key, which the relaxed rules let sign anything', () => {
    // The identity point as a public key: with R = identity and S = 0 every message "verifies" under ZIP-215.
    const identity = new Uint8Array(32);
    identity[0] = 1;
    const weak = { secretKey: new Uint8Array(32), publicKey: identity, kid: 'weak' };
    const weakKeys = Object.freeze(Object.assign(Object.create(null), { weak: identity }));
    const input = `${segment({ alg: 'EdDSA', kid: 'weak', typ: 'config+v1' })}.${segment(payload(1))}`;
    const signature = new Uint8Array(64);
    signature.set(identity, 0);
    expect(ed.verify(signature, new TextEncoder().encode(input), weak.publicKey, { zip215: true })).toBe(true);
    const verdict = verifyConfigDocument(`${input}.${encodeBase64Url(signature)}`, weakKeys);
    expect(verdict).toMatchObject({ ok: false, reason: 'bad_signature' });
  });
});

describe('strict base64url', () => {
  it.each([
    ['', []],
    ['AA', [0]],
    ['AAE', [0, 1]],
    ['_-8', [0xff, 0xef]],
  ])('decodes %j', (text, bytes) => {
    expect([...decodeBase64Url(text)!]).toEqual(bytes);
    expect(encodeBase64Url(new Uint8Array(bytes))).toBe(text);
  });

  it.each(['A', 'AAAAA', 'AB', 'AAF', 'AA==', 'A+B/', 'AÀ'])('refuses %j', (text) => {
    expect(decodeBase64Url(text)).toBeNull();
  });
});
