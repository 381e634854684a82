// A key's id is a digest of the key: the checks that need SHA-256 load with the signature
// checker, not with the start script.

import { sha256 } from '@noble/hashes/sha2.js';
import { encodeBase64Url } from './base64url';
import { decodePublicKeys, type PublicKeyMap } from './keys';

/** The first 12 characters of the base64url SHA-256 digest of the key bytes. */
export function keyIdOf(key: Uint8Array): string {
  return encodeBase64Url(sha256(key)).slice(0, 12);
}

/** The first key of the map whose id is not its digest, or null when every one matches. */
export function mismatchedKeyId(keys: PublicKeyMap): string | null {
  for (const [kid, key] of Object.entries(keys)) {
    try {
      if (keyIdOf(key) !== kid) return kid;
    } catch {
      return kid;
    }
  }
  return null;
}

/** Builds the key map; throws when a key is not 32 bytes or does not match its id. */
export function buildPublicKeys(entries: Record<string, string>): PublicKeyMap {
  const map = decodePublicKeys(entries);
  const kid = mismatchedKeyId(map);
  if (kid !== null) throw new Error(`Embedded public key ${kid} does not match its kid`);
  return map;
}
