// The hashing code is a chunk of its own, loaded with the first file checked or record named, so
// the start script does not set it up. A failed load is an error of that check, never a pass.
import { loadOnce } from '../core/load-once';

const hashing = loadOnce(() => import('./sha256-hex'));

/** `sha256Hex` once the hashing code is in; rejects when it does not come. */
export async function sha256HexLater(input: Uint8Array | string): Promise<string> {
  return (await hashing.load()).sha256Hex(input);
}
