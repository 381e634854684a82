import { describe, expect, it } from 'vitest';
import { zipSync, unzipSync, strToU8 } from 'fflate';

describe('toolchain', () => {
  it('round-trips a zip through fflate', () => {
    const zip = zipSync({ 'a.txt': strToU8('hello') });
    expect(new TextDecoder().decode(unzipSync(zip)['a.txt'])).toBe('hello');
  });
});
