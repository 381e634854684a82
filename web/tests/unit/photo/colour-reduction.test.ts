import { describe, expect, it } from 'vitest';
import { rgbToOklab, type Rgb } from '../../../src/core';
import { assignNearest, ditherAssign, reducePalette, squaresToOklab } from '../../../src/photo/colour-reduction';
import { finish, matchCatalogueColours, matchPaletteToCatalog, recommendColourCount, type ColourCatalog } from '../../../src/photo';

/** Squares from colours: rgb bytes, their OKLab, all opaque. */
function squares(colours: readonly Rgb[]) {
  const rgb = new Uint8Array(colours.flatMap((c) => [c.r, c.g, c.b]));
  const lab = finish(squaresToOklab(rgb, colours.length));
  return { rgb, lab, opaque: new Uint8Array(colours.length).fill(1) };
}
const grey = (v: number): Rgb => ({ r: v, g: v, b: v });

describe('palette', () => {
  it('keeps 12 exact colours in their first-seen order at 12, and clusters them at 11', () => {
    const twelve = Array.from({ length: 12 }, (_, k) => ({ r: (k * 37) % 256, g: (k * 91) % 256, b: (255 - k * 20) % 256 }));
    const seen = [...twelve, ...twelve.slice().reverse()];
    const s = squares(seen);
    expect(finish(reducePalette(s.rgb, s.lab, s.opaque, 12))).toEqual({ palette: twelve, exact: true });
    const fewer = finish(reducePalette(s.rgb, s.lab, s.opaque, 11));
    expect(fewer.exact).toBe(false);
    expect(fewer.palette.length).toBeLessThanOrEqual(11);
  });

  it('stops seeding when every remaining bin sits on a centre', () => {
    // Three colours sharing two 15-bit bins: only two centres can be seeded.
    const s = squares([grey(0), grey(1), grey(2), grey(200)]);
    const { palette } = finish(reducePalette(s.rgb, s.lab, s.opaque, 3));
    expect(palette).toHaveLength(2);
  });

  it('gives an empty palette and all keys 0 when every square weighs nothing', () => {
    const colours = Array.from({ length: 30 }, (_, k) => grey(k * 8));
    const s = squares(colours);
    const { palette } = finish(reducePalette(s.rgb, s.lab, s.opaque, 4, new Float32Array(30)));
    expect(palette).toEqual([]);
    expect([...finish(assignNearest(s.rgb, s.lab, s.opaque, palette))].every((k) => k === 0)).toBe(true);
  });

  it('puts the heaviest colour first and reduces a gradient to the limit', () => {
    const colours = [...Array.from({ length: 50 }, () => grey(250)), ...Array.from({ length: 40 }, (_, k) => ({ r: k * 6, g: 30, b: 200 - k * 4 }))];
    const s = squares(colours);
    const { palette } = finish(reducePalette(s.rgb, s.lab, s.opaque, 5));
    expect(palette).toHaveLength(5);
    expect(palette[0]).toEqual(grey(250)); // The heaviest bin, seeded first, keeps its place.
  });
});

describe('assignment', () => {
  it('takes exact palette colours, else the nearest, and skips squares not opaque', () => {
    const s = squares([grey(0), grey(250), grey(120), grey(10)]);
    s.opaque[3] = 0;
    expect([...finish(assignNearest(s.rgb, s.lab, s.opaque, [grey(255), grey(0)]))]).toEqual([2, 1, 1, 0]); // Mid grey is nearer white in OKLab lightness.
  });

  it('answers every square by its own colour when more colours than cache slots collide, small grid or large', () => {
    // Colour caches are sized to the grid: a colour must never take the OKLab or key of another that shares its slot.
    let seed = 7;
    const next = () => ((seed = (Math.imul(seed, 1_103_515_245) + 12_345) >>> 0) >>> 8) & 255;
    const palette = [grey(0), grey(255), { r: 200, g: 30, b: 40 }, { r: 20, g: 160, b: 60 }, { r: 30, g: 50, b: 210 }];
    const paletteLab = palette.map((c) => rgbToOklab(c.r, c.g, c.b));
    for (const count of [300, 4_000, 300_000]) {
      const colours = Array.from({ length: count }, (_, i) => (i % 3 === 2 ? grey(i % 256) : { r: next(), g: next(), b: next() }));
      const s = squares(colours);
      const keys = finish(assignNearest(s.rgb, s.lab, s.opaque, palette));
      for (let i = 0; i < count; i += count > 10_000 ? 97 : 1) {
        const c = colours[i]!;
        const own = rgbToOklab(c.r, c.g, c.b);
        const lab = [s.lab[i * 3]!, s.lab[i * 3 + 1]!, s.lab[i * 3 + 2]!];
        expect(lab).toEqual([...Float32Array.from(own)]);
        const d = paletteLab.map((p) => (p[0]! - lab[0]!) ** 2 + (p[1]! - lab[1]!) ** 2 + (p[2]! - lab[2]!) ** 2);
        expect(keys[i], `square ${i} of ${count}`).toBe(d.indexOf(Math.min(...d)) + 1);
      }
    }
  });

  it('dithers to the same keys as the nearest colour at strength 0', () => {
    const colours = Array.from({ length: 64 }, (_, k) => ({ r: (k * 53) % 256, g: (k * 29) % 256, b: (k * 11) % 256 }));
    const s = squares(colours);
    const palette = [grey(0), grey(255), { r: 200, g: 30, b: 30 }, { r: 30, g: 30, b: 200 }];
    const nearest = finish(assignNearest(s.rgb, s.lab, s.opaque, palette));
    const dithered = finish(ditherAssign(s.rgb, s.opaque, 8, 8, palette, 0));
    expect([...dithered]).toEqual([...nearest]);
  });

  it('spreads a mid grey between black and white at full strength, serpentine', () => {
    const s = squares(Array.from({ length: 16 }, () => grey(188)));
    const keys = finish(ditherAssign(s.rgb, s.opaque, 4, 4, [grey(0), grey(255)], 1));
    const whites = [...keys].filter((k) => k === 2).length;
    // Linear 0.5 is sRGB 188: about half the squares go white.
    expect(whites).toBeGreaterThanOrEqual(6);
    expect(whites).toBeLessThanOrEqual(10);
    expect(finish(ditherAssign(s.rgb, s.opaque, 4, 4, [grey(0), grey(255)], Number.NaN))).toEqual(keys);
  });
});

