import { describe, expect, it } from 'vitest';
import {
  closenessWord,
  closestItems,
  contrastRatio,
  createNearestColorFinder,
  deltaE2000,
  deltaE2000Rgb,
  labToRgb,
  lightness,
  packRgb,
  paletteMergePlan,
  parseHex,
  rgbToHex,
  rgbToLab,
  sanitizeThresholds,
  shades,
  simulateVision,
  suggestedColorCount,
  type Rgb,
} from '../../../src/core';
import { seededRandom } from './helpers';

// Reference pairs of Sharma, Wu and Dalal (2005), "The CIEDE2000 color-difference formula:
// implementation notes, supplementary test data, and mathematical observations".
// Columns: L1 a1 b1 L2 a2 b2 ΔE00.
const SHARMA_PAIRS: readonly (readonly number[])[] = [
  [50.0, 2.6772, -79.7751, 50.0, 0.0, -82.7485, 2.0425],
  [50.0, 3.1571, -77.2803, 50.0, 0.0, -82.7485, 2.8615],
  [50.0, 2.8361, -74.02, 50.0, 0.0, -82.7485, 3.4412],
  [50.0, -1.3802, -84.2814, 50.0, 0.0, -82.7485, 1.0],
  [50.0, -1.1848, -84.8006, 50.0, 0.0, -82.7485, 1.0],
  [50.0, -0.9009, -85.5211, 50.0, 0.0, -82.7485, 1.0],
  [50.0, 0.0, 0.0, 50.0, -1.0, 2.0, 2.3669],
  [50.0, -1.0, 2.0, 50.0, 0.0, 0.0, 2.3669],
  [50.0, 2.49, -0.001, 50.0, -2.49, 0.0009, 7.1792],
  [50.0, 2.49, -0.001, 50.0, -2.49, 0.001, 7.1792],
  [50.0, 2.49, -0.001, 50.0, -2.49, 0.0011, 7.2195],
  [50.0, 2.49, -0.001, 50.0, -2.49, 0.0012, 7.2195],
  [50.0, -0.001, 2.49, 50.0, 0.0009, -2.49, 4.8045],
  [50.0, -0.001, 2.49, 50.0, 0.001, -2.49, 4.8045],
  [50.0, -0.001, 2.49, 50.0, 0.0011, -2.49, 4.7461],
  [50.0, 2.5, 0.0, 50.0, 0.0, -2.5, 4.3065],
  [50.0, 2.5, 0.0, 73.0, 25.0, -18.0, 27.1492],
  [50.0, 2.5, 0.0, 61.0, -5.0, 29.0, 22.8977],
  [50.0, 2.5, 0.0, 56.0, -27.0, -3.0, 31.903],
  [50.0, 2.5, 0.0, 58.0, 24.0, 15.0, 19.4535],
  [50.0, 2.5, 0.0, 50.0, 3.1736, 0.5854, 1.0],
  [50.0, 2.5, 0.0, 50.0, 3.2972, 0.0, 1.0],
  [50.0, 2.5, 0.0, 50.0, 1.8634, 0.5757, 1.0],
  [50.0, 2.5, 0.0, 50.0, 3.2592, 0.335, 1.0],
  [60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644],
  [63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.263],
  [61.2901, 3.7196, -5.3901, 61.4292, 2.248, -4.962, 1.8731],
  [35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645],
  [22.7233, 20.0904, -46.694, 23.0331, 14.973, -42.5619, 2.0373],
  [36.4612, 47.858, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146],
  [90.8027, -2.0831, 1.441, 91.1528, -1.6435, 0.0447, 1.4441],
  [90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381],
  [6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377],
  [2.0776, 0.0795, -1.135, 0.9033, -0.0636, -0.5514, 0.9082],
];

const randomRgb = (rand: () => number): Rgb => ({
  r: Math.floor(rand() * 256),
  g: Math.floor(rand() * 256),
  b: Math.floor(rand() * 256),
});

