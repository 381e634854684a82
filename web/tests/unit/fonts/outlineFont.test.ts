import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { FontFileError, openOutlineFont } from '../../../src/fonts/outlineFont';
import { faceCacheKey, parseOutlineFontId } from '../../../src/fonts/fontIds';
import { buildShippedFonts, SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION } from '../../../src/fonts/shippedFonts';

import { loadFontParser } from '../../../src/fonts/fontFile';

// The font reader is a chunk of its own, loaded before any font is read.
await loadFontParser();

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../fixtures/fonts/${name}`, import.meta.url)));
const dejavu = fixture('dejavu-sans.ttf');

describe('openOutlineFont', () => {
  it('derives the lettering facts of an ordinary font from its glyphs', () => {
    const face = openOutlineFont(dejavu, { id: 'user:' + '0'.repeat(32) });
    expect(face).toMatchObject({ family: 'DejaVu Sans', unitsPerEm: 2048, capHeight: 1493, descenderDepth: 426, grid: null, hasRealBold: false });
    expect(['H', 'g', '\n', 'é', 'W', '€'].map(face.hasChar)).toEqual([true, true, true, true, false, false]);
  });

  it('finds the cell grid of a pixel font and takes the catalogue values over its own', () => {
    const face = openOutlineFont(fixture('pixel-7.ttf'), { id: 'x' });
    expect([face.family, face.capHeight, face.grid]).toEqual(['Pixel Fixture', 700, { unitsPerCell: 100, capCells: 7 }]);
    const given = openOutlineFont(fixture('pixel-7.ttf'), { id: 'x', family: 'Given', capHeight: 750, grid: null });
    expect([given.family, given.capHeight, given.grid]).toEqual(['Given', 750, null]);
  });

  it.each([
    ['a weight axis reaching 900', 'weight-axis-900.ttf', undefined, true],
    ['a heaviest weight of 500', 'weight-axis-500.ttf', undefined, false],
    ['a bold file', 'dejavu-sans.ttf', dejavu, true],
  ])('has a real bold with %s: %s', (_, file, boldBytes, expected) => {
    expect(openOutlineFont(fixture(file), { id: 'x', boldBytes }).hasRealBold).toBe(expected);
  });

  it.each([
    ['bytes that are no font', new TextEncoder().encode('hello, this is not a font at all'), /^Not a font file this app can read \(.+\)\.$/],
    ['an empty file', new Uint8Array(0), /^Not a font file this app can read \(.+\)\.$/],
  ])('refuses %s with a font file error', (_, bytes, message) => {
    expect(() => openOutlineFont(bytes, { id: 'x' })).toThrow(FontFileError);
    expect(() => openOutlineFont(bytes, { id: 'x' })).toThrow(message);
  });

  it('lays a line out in font units with kerning, letter spacing and carets between glyphs', () => {
    const face = openOutlineFont(dejavu, { id: 'x' });
    const h = face.layoutLine('H');
    expect(h.advance).toBe(1540);
    expect(h.carets).toEqual([0, 1540]);
    // Capitals stand above the baseline, so their points have negative y.
    expect(Math.min(...h.commands.map((c) => c.y))).toBe(-1493);
    expect(h.commands.some((c) => (c.type as string) === 'Z')).toBe(false);

    const spaced = face.layoutLine('HH', { extraAdvance: 100 });
    expect(spaced.advance).toBe(1540 * 2 + 100);
    expect(spaced.carets).toEqual([0, 1590, 3180]);
    expect(spaced.commands.length).toBe(h.commands.length * 2);

    expect(face.layoutLine('')).toEqual({ commands: [], advance: 0, carets: [0, 0] });
    // A character outside the basic plane is one character, not two halves.
    expect(face.layoutLine('H\u{1F600}').carets.length).toBe(3);
  });

  it('draws bold with the bold file scaled into the regular face units', () => {
    const pixel = fixture('pixel-7.ttf');
    const face = openOutlineFont(pixel, { id: 'x', boldBytes: dejavu });
    // The pixel fixture keeps DejaVu's 2048 units, so the scale is 1; the bold file's glyphs are drawn.
    expect(face.layoutLine('H', { bold: true }).advance).toBe(1540);
    expect(face.layoutLine('H').advance).toBe(600);
  });
});

describe('outline font ids', () => {
  const shipped = buildShippedFonts(SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION);
  const isShipped = (id: string) => shipped.has(id);
  it.each([
    ['google:jersey10', { kind: 'shipped' }],
    ['google:lora', { kind: 'downloaded', familyId: 'lora' }],
    ['google:open-sans', null],
    ['google:', null],
    ['system:DejaVu Sans', { kind: 'system', family: 'DejaVu Sans' }],
    ['system:', null],
    ['user:0123456789abcdef0123456789abcdef', { kind: 'user', hash: '0123456789abcdef0123456789abcdef' }],
    ['user:0123456789ABCDEF0123456789ABCDEF', null],
    ['user:0123', null],
    ['block7', null],
    ['__proto__', null],
  ])('%s', (id, expected) => {
    const ref = parseOutlineFontId(id, isShipped);
    if (expected === null) expect(ref).toBeNull();
    else expect(ref).toMatchObject(expected);
  });

  it('keeps italic faces under their own key', () => {
    expect([faceCacheKey('system:A', false), faceCacheKey('system:A', true)]).toEqual(['system:A', 'system:A#italic']);
  });
});

describe('shipped fonts', () => {
  it('lists the 21 fonts, Jacquarda Bastarda 9 without a file', () => {
    const shipped = buildShippedFonts(SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION);
    expect(shipped.size).toBe(21);
    expect(shipped.get('google:jacquardabastarda9')!.files.regular).toBeNull();
    expect(shipped.get('google:silkscreen')).toMatchObject({ files: { bold: 'Silkscreen-Bold.ttf' }, grid: { unitsPerCell: 125, capCells: 5 }, capitalsOnly: true });
    expect(shipped.get('google:satisfy')).toMatchObject({ licence: 'Apache-2.0', licenceFile: 'LICENSE.txt', licenceDir: 'apache' });
    expect(shipped.get('google:jacquard24')!.tags).toEqual(['needlepoint', 'sampler', 'victorian', 'knit', 'fancy', 'large']);
    expect(Object.isFrozen(shipped.get('google:anton'))).toBe(true);
  });

  it('stops the start when a presented font was never measured', () => {
    const presentation = [...SHIPPED_FONT_PRESENTATION, { id: 'google:newfont', dir: 'newfont', licenceDir: 'ofl' as const, group: 'fun' as const, tags: [] }];
    expect(() => buildShippedFonts(SHIPPED_FONT_CATALOGUE, presentation)).toThrow('bundled font google:newfont has not been measured (run measure:fonts)');
  });
});
