import { describe, expect, it } from 'vitest';
import { arrange, arrangeLayers, composedSize, type ArrangedLayer, craftPhotoDefaults, detectPixelArt, analysePicture } from '../../../src/photo';
import { composePictures } from '../../../src/photo/compose';
import { inpaintPicture } from '../../../src/photo/inpaint';
import { enlargeFactor, enlargePicture, scaledCopy, turnPicture } from '../../../src/photo/picture-ops';
import { gradient, picture } from './fixtures/pictures';

describe('composition', () => {
  it.each([
    ['row', [2, 1], [{ x: 0, y: 0, width: 2 / 3, height: 1 }, { x: 2 / 3, y: 0, width: 1 / 3, height: 1 }], 3],
    ['column', [1, 1], [{ x: 0, y: 0, width: 1, height: 0.5 }, { x: 0, y: 0.5, width: 1, height: 0.5 }], 0.5],
    ['grid', [1, 1, 2], [{ x: 0, y: 0, width: 0.5, height: 0.5 }, { x: 0.5, y: 0, width: 0.5, height: 0.5 }, { x: 0, y: 0.5, width: 0.5, height: 0.5 }], (2 / 2) * (4 / 3)],
    ['stack', [1.5, 1], [{ x: 0, y: 0, width: 1, height: 1 }, { x: 0, y: 0, width: 1, height: 1 }], 1.5],
  ] as const)('%s', (kind, aspects, places, aspect) => {
    const out = arrange(kind, aspects);
    expect(out.aspect).toBeCloseTo(aspect, 9);
    out.places.forEach((p, k) => {
      for (const key of ['x', 'y', 'width', 'height'] as const) expect(p[key]).toBeCloseTo(places[k]![key], 9);
    });
  });

  it('fades the stacked pictures after the first to half, and brings them back when the stack is left', () => {
    const whole = { x: 0, y: 0, width: 1, height: 1 };
    const layers: ArrangedLayer[] = [0.9, 0.8, 0.3].map((opacity) => ({ width: 10, height: 10, place: whole, opacity }));
    const stacked = arrangeLayers('stack', layers).layers;
    expect(stacked.map((l) => [l.opacity, l.autoFaded ?? false])).toEqual([[0.9, false], [0.5, true], [0.3, false]]);
    const row = arrangeLayers('row', stacked).layers;
    expect(row.map((l) => [l.opacity, l.autoFaded ?? false])).toEqual([[0.9, false], [1, false], [0.3, false]]);
  });

  it('sizes the composed picture so no picture is shrunk, within 3,000', () => {
    const whole = { x: 0, y: 0, width: 1, height: 1 };
    expect(composedSize(2, [{ width: 800, height: 400, place: whole }])).toEqual({ width: 800, height: 400 });
    expect(composedSize(1, [{ width: 9000, height: 9000, place: { x: 0, y: 0, width: 0.5, height: 0.5 } }])).toEqual({ width: 3000, height: 3000 });
  });

  it('gives a transparent picture when every layer is at opacity 0, and skips unknown ids', () => {
    const pictures = new Map([[1, picture(['RG', 'BY'])]]);
    const layer = { id: 1, x: 0, y: 0, width: 2, height: 2, fit: 'cover', opacity: 0, blend: 'normal' };
    const out = composePictures({ width: 2, height: 2, layers: [layer, { ...layer, id: 5, opacity: 1 }] }, pictures);
    expect([...out.data].every((v) => v === 0)).toBe(true);
  });

  it('blends a layer over another: normal replaces, multiply darkens, screen lightens', () => {
    const pictures = new Map([[1, picture(['Y'])], [2, picture(['B'])]]);
    const over = (blend: string) => {
      const plan = { width: 1, height: 1, layers: [{ id: 1, x: 0, y: 0, width: 1, height: 1, fit: 'fit', opacity: 1, blend: 'normal' }, { id: 2, x: 0, y: 0, width: 1, height: 1, fit: 'fit', opacity: 1, blend }] };
      return [...composePictures(plan, pictures).data];
    };
    expect(over('normal')).toEqual([30, 60, 200, 255]);
    expect(over('multiply')).toEqual([28, 52, 31, 255]);
    expect(over('screen')).toEqual([242, 228, 209, 255]);
  });

  it('refuses a hostile plan size', () => {
    expect(() => composePictures({ width: 1e6, height: 1e6, layers: [] }, new Map())).toThrow(/Composed picture must be/);
  });
});