describe('CIEDE2000', () => {
  it.each(SHARMA_PAIRS.map((p, i) => [i + 1, p] as const))('reference pair %i', (_n, p) => {
    const [L1, a1, b1, L2, a2, b2, expected] = p as number[];
    const lab1 = { L: L1!, a: a1!, b: b1! };
    const lab2 = { L: L2!, a: a2!, b: b2! };
    expect(deltaE2000(lab1, lab2)).toBeCloseTo(expected!, 4);
    expect(deltaE2000(lab2, lab1)).toBeCloseTo(expected!, 4);
  });

  it('is 0 for a colour with itself', () => {
    expect(deltaE2000Rgb({ r: 12, g: 200, b: 77 }, { r: 12, g: 200, b: 77 })).toBe(0);
  });
});

describe('colour conversions', () => {
  it('maps white to L* 100 and black to 0', () => {
    const white = rgbToLab({ r: 255, g: 255, b: 255 });
    expect(white.L).toBeCloseTo(100, 3);
    expect(Math.abs(white.a)).toBeLessThan(0.01);
    expect(Math.abs(white.b)).toBeLessThan(0.01);
    const black = rgbToLab({ r: 0, g: 0, b: 0 });
    expect([black.L, black.a, black.b]).toEqual([0, 0, 0]);
  });

  it('round-trips every sampled sRGB colour through Lab', () => {
    const rand = seededRandom(7);
    for (let i = 0; i < 2000; i++) {
      const c = randomRgb(rand);
      expect(labToRgb(rgbToLab(c))).toEqual(c);
    }
  });

  it.each([
    ['#abc', { r: 170, g: 187, b: 204 }],
    ['abc', { r: 170, g: 187, b: 204 }],
    ['  #A0b1C2 ', { r: 160, g: 177, b: 194 }],
  ])('parses %j', (text, rgb) => {
    expect(parseHex(text)).toEqual(rgb);
  });

  it.each(['#abcd', '', '#ggg', '12345'])('refuses %j', (text) => {
    expect(() => parseHex(text)).toThrow(new RangeError(`Not a hex color: "${text}"`));
  });

  it('writes lower-case hex and packs clamped channels', () => {
    expect(rgbToHex({ r: 170, g: 11, b: 255 })).toBe('#aa0bff');
    expect(packRgb({ r: 300, g: -4, b: 1.4 })).toBe(255 * 65536 + 1);
  });

  it('measures contrast and closeness', () => {
    expect(contrastRatio({ r: 0, g: 0, b: 0 }, { r: 255, g: 255, b: 255 })).toBeCloseTo(21, 6);
    expect([closenessWord(6), closenessWord(6.01), closenessWord(12), closenessWord(12.5)]).toEqual([
      'veryClose',
      'close',
      'close',
      'notClose',
    ]);
    expect(sanitizeThresholds({ veryClose: 20, close: 8 })).toEqual({ veryClose: 20, close: 20 });
    expect(sanitizeThresholds({ veryClose: -1, close: 'x' })).toEqual({ veryClose: 6, close: 12 });
  });

  it('simulates grey vision by keeping L* only', () => {
    const grey = simulateVision({ r: 200, g: 40, b: 90 }, 'gray');
    expect(grey.r).toBe(grey.g);
    expect(grey.g).toBe(grey.b);
    expect(lightness(grey)).toBeCloseTo(lightness({ r: 200, g: 40, b: 90 }), 0);
    expect(simulateVision({ r: 255, g: 255, b: 255 }, 'deutan')).toEqual({ r: 255, g: 255, b: 255 });
  });
});

