import { describe, expect, it } from 'vitest';
import {
  activeDismissals, checkColors, pairClear, pairCode, pairVerdict, readDismissals, suggestShades, touchingKeys, withDismissal, withoutDismissal, worstKind,
} from '../../../src/chart-tools/color-check';
import { lensPalette, simulateRgb } from '../../../src/chart-tools/color-vision';
import { deltaE2000Rgb } from '../../../src/core/color';
import { gridFrom } from './grid-art';
import { pairSymbols } from '../../../src/chart-tools/pair-symbols';
import { CHART_SYMBOLS, looksAlike, symbolById } from '../../../src/render/symbols';

const RED = { r: 200, g: 60, b: 40 };
const GREEN = { r: 110, g: 120, b: 40 };
const BLUE = { r: 30, g: 60, b: 200 };
const palette = [
  { key: 1, rgb: RED, symbolId: 'x' },
  { key: 2, rgb: GREEN, symbolId: 'o' },
  { key: 3, rgb: BLUE },
  { key: 4, rgb: { r: 203, g: 62, b: 42 } },
];
const K = { r: 1, g: 2, b: 3, s: 4 };

describe('checkColors', () => {
  it('lists red beside green as hard for green-weak eyes, suggesting the smaller colour for change', () => {
    const result = checkColors(gridFrom('rrrg\nrrrg', K), palette);
    expect(result.pairs).toHaveLength(1);
    const pair = result.pairs[0]!;
    expect(pair).toMatchObject({ a: 1, b: 2, sharedEdges: 2, change: 2, symbolsDiffer: true });
    expect(pair.kinds).toContain('deutan');
    expect(pair.normalDeltaE).toBeGreaterThanOrEqual(10);
    expect(worstKind(pair)).not.toBe('gray');
  });

  it.each([
    ['colours close for everyone', 'rrss\nrrss', {}],
    ['hard colours that never touch', 'rbg\nrbg', {}],
    ['a pair touching in 4 places when 5 are asked for', 'rg\nrg\nrg\nrg', { minSharedEdges: 5 }],
  ])('does not list %s', (_name, art, settings) => {
    expect(checkColors(gridFrom(art, K), palette, { minDeltaE: 10, minSharedEdges: 1, ...settings }).pairs).toEqual([]);
  });

  it('counts squares diagonally next to each other on the offset side of an offset grid as touching', () => {
    const grid = gridFrom('r.\n.g', K);
    expect(checkColors(grid, palette).pairs).toEqual([]);
    expect(checkColors(grid, palette, undefined, 'rows').pairs).toHaveLength(0);
    expect(checkColors(gridFrom('.r\ng.', K), palette, undefined, 'rows').pairs).toHaveLength(1);
  });

  it('skips a dismissed pair while both colours stay, and brings it back when one changes', () => {
    const grid = gridFrom('rg', K);
    const record = withDismissal([], palette, 2, 1);
    const active = activeDismissals(readDismissals(record), palette);
    const skipped = checkColors(grid, palette, undefined, null, new Set(active.map((d) => pairCode(d.a, d.b))));
    expect(skipped).toMatchObject({ pairs: [], dismissedCount: 1 });
    const changed = palette.map((e) => (e.key === 2 ? { ...e, rgb: { r: 112, g: 120, b: 40 } } : e));
    expect(activeDismissals(readDismissals(record), changed)).toEqual([]);
    expect(withoutDismissal(record.dismissed, 1, 2)).toBeNull();
  });

  it.each([
    ['the same key twice', 1, 1],
    ['a key not in the palette', 1, 9],
  ])('refuses to dismiss %s', (_name, a, b) => {
    expect(() => withDismissal([], palette, a, b)).toThrow(/1 and/);
  });

  it('ignores record entries that break the rules, including inherited names', () => {
    const record = JSON.parse('{"version":1,"dismissed":[{"a":2,"b":1,"rgbA":0,"rgbB":0},{"a":1,"b":70000,"rgbA":0,"rgbB":0},{"__proto__":{"a":1}},{"a":1,"b":2,"rgbA":1,"rgbB":2}]}');
    expect(readDismissals(record)).toEqual([{ a: 1, b: 2, rgbA: 1, rgbB: 2 }]);
  });

  it('says how many colours are in use, so a one-colour chart is told apart from a clean one', () => {
    expect(checkColors(gridFrom('rr', K), palette).colorsUsed).toBe(1);
  });
});

