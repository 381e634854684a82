// The WOFF2 decoder against a brotli bomb: a small stream of many blocks
// whose output passes the size the font declares. The decode stops at the
// first block past it, holding no more than the declared size and its window.
import { readFileSync } from 'node:fs';
import { brotliCompressSync, brotliDecompressSync, constants } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { BrotliOverrun, loadBrotliDecode } from '../../../src/fonts/brotli';
import { woff2ToSfnt, Woff2Error } from '../../../src/fonts/woff2';
import { directoryEntry, woff2Header } from './woff2Pack';

const MB = 1 << 20;

/** Every typed byte array made while `run` runs, by its length. */
function bytesAllocatedBy(run: () => void): number {
  const Real = globalThis.Uint8Array;
  let total = 0;
  class Counting extends Real {
    constructor(...args: unknown[]) {
      super(...(args as []));
      if (typeof args[0] === 'number') total += args[0];
    }
  }
  globalThis.Uint8Array = Counting as Uint8ArrayConstructor;
  try {
    run();
  } catch {
    // the refusal is checked by the caller
  } finally {
    globalThis.Uint8Array = Real;
  }
  return total;
}

// 32 MB of zeros in a 64 KB window: many meta-blocks, a few kilobytes in all.
const bomb = new Uint8Array(
  brotliCompressSync(Buffer.alloc(32 * MB), {
    params: { [constants.BROTLI_PARAM_LGWIN]: 16, [constants.BROTLI_PARAM_QUALITY]: 2 },
  }),
);

describe('the WOFF2 brotli decoder', () => {
  it('stops a multi-block bomb at the declared size, its memory under twice that size', async () => {
    expect(bomb.length).toBeLessThan(64 * 1024);
    const declared = 2 * MB;
    expect(brotliDecompressSync(bomb).length).toBe(32 * MB);

    const decode = await loadBrotliDecode();
    let refusal: unknown;
    const allocated = bytesAllocatedBy(() => {
      try {
        decode(bomb, declared);
      } catch (e) {
        refusal = e;
        throw e;
      }
    });
    expect(refusal).toBeInstanceOf(BrotliOverrun);
    expect(allocated).toBeLessThan(2 * declared);
  });

  it('refuses the bomb inside a font file, and still unpacks a real font', async () => {
    const decode = await loadBrotliDecode();
    const font = new Uint8Array(readFileSync(new URL('../../fixtures/fonts/dejavu-sans.woff2', import.meta.url)));
    expect(woff2ToSfnt(font, decode).length).toBeGreaterThan(0);

    // The directory declares one 1 MB table; the stream holds 32 MB.
    const file = new Uint8Array([
      ...woff2Header('\0\x01\0\0', 1, bomb.length),
      ...directoryEntry({ tag: 'name', data: new Uint8Array(MB) }),
      ...bomb,
    ]);
    expect(() => woff2ToSfnt(file, decode)).toThrow(Woff2Error);
    expect(() => woff2ToSfnt(file, decode)).toThrow(/more than the 1048576 bytes it should/);
  });

  it('answers exactly what a stream of the declared size holds', async () => {
    const decode = await loadBrotliDecode();
    const data = new Uint8Array(300000).map((_, i) => (i * 7919) % 251);
    const stream = new Uint8Array(brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 5 } }));
    // Compared as bytes: a deep equality over 300,000 elements takes the test runner half a minute.
    const out = decode(stream, data.length);
    expect(out.length).toBe(data.length);
    expect(Buffer.from(out.buffer, out.byteOffset, out.length).equals(Buffer.from(data))).toBe(true);
    expect(() => decode(stream, data.length - 1)).toThrow(BrotliOverrun);
  });
});