describe('nearest-colour finder', () => {
  it('agrees with a brute-force scan on random palettes', () => {
    const rand = seededRandom(42);
    for (const size of [1, 2, 40, 40, 300]) {
      const palette = Array.from({ length: size }, (_, i) => ({ key: i + 1, rgb: randomRgb(rand) }));
      const finder = createNearestColorFinder(palette);
      for (let q = 0; q < 300; q++) {
        const colour = randomRgb(rand);
        const lab = rgbToLab(colour);
        let best = 0;
        palette.forEach((p, i) => {
          if (deltaE2000(lab, rgbToLab(p.rgb)) < deltaE2000(lab, rgbToLab(palette[best]!.rgb))) best = i;
        });
        expect(finder.nearestLab(lab).key).toBe(palette[best]!.key);
        const answer = finder.nearest(colour);
        expect(answer.key).toBe(palette[best]!.key);
        expect(answer.deltaE).toBeCloseTo(deltaE2000(lab, rgbToLab(palette[best]!.rgb)), 10);
        expect(finder.nearest(colour)).toEqual(answer); // from the cache
      }
    }
  });

  it('returns the first of identical candidates, skips excluded keys and refuses an empty set', () => {
    const red = { r: 255, g: 0, b: 0 };
    const finder = createNearestColorFinder([
      { key: 4, rgb: red },
      { key: 2, rgb: red },
      { key: 9, rgb: { r: 250, g: 5, b: 5 } },
    ]);
    expect(finder.nearest(red)).toEqual({ key: 4, deltaE: 0 });
    expect(createNearestColorFinder([{ key: 4, rgb: red }, { key: 9, rgb: { r: 0, g: 0, b: 255 } }], { exclude: [4] }).nearest(red).key).toBe(9);
    expect(() => createNearestColorFinder([{ key: 4, rgb: red }], { exclude: [4] })).toThrow(
      new RangeError('createNearestColorFinder: no candidate colors.'),
    );
  });

  it('empties a full cache before storing the next answer', () => {
    const finder = createNearestColorFinder([{ key: 1, rgb: { r: 0, g: 0, b: 0 } }], { maxCacheEntries: 3 });
    for (let i = 0; i < 3; i++) finder.nearest({ r: i, g: 0, b: 0 });
    expect(finder.cacheSize).toBe(3);
    finder.nearest({ r: 3, g: 0, b: 0 });
    expect(finder.cacheSize).toBe(1);
    finder.clearCache();
    expect(finder.cacheSize).toBe(0);
    expect(createNearestColorFinder([{ key: 1, rgb: { r: 0, g: 0, b: 0 } }]).cacheSize).toBe(0);
  });
});

describe('palette merge plan', () => {
  it('first merges the near pair into the colour with more squares', () => {
    const plan = paletteMergePlan([
      { key: 1, rgb: { r: 120, g: 60, b: 60 }, count: 50 },
      { key: 2, rgb: { r: 123, g: 61, b: 60 }, count: 10 },
      { key: 3, rgb: { r: 20, g: 120, b: 220 }, count: 30 },
      { key: 4, rgb: { r: 0, g: 0, b: 0 }, count: 0 },
    ]);
    expect(plan.keys).toEqual([1, 2, 3]);
    expect(plan.merges[0]).toMatchObject({ from: 2, into: 1, remaining: 2 });
    expect(plan.merges[0]!.deltaE).toBeLessThan(2.5);
    expect(plan.merges[1]).toMatchObject({ from: 3, into: 1, remaining: 1 });
    expect(suggestedColorCount(plan)).toBe(2);
    expect(suggestedColorCount(plan, plan.merges[0]!.deltaE)).toBe(3); // first merge already at the threshold
    expect(suggestedColorCount({ keys: [1], merges: [] })).toBe(1);
  });
});

describe('shades and closest items', () => {
  it('alternates lighter and darker shades that stay inside 0…100', () => {
    const mid = shades({ r: 128, g: 100, b: 90 });
    expect(mid.slice(0, 4).map((s) => s.id)).toEqual(['lighter-4', 'darker-4', 'lighter-8', 'darker-8']);
    const pale = { r: 250, g: 250, b: 250 };
    expect(lightness(pale)).toBeCloseTo(98, 0);
    const list = shades(pale);
    expect(list.every((s) => s.id.startsWith('darker-'))).toBe(true);
    expect(list).toHaveLength(10);
  });

  it('lists the n closest items with ties by position', () => {
    const items = [
      { name: 'a', c: { r: 0, g: 0, b: 255 } },
      { name: 'b', c: { r: 10, g: 10, b: 10 } },
      { name: 'c', c: { r: 10, g: 10, b: 10 } },
      { name: 'd', c: { r: 255, g: 255, b: 255 } },
    ];
    const found = closestItems({ r: 0, g: 0, b: 0 }, items, (i) => i.c, 2);
    expect(found.map((f) => f.item.name)).toEqual(['b', 'c']);
  });
});