describe('shade suggestions', () => {
  it('offers shades close to the colour that are clear of the partner and of the neighbours it was clear of', () => {
    const out = suggestShades(GREEN, RED, [BLUE], null);
    expect(out.length).toBeGreaterThan(0);
    expect(out.length).toBeLessThanOrEqual(8);
    for (const s of out) {
      expect(pairClear(s.rgb, RED).clear).toBe(true);
      expect(pairClear(s.rgb, BLUE).clear).toBe(true);
      expect(s.shift).toBeLessThanOrEqual(30);
    }
    expect(out.map((s) => s.shift)).toEqual([...out.map((s) => s.shift)].sort((a, b) => a - b));
  });
});

describe('a colour beside its partner', () => {
  it.each([
    ['close for everyone', GREEN, { r: 112, g: 120, b: 40 }, 'everyone'],
    ['clear for everyone', { r: 0, g: 0, b: 0 }, { r: 255, g: 255, b: 255 }, 'clear'],
    ['hard for some eyes only', GREEN, RED, 'hard'],
  ] as const)('%s', (_, a, b, kind) => {
    const v = pairVerdict(a, b);
    expect(v.kind).toBe(kind);
    if (v.kind === 'hard') expect(v.eyes).toContain('deutan');
  });

  it('finds the colours a key touches, leaving out empty squares and itself', () => {
    // r r b
    // . r s
    const cells = [1, 1, 3, 0, 1, 4];
    expect(touchingKeys(cells, 3, 2, 1)).toEqual([3, 4]);
    expect(touchingKeys(cells, 3, 2, 3)).toEqual([1, 4]);
    expect(touchingKeys(cells, 3, 2, 9)).toEqual([]);
  });
});

describe('lens', () => {
  it('leaves the palette alone for normal eyes and simulates every colour otherwise', () => {
    expect(lensPalette(palette, 'normal')).toBe(palette);
    const gray = lensPalette(palette, 'gray');
    for (const e of gray) expect(e.rgb.r === e.rgb.g && e.rgb.g === e.rgb.b).toBe(true);
    expect(deltaE2000Rgb(simulateRgb(RED, 'deutan'), simulateRgb(GREEN, 'deutan'))).toBeLessThan(10);
  });
});

describe('pairSymbols', () => {
  const DARK = { r: 40, g: 30, b: 60 };
  const LIGHT = { r: 230, g: 220, b: 120 };
  const others = (ids: string[]) => ids.map((symbolId, i) => ({ key: 10 + i, rgb: BLUE, symbolId }));

  it('gives two free, unlike symbols of different families, the denser one to the darker colour', () => {
    const taken = others(CHART_SYMBOLS.slice(0, 6).map((s) => s.id));
    for (const [a, b] of [[1, 2], [2, 1]] as const) {
      const palette = [{ key: 1, rgb: LIGHT, symbolId: 'x' }, { key: 2, rgb: DARK, symbolId: 'y' }, ...taken];
      const chosen = pairSymbols(palette, a, b)!;
      const light = symbolById(chosen.get(1)!)!, dark = symbolById(chosen.get(2)!)!;
      expect(dark.density).toBeGreaterThan(light.density);
      expect(dark.family).not.toBe(light.family);
      expect(looksAlike(dark.id, light.id)).toBe(false);
      for (const t of taken) expect(looksAlike(t.symbolId, dark.id) || looksAlike(t.symbolId, light.id)).toBe(false);
      // The first symbols of the set are tried first.
      const first = CHART_SYMBOLS.slice(0, 30).map((s) => s.id);
      expect(first).toContain(dark.id);
      expect(first).toContain(light.id);
    }
  });

  it('looks past the first symbols when they are all taken, and answers null when nothing is free', () => {
    const palette = (ids: string[]) => [{ key: 1, rgb: LIGHT, symbolId: '' }, { key: 2, rgb: DARK, symbolId: '' }, ...others(ids)];
    const firstTaken = pairSymbols(palette(CHART_SYMBOLS.slice(0, 30).map((s) => s.id)), 1, 2)!;
    expect(CHART_SYMBOLS.findIndex((s) => s.id === firstTaken.get(1))).toBeGreaterThanOrEqual(30);
    expect(pairSymbols(palette(CHART_SYMBOLS.map((s) => s.id)), 1, 2)).toBeNull();
    expect(pairSymbols(palette([]), 1, 9)).toBeNull();
  });
});
