import * as ed from '@noble/ed25519';
import { describe, expect, it } from 'vitest';
import { decodeBase64Url, encodeBase64Url } from '../../../src/remote-config/base64url';
import { verifyConfigDocument } from '../../../src/remote-config/document';
import { keyMap, payload, signDocument, testKey } from './signing';
import { smallOrderCase, verdictOf, verificationCases, zip215OnlySignature } from './verification-vectors';

describe('verifying a configuration document', () => {
  it.each(verificationCases().map((c) => [c.name, c.expected, c] as const))('%s: %s', async (_name, expected, c) => {
    expect(await verdictOf(c)).toBe(expected);
  });

  it('answers the payload and the key id of an accepted document', async () => {
    const key = testKey(7);
    expect(await verifyConfigDocument(signDocument(payload(3), key), keyMap(key))).toMatchObject({
      ok: true,
      kid: key.kid,
      payload: { serial: 3, flags: { timelapse: { enabled: true } } },
    });
  });

  it('uses fixtures that the relaxed ZIP-215 rules really accept', () => {
    const key = testKey(7);
    const input = 'eyJhIjoxfQ.eyJiIjoyfQ';
    const message = new TextEncoder().encode(input);
    const signature = zip215OnlySignature(input, key);
    expect(ed.verify(signature, message, key.publicKey, { zip215: true })).toBe(true);
    expect(ed.verify(signature, message, key.publicKey, { zip215: false })).toBe(false);
    const weak = smallOrderCase();
    expect(ed.verify(weak.signature, new TextEncoder().encode(weak.input), weak.publicKey, { zip215: true })).toBe(true);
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
