import { describe, expect, it } from 'vitest';
import {
  CHART_SYMBOLS, LOOK_ALIKE_PAIRS, chartSymbolProvider, looksAlike, pickSymbols, symbolById,
} from '../../../src/render/symbols';
import { inkShare, pixelDifference, rasterisePath } from './raster';

describe('chart symbol set', () => {
  it('holds 120 unique kebab-case ids with names, densities and the family sizes', () => {
    expect(CHART_SYMBOLS).toHaveLength(120);
    expect(new Set(CHART_SYMBOLS.map((s) => s.id)).size).toBe(120);
    const families: Record<string, number> = {};
    for (const s of CHART_SYMBOLS) {
      expect(s.id).toMatch(/^[a-z0-9]+(-[a-z0-9]+)*$/);
      expect(s.name.trim().length).toBeGreaterThan(3);
      families[s.family] = (families[s.family] ?? 0) + 1;
    }
    expect(families).toEqual({
      circle: 6, square: 11, triangle: 10, cross: 8, diamond: 6, heart: 2, star: 3, 'dot-pattern': 12, 'half-fill': 15,
      bar: 10, arrow: 10, wave: 2, composite: 7, semicircle: 4, checker: 2, drop: 1, polygon: 7, wedge: 4,
    });
    expect(CHART_SYMBOLS.slice(0, 4).map((s) => s.id)).toEqual(['circle-filled', 'square-hollow', 'triangle-up-filled', 'x-bold']);
    expect(CHART_SYMBOLS[119].id).toBe('diamond-small-hollow');
  });

  it('keeps the seven given drawings as they are', () => {
    expect(symbolById('square-hollow')?.d).toBe('M16 16H84V84H16ZM27 27V73H73V27Z');
    expect(symbolById('plus-bold')?.d).toBe('M43 16H57V43H84V57H57V84H43V57H16V43H43Z');
  });

  it('inks close to each listed density when rasterised even-odd', () => {
    const off = CHART_SYMBOLS.map((s) => ({ id: s.id, listed: s.density, measured: inkShare(s.d) }))
      .filter((r) => Math.abs(r.measured - r.listed) > 0.015);
    expect(off).toEqual([]);
  });

  it('draws every symbol inside the box with some margin', () => {
    for (const s of CHART_SYMBOLS) {
      const cov = rasterisePath(s.d, 100);
      let edgeInk = 0;
      for (let i = 0; i < 100; i++) edgeInk += cov[i] + cov[9900 + i] + cov[i * 100] + cov[i * 100 + 99];
      expect(edgeInk, s.id).toBeLessThan(1e-3);
    }
  });

  it('tells every look-alike pair apart at 12 px', () => {
    const weak = LOOK_ALIKE_PAIRS.map(([a, b]) => ({
      pair: `${a}/${b}`,
      diff: pixelDifference(rasterisePath(symbolById(a)!.d, 12), rasterisePath(symbolById(b)!.d, 12)),
    })).filter((r) => r.diff < 3);
    expect(weak).toEqual([]);
  });

  it('lists 80 pairs of known ids and answers looksAlike either way round', () => {
    expect(LOOK_ALIKE_PAIRS).toHaveLength(80);
    for (const [a, b] of LOOK_ALIKE_PAIRS) { expect(symbolById(a)).toBeDefined(); expect(symbolById(b)).toBeDefined(); }
    expect(looksAlike('x-bold', 'plus-bold')).toBe(true);
    expect(looksAlike('plus-bold', 'x-bold')).toBe(true);
    expect(looksAlike('x-bold', 'square-filled')).toBe(false);
    expect(looksAlike('drop', 'drop')).toBe(true);
  });

  it('gives the renderer a drawing for known ids only', () => {
    expect(chartSymbolProvider.getPath('drop')).toEqual({ d: symbolById('drop')!.d, viewBox: 100 });
    expect(chartSymbolProvider.getPath('no-such-symbol')).toBeNull();
  });
});

describe('pickSymbols', () => {
  it.each([
    [2, ['circle-filled', 'square-hollow']],
    [0, []],
    [-3, []],
    [2.9, ['circle-filled', 'square-hollow']],
  ])('picks %s', (n, ids) => {
    expect(pickSymbols(n).map((s) => s.id)).toEqual(ids);
  });

  it('returns the whole set densest first, equal densities in set order', () => {
    const all = pickSymbols(500);
    expect(all).toHaveLength(120);
    for (let i = 1; i < all.length; i++) expect(all[i - 1].density).toBeGreaterThanOrEqual(all[i].density);
    const quarter = all.filter((s) => s.density === 0.34).map((s) => s.id);
    expect(quarter).toEqual(CHART_SYMBOLS.filter((s) => s.density === 0.34).map((s) => s.id));
  });

  it('skips look-alikes while others remain', () => {
    const ids = pickSymbols(40).map((s) => s.id);
    for (const a of ids) for (const b of ids) if (a !== b) expect(looksAlike(a, b), `${a}/${b}`).toBe(false);
    expect(ids).not.toContain('plus-bold'); // x-bold came first
  });
});
