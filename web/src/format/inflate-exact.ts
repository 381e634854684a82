// Inflates a raw-deflate section into exactly the size its header declares, in
// one pass. The input is fed in small pieces and decoding stops as soon as the
// output would pass that size, so a size bomb costs at most one piece's
// expansion before it is refused.

import { Inflate } from 'fflate';
import { ZipError } from './zip-error';

/** Compressed bytes fed per step; deflate expands a byte at most 1,032-fold, so one step yields at most ~0.5 MiB. */
const STEP = 512;

class TooLong extends Error {}

const wrongLength = () => new ZipError('badData', 'The compressed section expands to a different length than its header.');

export function inflateExact(stored: Uint8Array, size: number): Uint8Array {
  const out = new Uint8Array(size);
  let filled = 0;
  let ended = false;
  const stream = new Inflate((chunk, final) => {
    if (filled + chunk.length > size) throw new TooLong();
    out.set(chunk, filled);
    filled += chunk.length;
    if (final) ended = true;
  });
  try {
    for (let at = 0; at < stored.length && !ended; at += STEP) {
      const end = Math.min(stored.length, at + STEP);
      stream.push(stored.subarray(at, end), end === stored.length);
    }
    if (stored.length === 0) stream.push(stored, true);
  } catch (err) {
    if (err instanceof TooLong) throw new ZipError('badData', 'The compressed section expands beyond its safe size limit.');
    throw new ZipError('badData', 'The compressed section could not be decoded.');
  }
  if (!ended || filled !== size) throw wrongLength();
  return out;
}
