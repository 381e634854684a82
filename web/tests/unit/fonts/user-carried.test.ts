import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { withCarriedFontFile } from '../../../src/core';
import { carriedFont, listCarriedFonts, readCarriedFonts, userFontId } from '../../../src/fonts/userFontRecords';
import { encodeBase64Url } from '../../../src/remote-config/base64url';

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../fixtures/fonts/${name}`, import.meta.url)));
const a = fixture('ofl-editable.ttf');
const b = fixture('ofl-restricted.ttf');
const entry = (bytes: Uint8Array, family = 'F', data = encodeBase64Url(bytes)) => ({ id: userFontId(bytes), family, data });

describe('adding a font to a chart’s record', () => {
  it('appends after the entries with a text id and refuses a repeat or a foreign id', () => {
    const start = { version: 1, fonts: [entry(a), { id: 7, data: 'x' }, 'junk', null] };
    const next = withCarriedFontFile(start, { id: userFontId(b), family: 'B', bytes: b, licence: { id: 'OFL-1.1' } })!;
    expect(next.fonts).toEqual([entry(a), { id: userFontId(b), family: 'B', data: encodeBase64Url(b), licence: { id: 'OFL-1.1' } }]);
    expect(readCarriedFonts(next).map((f) => f.id)).toEqual([userFontId(a), userFontId(b)]);
    expect(withCarriedFontFile(next, { id: userFontId(b), family: 'B', bytes: b })).toBeUndefined();
    expect(withCarriedFontFile(undefined, { id: 'system:Arial', family: 'A', bytes: a })).toBeUndefined();
    // An unreadable record starts afresh; an empty licence is left out.
    expect(withCarriedFontFile({ version: 2, fonts: [entry(b)] }, { id: userFontId(a), family: 'A', bytes: a, licence: {} })).toEqual({
      version: 1,
      fonts: [entry(a, 'A')],
    });
  });
});

describe('listing and loading one carried font', () => {
  const record = {
    version: 1,
    fonts: [
      { ...entry(a), data: '*bad*' },
      entry(a, 'Second'),
      entry(a, 'Third'),
      { ...entry(b), licence: { copyright: 'C', url: 'https://x.test/"onerror' } },
      { ...entry(b), id: 'constructor' },
      { ...entry(b), id: '__proto__' },
    ],
  };

  it('lists without decoding by the same entry rules, each id once', () => {
    expect(listCarriedFonts(record)).toEqual([
      { id: userFontId(a), family: 'Second', licence: {} },
      { id: userFontId(b), family: 'F', licence: { copyright: 'C' } },
    ]);
    expect(listCarriedFonts({ version: 1, fonts: {} })).toEqual([]);
  });

  it('loads one by id only when its bytes are that font', () => {
    expect(carriedFont(record, userFontId(a))).toMatchObject({ family: 'Second', bytes: a });
    const lying = { version: 1, fonts: [{ ...entry(b), id: userFontId(a) }] };
    expect(carriedFont(lying, userFontId(a))).toBeNull();
    expect(carriedFont(record, '__proto__')).toBeNull();
    expect(carriedFont({ version: 2, fonts: record.fonts }, userFontId(a))).toBeNull();
  });
});
