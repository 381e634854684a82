import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { encodeBase64Url } from '../../../src/remote-config/base64url';
import { readCarriedFonts, readUserFontIndex, userFontId, userFontPath } from '../../../src/fonts/userFontRecords';

const font = new Uint8Array(readFileSync(new URL('../../fixtures/fonts/ofl-editable.ttf', import.meta.url)));
const id = userFontId(font);
const data = encodeBase64Url(font);

describe('user font ids', () => {
  it('are the first 16 bytes of the SHA-256 of the bytes, the same for equal bytes', () => {
    // SHA-256 of no bytes begins e3b0c442 98fc1c14 9afbf4c8 996fb924.
    expect(userFontId(new Uint8Array(0))).toBe('user:e3b0c44298fc1c149afbf4c8996fb924');
    expect(userFontId(font.slice())).toBe(id);
    expect(userFontPath(id)).toBe(`fonts/user/${id.slice(5)}.font`);
    expect(() => userFontPath('user:../../etc/passwd')).toThrow();
  });

  it('reads the index keeping only records with a user font id and a family text', () => {
    const good = { id, family: 'A' };
    const text = JSON.stringify([good, { id: 'user:xyz', family: 'B' }, { id, family: 7 }, null, '__proto__']);
    expect(readUserFontIndex(text)).toMatchObject([good]);
    expect([readUserFontIndex('{oops'), readUserFontIndex('{"id": 1}'), readUserFontIndex(null)]).toEqual([[], [], []]);
  });
});

describe('fonts carried in a chart', () => {
  const carried = (fonts: unknown[], version: unknown = 1) => readCarriedFonts({ version, fonts });
  it('decodes good entries with a clean family and licence', () => {
    const [entry] = carried([{ id, family: `  ${'F'.repeat(200)} `, data, licence: { id: 'OFL-1.1', url: 'javascript:x' } }]);
    expect(entry.bytes).toEqual(font);
    expect(entry.family).toBe('F'.repeat(120));
    expect(entry.licence).toEqual({ id: 'OFL-1.1' });
    expect(carried([{ id, family: '   ', data }])[0].family).toBe('Font');
  });

  it.each([
    ['another version', () => carried([{ id, family: 'A', data }], 2)],
    ['no fonts list', () => readCarriedFonts({ version: 1 })],
    ['bad base64url', () => carried([{ id, family: 'A', data: data.slice(0, -1) + '*' }])],
    ['a 4n+1 length', () => carried([{ id, family: 'A', data: data.slice(0, 4 * Math.floor(data.length / 4)) + 'A' }])],
    ['bytes of another font', () => carried([{ id: 'user:' + '0'.repeat(32), family: 'A', data }])],
    ['empty data', () => carried([{ id: userFontId(new Uint8Array(0)), family: 'A', data: '' }])],
    ['data past the limit', () => carried([{ id, family: 'A', data: 'A'.repeat(44_739_247) }])],
  ])('carries nothing for %s', (_, read) => {
    expect(read()).toEqual([]);
  });

  it('keeps the first of repeated entries', () => {
    const fonts = carried([{ id, family: 'First', data }, { id, family: 'Second', data }]);
    expect(fonts.map((f) => f.family)).toEqual(['First']);
  });
});
