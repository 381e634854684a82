import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { encodeBase64Url } from '../../../src/remote-config/base64url';
import { buildPublicKeys, keyIdOf } from '../../../src/remote-config/key-ids';
import { builtInKeyEntries, parseKeySetting } from '../../../src/remote-config/keys';
import { testKey } from './signing';

describe('verification keys', () => {
  it('derives a key id from the SHA-256 digest of the key bytes', () => {
    const { publicKey } = testKey(3);
    const digest = createHash('sha256').update(publicKey).digest('base64url');
    expect(keyIdOf(publicKey)).toBe(digest.slice(0, 12));
  });

  it('builds the compiled-in keys: two entries, each matching its id', () => {
    const entries = builtInKeyEntries();
    expect(Object.keys(entries)).toHaveLength(2);
    const keys = buildPublicKeys(entries);
    for (const [kid, key] of Object.entries(keys)) {
      expect(key).toHaveLength(32);
      expect(keyIdOf(key)).toBe(kid);
    }
    expect(Object.isFrozen(keys)).toBe(true);
  });

  it.each([
    ['a key of 31 bytes', 'abc', encodeBase64Url(new Uint8Array(31)), 'Embedded public key abc is not a 32-byte base64url key'],
    ['padding', 'abc', encodeBase64Url(new Uint8Array(32)) + '=', 'Embedded public key abc is not a 32-byte base64url key'],
    ['an id that is not the digest', 'abcdefghijkl', encodeBase64Url(testKey(3).publicKey), 'Embedded public key abcdefghijkl does not match its kid'],
  ])('refuses %s', (_name, kid, key, message) => {
    expect(() => buildPublicKeys({ [kid]: key })).toThrow(message);
  });

  it('reads the build setting as kid:key pairs', () => {
    expect(parseKeySetting(' a:b , c:d ,')).toEqual({ a: 'b', c: 'd' });
    expect(() => buildPublicKeys(parseKeySetting('lonely'))).toThrow('Embedded public key lonely is not a 32-byte');
  });
});
