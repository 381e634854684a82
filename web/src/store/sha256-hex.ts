// SHA-256 as lowercase hexadecimal text: the store's file digests and record names.
import { sha256 } from '@noble/hashes/sha2.js';
import { hex } from './fields';

/** Lowercase hexadecimal SHA-256 of bytes or of a text's UTF-8. */
export function sha256Hex(input: Uint8Array | string): string {
  return hex(sha256(typeof input === 'string' ? new TextEncoder().encode(input) : input));
}
