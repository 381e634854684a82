import { describe, expect, it } from 'vitest';
import { FNV_OFFSET, fnv1aBytes, fnv1aUnits, fnv1aWords, hex8 } from '../../../src/core/fnv1a';

const bytesOf = (text: string) => new TextEncoder().encode(text);

describe('FNV-1a', () => {
  it.each([
    ['', 0x811c9dc5],
    ['a', 0xe40c292c],
    ['foobar', 0xbf9cf968],
  ])('matches the published 32-bit values for %j', (text, want) => {
    expect(fnv1aBytes(bytesOf(text))).toBe(want);
    expect(fnv1aUnits(text)).toBe(want);
  });

  it('continues from a state as one run, and a word is its low byte then its high byte', () => {
    expect(fnv1aUnits('bar', fnv1aUnits('foo'))).toBe(fnv1aUnits('foobar'));
    expect(fnv1aWords([0x6261, 0x0063])).toBe(fnv1aBytes([0x61, 0x62, 0x63, 0]));
    expect(fnv1aWords(new Uint16Array(0))).toBe(FNV_OFFSET);
  });

  it('takes a UTF-16 unit whole, unlike its UTF-8 bytes', () => {
    expect(fnv1aUnits('é')).not.toBe(fnv1aBytes(bytesOf('é')));
    expect(hex8(fnv1aUnits('é'))).toMatch(/^[0-9a-f]{8}$/);
  });
});
