// The brotli decoder for WOFF2 files, loaded on first need: it is large and
// only adding a WOFF2 font uses it.
//
// The package's `decompress` grows its output to whatever each meta-block of
// the stream declares, so a few hundred crafted bytes unpack to hundreds of
// megabytes before the expected size is ever checked. Its inner decoder
// writes through an output object that is ours here instead: one buffer of
// exactly the expected size, and a write that refuses as soon as a block
// would pass it. What a decode holds is then that buffer and the decoder's
// own window, however the stream is made.
import type { BrotliDecode } from './woff2';

/** The inner decoder's view of its input and output. */
interface DecoderInput {
  read(into: Uint8Array, at: number, count: number): number;
}
interface DecoderOutput {
  buffer: { length: number };
  write(from: Uint8Array, count: number): number;
}
type Decompress = (input: DecoderInput, output: DecoderOutput) => void;

export class BrotliOverrun extends Error {}

function inputOf(bytes: Uint8Array): DecoderInput {
  let pos = 0;
  return {
    read(into, at, count) {
      const n = Math.max(0, Math.min(count, bytes.length - pos));
      into.set(bytes.subarray(pos, pos + n), at);
      pos += n;
      return n;
    },
  };
}

/** Decodes `compressed` into at most `expectedSize` bytes; a stream that holds more stops at the first block past it. */
export function boundedDecode(decompress: Decompress, compressed: Uint8Array, expectedSize: number): Uint8Array {
  const out = new Uint8Array(expectedSize);
  let written = 0;
  decompress(inputOf(compressed), {
    // Reported as unbounded, so the decoder never grows a buffer of its own.
    buffer: { length: Number.MAX_SAFE_INTEGER },
    write(from, count) {
      if (written + count > expectedSize) {
        throw new BrotliOverrun(`the stream holds more than the ${expectedSize} bytes it should`);
      }
      out.set(from.subarray(0, count), written);
      written += count;
      return count;
    },
  });
  return out.subarray(0, written);
}

let loading: Promise<BrotliDecode> | null = null;

export function loadBrotliDecode(): Promise<BrotliDecode> {
  // @ts-expect-error: the package ships no types for its inner decoder, which its exports do not list.
  loading ??= import('../../node_modules/brotli/dec/decode.js').then(
    (m: { BrotliDecompress: Decompress }) => (compressed: Uint8Array, expectedSize: number) =>
      boundedDecode(m.BrotliDecompress, compressed, expectedSize),
    (failure: unknown) => {
      loading = null;
      throw failure;
    },
  );
  return loading;
}
