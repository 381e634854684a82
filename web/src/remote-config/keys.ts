// The Ed25519 public keys that signed documents from the maker's service must
// verify against. Only public keys live here; the signing keys are kept by the
// maker outside the program. A build can put its own pair in place with the
// environment setting VITE_QUILLORA_SIGNING_KEYS ("kid:key,kid:key").

import { decodeBase64Url } from './base64url';

/** Key id → 32-byte public key; a frozen map without a prototype. */
export type PublicKeyMap = Readonly<Record<string, Uint8Array>>;

const DEFAULT_SIGNING_KEYS =
  'z9DHgkpnwf85:qoyEiXQ1mjdEHXCVIK9cshmbKFk7VoQAmEDkN_vNIRY,' +
  '5ErcBJawp35n:MRva5jaigUpIZ8ANLZOd18VnwoOiUz_6uMhTK4ngWtg';

/** Reads the "kid:key,kid:key" form of the build setting. */
export function parseKeySetting(setting: string): Record<string, string> {
  const entries: Record<string, string> = Object.create(null);
  for (const part of setting.split(',')) {
    const item = part.trim();
    if (item === '') continue;
    const colon = item.indexOf(':');
    const kid = colon < 0 ? item : item.slice(0, colon).trim();
    entries[kid] = colon < 0 ? '' : item.slice(colon + 1).trim();
  }
  return entries;
}

/** The key entries this build was given. */
export function builtInKeyEntries(): Record<string, string> {
  const setting = import.meta.env?.VITE_QUILLORA_SIGNING_KEYS;
  return parseKeySetting(typeof setting === 'string' && setting.trim() !== '' ? setting : DEFAULT_SIGNING_KEYS);
}

/**
 * Builds the key map; throws when a key is not 32 bytes. Whether each key matches its id is
 * checked with the signature (key-ids.ts): a map holding a key that does not is refused there.
 */
export function decodePublicKeys(entries: Record<string, string>): PublicKeyMap {
  const map: Record<string, Uint8Array> = Object.create(null);
  for (const [kid, text] of Object.entries(entries)) {
    const key = decodeBase64Url(text);
    if (key === null || key.length !== 32) {
      throw new Error(`Embedded public key ${kid} is not a 32-byte base64url key`);
    }
    map[kid] = key;
  }
  return Object.freeze(map);
}

/** The empty map used when the built-in keys cannot be built: every document is then unknown_kid. */
export const NO_KEYS: PublicKeyMap = Object.freeze(Object.create(null));