describe('yarn matching', () => {
  const line: ColourCatalog = {
    id: 'test-line',
    brand: 'Brand',
    line: 'Line',
    colors: [
      { code: '1', name: 'Snow', rgb: grey(250) },
      { code: '2', name: 'Coal', rgb: grey(10) },
      { code: '3', name: 'Berry', rgb: { r: 200, g: 20, b: 60 }, source: { catalogId: 'other', brand: 'Other' } },
    ],
  };

  it('merges two colours landing on one yarn and says how many merged', () => {
    const matched = matchPaletteToCatalog([grey(255), { r: 190, g: 30, b: 60 }, grey(240)], line);
    expect(matched.palette).toEqual([grey(250), { r: 200, g: 20, b: 60 }]);
    expect(matched.merged).toBe(1);
    expect(matched.entries).toEqual([
      { catalogId: 'test-line', brand: 'Brand', line: 'Line', code: '1', name: 'Snow' },
      { catalogId: 'other', brand: 'Other', code: '3', name: 'Berry' },
    ]);
  });

  it('lists the catalogue colours used in order of first use', () => {
    const { colors, indexOf } = matchCatalogueColours([grey(5), grey(255), grey(0)], line);
    expect(colors.map((c) => c.code)).toEqual(['2', '1']);
    expect(indexOf).toEqual([0, 1, 0]);
  });

  it('refuses an empty catalogue by name', () => {
    expect(() => matchCatalogueColours([grey(0)], { id: 'empty "one"', colors: [] })).toThrow('Catalog "empty \\"one\\"" has no colors.');
    expect(() => matchPaletteToCatalog([], { ...line, colors: [] })).toThrow('Catalog "test-line" has no colors.');
  });
});

describe('recommended colour count', () => {
  it('counts plainly different colours and ignores near-copies', () => {
    const colours = [
      ...Array.from({ length: 40 }, () => grey(255)),
      ...Array.from({ length: 40 }, () => grey(0)),
      ...Array.from({ length: 40 }, () => ({ r: 220, g: 30, b: 40 })),
      ...Array.from({ length: 3 }, () => ({ r: 222, g: 32, b: 40 })),
    ];
    const s = squares(colours);
    expect(recommendColourCount(s.rgb, s.opaque, 20)).toBe(3);
  });

  it('answers at least 1 and at most the cap', () => {
    const s = squares([grey(0)]);
    expect(recommendColourCount(s.rgb, s.opaque, 20)).toBe(1);
    const many = squares(Array.from({ length: 400 }, (_, k) => ({ r: (k * 67) % 256, g: (k * 151) % 256, b: (k * 29) % 256 })));
    expect(recommendColourCount(many.rgb, many.opaque, 4)).toBeLessThanOrEqual(4);
  });
});

it('keeps OKLab values of repeated colours equal to a direct conversion', () => {
  const s = squares([grey(10), { r: 1, g: 2, b: 3 }, grey(10)]);
  expect(Array.from(s.lab.subarray(6, 9))).toEqual(Array.from(s.lab.subarray(0, 3)));
  expect(s.lab[3]).toBeCloseTo(rgbToOklab(1, 2, 3)[0]!, 6);
});
