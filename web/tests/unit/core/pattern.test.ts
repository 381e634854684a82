import { describe, expect, it } from 'vitest';
import {
  assignSymbols,
  cellAt,
  checkGridShape,
  colorCounts,
  colorCountTable,
  CoreError,
  createPattern,
  decodeRle,
  encodeRle,
  highestKey,
  letterLabel,
  newChartId,
  nextAbbreviation,
  orderedPalette,
  overflowLabel,
  PATTERN_FIELD_ORDER,
  patternFieldsInOrder,
  roundHalfEven,
  roundHalfUp,
  rowColumnNumbering,
  shownColumnNumber,
  shownRowNumber,
  type CreatePatternOptions,
  type PaletteEntry,
} from '../../../src/core';

const entry = (key: number, extra: Partial<PaletteEntry> = {}): PaletteEntry => ({
  key,
  name: `c${key}`,
  abbrev: '',
  rgb: { r: 1, g: 2, b: 3 },
  symbolId: '',
  order: key,
  ...extra,
});

const bigPalette = (n: number) => Array.from({ length: n }, (_, i) => entry(i + 1));

function refusal(options: Partial<CreatePatternOptions>): { code: string; message: string } | null {
  try {
    createPattern({ craft: 'c2c', cols: 10, rows: 10, ...options } as CreatePatternOptions);
    return null;
  } catch (e) {
    expect(e).toBeInstanceOf(CoreError);
    expect((e as CoreError).name).toBe('CoreError');
    return { code: (e as CoreError).code, message: (e as CoreError).message };
  }
}

describe('createPattern refusals', () => {
  it.each<[string, Partial<CreatePatternOptions>, string, string]>([
    ['unknown craft', { craft: 'knitting' as never }, 'INVALID_ARGUMENT', 'Unknown craft mode "knitting".'],
    ['zero columns', { cols: 0, rows: 5 }, 'INVALID_ARGUMENT', 'Grid size must be positive integers (got 0×5).'],
    ['fractional columns', { cols: 2.5, rows: 5 }, 'INVALID_ARGUMENT', 'Grid size must be positive integers (got 2.5×5).'],
    ['NaN rows', { rows: NaN }, 'INVALID_ARGUMENT', 'Grid size must be positive integers (got 10×NaN).'],
    ['too wide', { cols: 2001, rows: 1 }, 'LIMIT_EXCEEDED', 'Grid 2001×1 exceeds the 2000×2000 limit.'],
    ['gauge zero', { gauge: { stitchesPer4in: 0, rowsPer4in: 1, cellStitches: 1, cellRows: 1 } }, 'INVALID_ARGUMENT', 'Gauge values must be finite numbers greater than 0.'],
    ['gauge waste negative', { gauge: { stitchesPer4in: 1, rowsPer4in: 1, cellStitches: 1, cellRows: 1, wastePercent: -1 } }, 'INVALID_ARGUMENT', 'yardsPerCell / wastePercent must be finite numbers ≥ 0.'],
    ['palette too long', { palette: bigPalette(65535) }, 'LIMIT_EXCEEDED', 'Palette exceeds 65534 entries.'],
    ['key 0', { palette: [entry(0)] }, 'INVALID_ARGUMENT', 'Palette key must be an integer 1..65535 (got 0).'],
    ['key 65536', { palette: [entry(65536)] }, 'INVALID_ARGUMENT', 'Palette key must be an integer 1..65535 (got 65536).'],
    ['name not text', { palette: [entry(1, { name: 5 as never })] }, 'INVALID_ARGUMENT', 'Palette entry name, abbrev and symbolId must be strings.'],
    ['order infinite', { palette: [entry(1, { order: Infinity })] }, 'INVALID_ARGUMENT', 'Palette entry order must be a finite number.'],
    ['channel 256', { palette: [entry(1, { rgb: { r: 256, g: 0, b: 0 } })] }, 'INVALID_ARGUMENT', 'RGB channels must be integers 0..255.'],
    ['variegated fraction', { palette: [entry(1, { variegated: [{ r: 1.5, g: 0, b: 0 }] })] }, 'INVALID_ARGUMENT', 'RGB channels must be integers 0..255.'],
    ['print colour', { palette: [entry(1, { printSymbolColor: { r: 0, g: -1, b: 0 } })] }, 'INVALID_ARGUMENT', 'RGB channels must be integers 0..255.'],
    ['duplicate key', { palette: [entry(3), entry(3)] }, 'DUPLICATE_PALETTE_KEY', 'Duplicate palette key 3.'],
    ['fabric count', { fabric: { count: 0, color: { r: 0, g: 0, b: 0 } } }, 'INVALID_ARGUMENT', 'Fabric count must be a finite number greater than 0.'],
    ['fabric colour', { fabric: { count: 14, color: { r: 0, g: 0, b: 300 } } }, 'INVALID_ARGUMENT', 'RGB channels must be integers 0..255.'],
    ['unknown units', { units: 'cubits' as never }, 'INVALID_ARGUMENT', 'Unknown units "cubits".'],
  ])('%s', (_name, options, code, message) => {
    expect(refusal(options)).toEqual({ code, message });
  });

  it('accepts the limits themselves', () => {
    const big = createPattern({ craft: 'c2c', cols: 2000, rows: 2000 });
    expect(big.cells.length).toBe(4_000_000);
    expect(createPattern({ craft: 'c2c', cols: 1, rows: 1, palette: bigPalette(65534) }).palette).toHaveLength(65534);
    expect(createPattern({ craft: 'c2c', cols: 1, rows: 1, palette: [entry(65535)] }).palette[0]!.key).toBe(65535);
  });
});