describe('inpainting', () => {
  it('changes nothing with an empty or an all-covering mask', () => {
    const p = gradient(6, 5);
    expect([...inpaintPicture(p, { width: 6, height: 5, data: new Uint8Array(30) }).data]).toEqual([...p.data]);
    expect([...inpaintPicture(p, { width: 6, height: 5, data: new Uint8Array(30).fill(255) }).data]).toEqual([...p.data]);
    expect(() => inpaintPicture(p, { width: 5, height: 6, data: new Uint8Array(30) })).toThrow('The remove mask does not match the picture.');
  });

  it('fills a hole in a flat colour with that colour', () => {
    const p = picture(['RRRRR', 'RRRRR', 'RRKRR', 'RRRRR', 'RRRRR']);
    const mask = new Uint8Array(25);
    mask[12] = 255;
    expect([...inpaintPicture(p, { width: 5, height: 5, data: mask }).data.subarray(48, 52)]).toEqual([220, 30, 40, 255]);
  });
});

describe('pictures', () => {
  it('scales copies down in linear light, colour weighted by alpha, never up', () => {
    expect([...scaledCopy(picture(['KW']), 1).data]).toEqual([188, 188, 188, 255]);
    expect([...scaledCopy(picture(['R.']), 1).data]).toEqual([220, 30, 40, 128]);
    expect(scaledCopy(picture(['RG']), 50)).toEqual(picture(['RG']));
  });

  it('turns a quarter clockwise', () => {
    const turned = turnPicture(picture(['RG', 'BY', 'KW']), 1);
    expect([turned.width, turned.height]).toEqual([3, 2]);
    expect(turned).toEqual(picture(['KBR', 'WYG']));
    expect(turnPicture(picture(['RG']), 3)).toEqual(picture(['G', 'R']));
  });

  it('enlarges only pictures small against the chart, keeping flat colours flat', () => {
    expect(enlargeFactor(400, 300, 200, 200)).toBe(1);
    expect(enlargeFactor(100, 80, 200, 200)).toBe(4);
    expect(enlargeFactor(390, 200, 200, 200)).toBe(1);
    const big = enlargePicture(picture(['RR', 'RR']), 3);
    expect([big.width, big.height]).toEqual([6, 6]);
    for (let i = 0; i < 36; i++) expect([...big.data.subarray(i * 4, i * 4 + 4)]).toEqual([220, 30, 40, 255]);
  });

  it('finds the block size of a 12 × 8 picture made of 4 × 4 blocks', () => {
    const rows = ['RRRRGGGGBBBB', 'RRRRGGGGBBBB', 'RRRRGGGGBBBB', 'RRRRGGGGBBBB', 'GGGGBBBBRRRR', 'GGGGBBBBRRRR', 'GGGGBBBBRRRR', 'GGGGBBBBRRRR'];
    expect(analysePicture(picture(rows))).toEqual({ distinctColors: 3, hasTransparency: false, pixelScale: 4, looksLikePixelArt: true });
    expect(detectPixelArt(picture(rows)).pixelScale).toBe(4);
  });

  it('tells pixel art at 64 colours from a picture with 65', () => {
    const colours = (n: number) => {
      const data = new Uint8ClampedArray(n * 4);
      for (let k = 0; k < n; k++) data.set([k * 3, 0, 0, 255], k * 4);
      return { width: n, height: 1, data };
    };
    expect(detectPixelArt(colours(64))).toMatchObject({ distinctColors: 64, looksLikePixelArt: true });
    expect(detectPixelArt(colours(65))).toMatchObject({ distinctColors: 65, looksLikePixelArt: false, pixelScale: 1 });
    expect(detectPixelArt(gradient(40, 40), 256).distinctColors).toBe(257);
  });
});

describe('craft photo defaults', () => {
  it.each([
    ['crossStitch', { widthCells: 40, maxColors: 8, cleanup: 1, mode: 'auto', cellAspect: 1 }],
    ['knitStranded', { widthCells: 32, maxColors: 4, cleanup: 2, mode: 'auto', maxColorsPerRow: 2 }],
    ['diamondPainting', { widthCells: 60, maxColors: 12, cleanup: 1 }],
    ['filet', { widthCells: 30, maxColors: 1, cleanup: 1 }],
  ])('%s', (craft, defaults) => {
    expect(craftPhotoDefaults(craft)).toMatchObject(defaults);
  });

  it('refuses an unknown craft, inherited names included', () => {
    expect(() => craftPhotoDefaults('quilting')).toThrow('Unknown craft "quilting".');
    expect(() => craftPhotoDefaults('__proto__')).toThrow('Unknown craft "__proto__".');
    expect(() => craftPhotoDefaults('constructor')).toThrow('Unknown craft "constructor".');
  });
});
