import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { alphabetAllowed, fontEmbedding, loadFontParser, mayShareInCharts, mayTravelInChart, sharingClass, readFontFacts, recogniseLicence, sanitizeLicence, sniffFontFormat } from '../../../src/fonts/fontFile';

// The font reader is a chunk of its own, loaded before any font is read.
await loadFontParser();

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../fixtures/fonts/${name}`, import.meta.url)));
const OFL = 'This Font Software is licensed under the SIL Open Font License, Version 1.1.';

describe('font file facts', () => {
  it('reads names, embedding, letters and the recognised licence from the file', () => {
    const facts = readFontFacts(fixture('ofl-editable.ttf'));
    expect(facts).toMatchObject({ family: 'DejaVu Sans', style: 'Book', embedding: 'editable', letters: 3 });
    expect(facts.licence).toEqual({ copyright: 'Copyright  (c) Example', description: OFL, url: 'https://openfontlicense.org', id: 'OFL-1.1' });
    expect(readFontFacts(fixture('ofl-restricted.ttf')).embedding).toBe('restricted');
    expect(readFontFacts(fixture('empty-letters.ttf')).letters).toBe(0);
    // Twelve capitals, nine small letters and two digits of the subset.
    expect(readFontFacts(fixture('dejavu-sans.ttf')).letters).toBe(23);
  });

  it.each([
    [[0, 1, 0, 0], 'truetype'],
    [[...'true'].map((c) => c.charCodeAt(0)), 'truetype'],
    [[...'OTTO'].map((c) => c.charCodeAt(0)), 'opentype'],
    [[...'wOFF'].map((c) => c.charCodeAt(0)), 'woff'],
    [[...'wOF2'].map((c) => c.charCodeAt(0)), 'woff2'],
    [[...'ttcf'].map((c) => c.charCodeAt(0)), 'collection'],
    [[0, 1, 0], 'unknown'],
    [[...'%PDF'].map((c) => c.charCodeAt(0)), 'unknown'],
  ])('sniffs %j as %s', (bytes, format) => {
    expect(sniffFontFormat(new Uint8Array(bytes))).toBe(format);
  });

  it.each([
    [0, 'installable', true],
    [2, 'restricted', false],
    [4, 'print', false],
    [8, 'editable', true],
    [0x0008 | 0x0200, 'restricted', false],
    [0x0200, 'restricted', false],
    [1, 'restricted', false],
    [undefined, 'restricted', false],
  ])('fsType %s embeds as %s', (fsType, embedding, travels) => {
    expect(fontEmbedding(fsType)).toBe(embedding);
    expect(mayTravelInChart(fontEmbedding(fsType))).toBe(travels);
  });
});

describe('licence recognition', () => {
  it.each([
    [OFL, '', 'OFL-1.1'],
    ['', 'http://scripts.sil.org/OFL', 'OFL-1.1'],
    ['Licensed under the Apache License, Version 2.0', '', 'Apache-2.0'],
    ['', 'https://www.apache.org/licenses/LICENSE-2.0', 'Apache-2.0'],
    ['Licensed under the Ubuntu Font Licence 1.0.', '', 'UFL-1.0'],
    ['licensed under the ubuntu font license', '', 'UFL-1.0'],
    ['This font is not licensed for use; it is licensed under the SIL Open Font License', '', null],
    ['This font is NOT available under any licence. Licensed under the SIL Open Font License.', '', null],
    ['Not for sale. This Font Software is licensed under the SIL Open Font License.', '', 'OFL-1.1'],
    ['Redistribution is prohibited. Licensed under the SIL Open Font License', '', null],
    ['Personal use only, no redistribution.', 'https://openfontlicense.org', null],
    ['All rights reserved.', '', null],
  ])('%j %j → %s', (description, url, id) => {
    expect(recogniseLicence(description, url)).toBe(id);
  });

  it('keeps bounded texts, a safe web address, and a licence text only with a known licence', () => {
    expect(
      sanitizeLicence({ copyright: ' \0 (c) A ', description: 'x'.repeat(9000), url: 'javascript:alert(1)', text: 'loose text' }),
    ).toEqual({ copyright: '(c) A', description: 'x'.repeat(8000) });
    expect(sanitizeLicence({ url: 'https://a.example/x y', id: 'OFL-1.1', text: ' full ' })).toEqual({ id: 'OFL-1.1', text: 'full' });
    expect(sanitizeLicence({ url: 'https://a.example/"><script>', id: '__proto__' })).toEqual({});
    expect(sanitizeLicence('junk')).toEqual({});
  });
});

describe('sharing a font in charts', () => {
  const ofl = { id: 'OFL-1.1' as const };
  it.each([
    ['installable', ofl, undefined, 'open', true],
    ['editable', ofl, false, 'open', true],
    ['installable', {}, undefined, 'optIn', false],
    ['installable', {}, true, 'optIn', true],
    ['restricted', ofl, true, 'never', false],
    ['print', {}, true, 'never', false],
  ] as const)('%s with %j, share %s → %s', (embedding, licence, share, kind, travels) => {
    expect(sharingClass(embedding, licence)).toBe(kind);
    expect(mayShareInCharts(embedding, licence, share)).toBe(travels);
  });

  it('saves letters as an alphabet only from fonts whose terms allow it', () => {
    expect(
      [
        alphabetAllowed({ kind: 'shipped' }),
        alphabetAllowed({ kind: 'system' }),
        alphabetAllowed({ kind: 'user', embedding: 'installable', licence: ofl }),
        alphabetAllowed({ kind: 'user', embedding: 'editable', licence: ofl }),
        alphabetAllowed({ kind: 'user', embedding: 'installable', licence: {} }),
      ],
    ).toEqual([true, false, true, false, false]);
  });
});
