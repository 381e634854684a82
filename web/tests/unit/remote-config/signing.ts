// Test-only signing: key pairs are derived from fixed test seeds here and
// exist nowhere else.

import * as ed from '@noble/ed25519';
import { sha512 } from '@noble/hashes/sha2.js';
import { encodeBase64Url } from '../../../src/remote-config/base64url';
import { buildPublicKeys, keyIdOf } from '../../../src/remote-config/key-ids';
import type { PublicKeyMap } from '../../../src/remote-config/keys';

ed.hashes.sha512 ??= sha512;

export type TestKey = { secretKey: Uint8Array; publicKey: Uint8Array; kid: string };

export function testKey(seedByte: number): TestKey {
  const secretKey = new Uint8Array(32).fill(seedByte);
  const publicKey = ed.getPublicKey(secretKey);
  return { secretKey, publicKey, kid: keyIdOf(publicKey) };
}

export function keyMap(...keys: TestKey[]): PublicKeyMap {
  return buildPublicKeys(Object.fromEntries(keys.map((k) => [k.kid, encodeBase64Url(k.publicKey)])));
}

export const segment = (value: unknown) => encodeBase64Url(new TextEncoder().encode(JSON.stringify(value)));

export function signSegments(headerSegment: string, payloadSegment: string, key: TestKey): string {
  const signingInput = `${headerSegment}.${payloadSegment}`;
  const signature = ed.sign(new TextEncoder().encode(signingInput), key.secretKey);
  return `${signingInput}.${encodeBase64Url(signature)}`;
}

export function signDocument(payload: unknown, key: TestKey, header: Record<string, unknown> = {}): string {
  return signSegments(segment({ alg: 'EdDSA', kid: key.kid, typ: 'config+v1', ...header }), segment(payload), key);
}

/** A small valid payload; `flags`/`store` members given override the minimal ones. */
export function payload(serial: number, flags: Record<string, unknown> = {}, store: Record<string, unknown> = {}) {
  return {
    v: 1,
    serial,
    issuedAt: '2026-10-01T12:00:00Z',
    flags: { flags: {}, messages: [], maintenance: { active: false, message: '' }, minimumVersion: null, ...flags },
    store: { featuredTemplateIds: [], showPlaceholders: false, newBadgeDays: 30, ...store },
  };
}
