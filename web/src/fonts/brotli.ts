// The brotli decoder for WOFF2 files, loaded on first need: it is large and
// only adding a WOFF2 font uses it. Given the expected size it refuses to
// write past it, so a crafted stream cannot unpack without bound.
import type { BrotliDecode } from './woff2';

let loading: Promise<BrotliDecode> | null = null;

export function loadBrotliDecode(): Promise<BrotliDecode> {
  loading ??= import('brotli/decompress').then(
    (m) => (compressed, expectedSize) => m.decompress(compressed, expectedSize),
    (failure) => {
      loading = null;
      throw failure;
    },
  );
  return loading;
}
