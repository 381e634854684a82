import { describe, expect, it } from 'vitest';
import { fileKeyOf, lexicalPath } from '../../../src/documents';

describe('file keys', () => {
  it.each([
    ['linux', '/a/Quillora/../Quillora/./Alpha.quillora', '/a/Quillora/Alpha.quillora'],
    ['linux', '/a//b/./c.quillora', '/a/b/c.quillora'],
    ['linux', '/../../etc/c.quillora', '/etc/c.quillora'],
    ['linux', '/a/b/..', '/a'],
    ['linux', '/', '/'],
    ['linux', 'a/../../b.quillora', '../b.quillora'],
    ['linux', './a.quillora', 'a.quillora'],
    ['linux', '/a/b...quillora/..x/c', '/a/b...quillora/..x/c'],
    ['macos', '/Users/ann/../ann/Ré.quillora', '/Users/ann/Ré.quillora'],
    ['windows', 'C:\\Users\\ann\\..\\ann\\.\\A.quillora', 'C:\\Users\\ann\\A.quillora'],
    ['windows', 'C:/Users/ann/../A.quillora', 'C:\\Users\\A.quillora'],
    ['windows', 'C:\\..\\A.quillora', 'C:\\A.quillora'],
    ['windows', '\\\\server\\share\\x\\..\\A.quillora', '\\\\server\\share\\A.quillora'],
    ['windows', '\\\\server\\share\\..\\A.quillora', '\\\\server\\share\\A.quillora'],
    ['windows', '\\\\?\\C:\\x\\..\\A.quillora', '\\\\?\\C:\\x\\..\\A.quillora'],
  ] as const)('%s: %s', (os, path, expected) => {
    expect(lexicalPath(path, os)).toBe(expected);
  });

  it('works the dots out before the native side is asked, which still follows links', async () => {
    const asked: string[] = [];
    const files = { canonicalPath: async (p: string) => (asked.push(p), p.replace('/link/', '/real/')) };
    expect(await fileKeyOf('/home/link/../link/./A.quillora', 'linux', files)).toBe('/home/real/A.quillora');
    expect(asked).toEqual(['/home/link/A.quillora']);
    expect(await fileKeyOf('/a/../b/A.quillora', 'linux', { canonicalPath: async () => Promise.reject(new Error('x')) })).toBe('/b/A.quillora');
    expect(await fileKeyOf('C:\\A\\..\\B.QUILLORA', 'windows', files)).toBe('c:\\b.quillora');
    expect(await fileKeyOf('/x/../Cafe\u0301.quillora', 'linux', null)).toBe('/Caf\u00e9.quillora');
  });
});