describe('createPattern defaults', () => {
  const now = new Date('2026-03-04T05:06:07.089Z');

  it('makes a cross-stitch chart with fabric, no gauge, top-down numbering', () => {
    const p = createPattern({ craft: 'crossStitch', cols: 3, rows: 2, now, title: 'Rose', id: 'x' });
    expect('gauge' in p).toBe(false);
    expect(p.fabric).toEqual({ count: 14, color: { r: 255, g: 255, b: 255 } });
    expect(p.instructions.rowNumbering).toBe('topDown');
    expect(p.meta).toEqual({ title: 'Rose', designer: '', copyright: '', notes: '', createdAt: '2026-03-04T05:06:07.089Z', updatedAt: '2026-03-04T05:06:07.089Z' });
    expect(Array.from(p.cells)).toEqual([0, 0, 0, 0, 0, 0]);
    expect(p.units).toBe('imperial');
    expect(p.palette.map((e) => [e.key, e.name, e.abbrev, e.order])).toEqual([[1, 'White', 'A', 0], [2, 'Black', 'B', 1]]);
    expect(Object.keys(p)).toEqual(PATTERN_FIELD_ORDER.filter((f) => f !== 'gauge'));
  });

  it('makes a bead-loom chart worked left to right, with its own copies of the inputs', () => {
    const palette = [entry(5)];
    const gauge = { stitchesPer4in: 10, rowsPer4in: 10, cellStitches: 1, cellRows: 1 };
    const p = createPattern({ craft: 'beadLoom', cols: 4, rows: 4, palette, gauge, units: 'metric' });
    expect(p.instructions).toEqual({ startCorner: 'bottomRight', leftHanded: false, rowOrder: 'leftToRight', rowNumbering: 'bottomUp', colorNaming: 'letters', terms: 'US', c2cTile: 'dc' });
    palette[0]!.rgb.r = 99;
    gauge.rowsPer4in = 99;
    expect(p.palette[0]!.rgb.r).toBe(1);
    expect(p.gauge!.rowsPer4in).toBe(10);
    expect(p.units).toBe('metric');
    expect('fabric' in p).toBe(false);
  });

  it('makes version-4 ids', () => {
    const ids = new Set(Array.from({ length: 20 }, () => newChartId()));
    expect(ids.size).toBe(20);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('lists the fields in their fixed order, unknown ones last', () => {
    const p = createPattern({ craft: 'c2c', cols: 1, rows: 1 });
    const shuffled = Object.fromEntries([['zz', 1], ...Object.entries(p).reverse()]) as typeof p;
    expect(patternFieldsInOrder(shuffled).map(([k]) => k)).toEqual([...PATTERN_FIELD_ORDER.filter((f) => f !== 'fabric'), 'zz']);
  });
});

describe('reading a chart', () => {
  const p = createPattern({ craft: 'knitStranded', cols: 3, rows: 2, palette: [entry(7, { order: 2 }), entry(4, { order: 1 }), entry(9, { order: 1 })] });
  p.cells.set([7, 7, 0, 4, 0, 12]);

  it('counts colours, with empty squares only when asked', () => {
    expect([...colorCounts(p)]).toEqual([[4, 1], [7, 2], [12, 1]]);
    expect(colorCounts(p, true).get(0)).toBe(2);
    expect(colorCounts({ cells: new Uint16Array(4) })).toEqual(new Map());
    expect(colorCountTable(p.cells).keys).toEqual([0, 4, 7, 12]);
  });

  it('reads cells, keys, order and numbering', () => {
    expect([cellAt(p, 2, 1), cellAt(p, 3, 0), cellAt(p, 0.5, 0), cellAt(p, -1, 0)]).toEqual([12, undefined, undefined, undefined]);
    expect(highestKey(p)).toBe(12);
    expect(highestKey(createPattern({ craft: 'c2c', cols: 1, rows: 1, palette: [] }))).toBe(0);
    expect(orderedPalette(p).map((e) => e.key)).toEqual([4, 9, 7]);
    const numbering = rowColumnNumbering(p);
    expect(numbering).toEqual({ rows: 'bottomUp', cols: 'rightToLeft' });
    expect([shownRowNumber(numbering, 2, 0), shownColumnNumber(numbering, 3, 0)]).toEqual([2, 3]);
    const top = rowColumnNumbering(createPattern({ craft: 'crossStitch', cols: 1, rows: 1 }));
    expect([shownRowNumber(top, 2, 0), shownColumnNumber(top, 3, 0)]).toEqual([1, 1]);
  });

  it('checks bare grids', () => {
    expect(() => checkGridShape({ cols: 0, rows: 2, cells: [] })).toThrow(new RangeError('Grid must be at least 1x1 with integer dimensions (got 0x2).'));
    expect(() => checkGridShape({ cols: 2, rows: 2, cells: [1, 2, 3] })).toThrow(new RangeError('Grid cells length 3 does not equal cols*rows (4).'));
  });
});

describe('labels', () => {
  it('makes letter, overflow and next labels', () => {
    expect([0, 25, 26, 27, 701, 702].map(letterLabel)).toEqual(['A', 'Z', 'AA', 'AB', 'ZZ', 'AAA']);
    expect(() => letterLabel(-1)).toThrow(new RangeError('letterLabel: bad index -1'));
    expect(() => letterLabel(1.5)).toThrow(RangeError);
    expect([0, 8, 9, 18].map(overflowLabel)).toEqual(['A1', 'A9', 'B1', 'C1']);
    expect(nextAbbreviation(new Set(['A', 'B']))).toBe('C');
    expect(nextAbbreviation(new Set(['B']))).toBe('A');
  });
});

describe('assignSymbols', () => {
  const symbols = Array.from({ length: 8 }, (_, i) => ({ id: `s${i}`, density: (8 - i) / 8 })).reverse();
  const dark = { key: 1, rgb: { r: 10, g: 10, b: 10 } };
  const mid = { key: 2, rgb: { r: 128, g: 128, b: 128 } };
  const light = { key: 3, rgb: { r: 245, g: 245, b: 245 } };

  it('gives the darkest the densest, the lightest the sparsest and the middle position 4', () => {
    const result = assignSymbols([light, dark, mid], symbols);
    // Density order: s0 (1.0) … s7 (0.125); position 4 = s4 after rounding 3.5 half up.
    expect(Object.fromEntries(result)).toEqual({
      1: { kind: 'symbol', symbolId: 's0' },
      2: { kind: 'symbol', symbolId: 's4' },
      3: { kind: 'symbol', symbolId: 's7' },
    });
  });

  it('honours locks once, gives one colour the density nearest its darkness and labels the overflow', () => {
    const two = [{ id: 'a', density: 0.9 }, { id: 'b', density: 0.2 }, { id: 'a', density: 0.1 }];
    const locked = new Map([[1, 'b'], [2, 'b']]);
    const result = assignSymbols([dark, { ...mid, count: 5 }, { ...light, count: 9 }], two, { locked });
    expect(result.get(1)).toEqual({ kind: 'symbol', symbolId: 'b' });
    // Only "a" is left; the colour with more squares gets it, the other overflows.
    expect(result.get(3)).toEqual({ kind: 'symbol', symbolId: 'a' });
    expect(result.get(2)).toEqual({ kind: 'label', label: 'A1' });
    const single = assignSymbols([light], [{ id: 'x', density: 0.9 }, { id: 'y', density: 0.05 }]);
    expect(single.get(3)).toEqual({ kind: 'symbol', symbolId: 'y' });
  });
});

describe('rounding and run-length lists', () => {
  it.each([
    [0.5, 0, 1], [1.5, 2, 2], [2.5, 2, 3], [-0.5, 0, 0], [-1.5, -2, -1], [3.49, 3, 3], [2.51, 3, 3],
  ])('%d → half-even %d, half-up %d', (x, even, up) => {
    expect(roundHalfEven(x)).toBe(even);
    expect(roundHalfUp(x)).toBe(up);
  });

  it('round-trips run-length lists and refuses damaged ones', () => {
    const values = Uint16Array.from([0, 0, 5, 5, 5, 65535, 0]);
    const rle = encodeRle(values);
    expect(rle).toEqual({ e: 'rle1', d: [0, 2, 5, 3, 65535, 1, 0, 1] });
    expect(decodeRle(rle, 7)).toEqual(values);
    expect(Array.from(decodeRle(rle, 4)!)).toEqual([0, 0, 5, 5]);
    expect(Array.from(decodeRle({ e: 'rle1', d: [3, 2] }, 4)!)).toEqual([3, 3, 0, 0]);
    for (const bad of [{ e: 'rle1', d: [1, 0] }, { e: 'rle1', d: [65536, 1] }, { e: 'rle1', d: [1.5, 1] }, { e: 'rle2', d: [] }, null, { e: 'rle1', d: [1] }]) {
      expect(decodeRle(bad, 4)).toBeNull();
    }
    expect(decodeRle({ e: 'rle1', d: [2, 1] }, 1, 1)).toBeNull();
  });
});
