import { describe, expect, it } from 'vitest';
import { oklabToRgb, rgbToOklab, type Rgb } from '../../../src/core';
import { convertPhotoToChart, finish, photoPasses, type PhotoRunSettings } from '../../../src/photo';
import { EDGE_DEFAULTS, readEdgeSettings } from '../../../src/photo/edges/edge-settings';
import { cleanIslands } from '../../../src/photo/edges/islands';
import { outlineKeyOf, outlinePockets } from '../../../src/photo/edges/outline';
import { rareColourMerge } from '../../../src/photo/edges/rare-merge';
import { bandPass, notchPass, snapEdges } from '../../../src/photo/edges/snap-edges';
import { removeStaircases, thicken, thinLines } from '../../../src/photo/edges/line-drawing';
import { cellRows } from './fixtures/pictures';

type Legend = Record<string, Rgb | null>;

/** A picture one pixel a letter of the legend; null is transparent. */
function drawn(rows: readonly string[], legend: Legend) {
  const height = rows.length, width = rows[0]!.length;
  const data = new Uint8ClampedArray(width * height * 4);
  rows.forEach((row, y) => [...row].forEach((letter, x) => {
    const c = legend[letter];
    if (c) data.set([c.r, c.g, c.b, 255], (y * width + x) * 4);
  }));
  return { width, height, data };
}

/** The grid snapping works on, from letters. */
function snapGrid(rows: readonly string[], legend: Legend) {
  const p = drawn(rows, legend);
  const n = p.width * p.height;
  const rgb = new Uint8Array(n * 3), lab = new Float32Array(n * 3), state = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    rgb.set(p.data.subarray(i * 4, i * 4 + 3), i * 3);
    lab.set(rgbToOklab(rgb[i * 3]!, rgb[i * 3 + 1]!, rgb[i * 3 + 2]!), i * 3);
    state[i] = p.data[i * 4 + 3]! ? 1 : 0;
  }
  return { cols: p.width, rows: p.height, rgb, lab, state };
}

const between = (a: Rgb, b: Rgb, t: number): Rgb => {
  const x = rgbToOklab(a.r, a.g, a.b), y = rgbToOklab(b.r, b.g, b.b);
  return oklabToRgb(x[0]! + t * (y[0]! - x[0]!), x[1]! + t * (y[1]! - x[1]!), x[2]! + t * (y[2]! - x[2]!));
};

const A = { r: 200, g: 200, b: 200 }, B = { r: 206, g: 206, b: 206 }, C = { r: 220, g: 30, b: 40 };
const BLUE = { r: 40, g: 40, b: 200 }, YELLOW = { r: 230, g: 200, b: 40 };
const ramp: Legend = Object.fromEntries([...'0123456789'].map((d) => [d, oklabToRgb(0.3 + 0.06 * Number(d), 0.05, 0.02)]));

describe('edge snapping', () => {
  it.each<[string, string[], Legend, Partial<typeof EDGE_DEFAULTS>, boolean, number[]]>([
    ['a one-square line of a third colour between similar areas survives', ['AAACBBB', 'AAACBBB', 'AAACBBB'], { A, B, C }, {}, true, []],
    ['a line against transparent squares survives when outlines are looked for', ['AAC...', 'AAC...', 'AAC...'], { A, C, '.': null }, {}, true, []],
    ['a transition square between two flat areas joins the nearer side', ['AAAMYYY', 'AAAMYYY', 'AAAMYYY'], { A: BLUE, M: between(BLUE, YELLOW, 0.4), Y: YELLOW }, {}, true, [3, 10, 17]],
  ])('%s', (_name, rows, legend, settings, outlines, changedAt) => {
    const grid = snapGrid(rows, legend);
    const changed = finish(snapEdges(grid, { ...EDGE_DEFAULTS, ...settings }, null, outlines));
    expect([...changed.keys()].filter((i) => changed[i])).toEqual(changedAt);
  });

  it('leaves a smooth gradient alone, its sides not being flat; without the flatness test it snaps', () => {
    // The middle row: near the chart's corners a diagonal's outer squares are off the chart and count as flat.
    const middle = (flatness: number) => [...finish(snapEdges(snapGrid(Array(5).fill('0123456789'), ramp), { ...EDGE_DEFAULTS, flatness }, null, true)).subarray(20, 30)];
    expect(middle(0.3)).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
    expect(middle(0)).toEqual([0, 1, 1, 1, 1, 1, 1, 1, 1, 0]);
  });

  it('never changes a guarded square', () => {
    const grid = snapGrid(['AAAMYYY'], { A: BLUE, M: between(BLUE, YELLOW, 0.4), Y: YELLOW });
    expect([...finish(snapEdges(grid, EDGE_DEFAULTS, Uint8Array.from([0, 0, 0, 1, 0, 0, 0]), true))]).toEqual([0, 0, 0, 0, 0, 0, 0]);
  });
});

describe('the run with every pass, on exact cells', () => {
  const run = (rows: string[], legend: Legend, extra: Partial<PhotoRunSettings> = {}) => {
    const p = drawn(rows, legend);
    return finish(convertPhotoToChart(p, { cols: p.width, rows: p.height, maxColors: 3, mode: 'photo', cleanup: 1, ...extra }, { passes: photoPasses }));
  };

  it('keeps a one-square line between similar areas', () => {
    const r = run(['AAACBBB', 'AAACBBB', 'AAACBBB', 'AAACBBB'], { A, B, C });
    expect(cellRows(r.cells, 7)).toEqual(['1113222', '1113222', '1113222', '1113222']);
  });

  it('snaps a transition column to its nearer side and counts it', () => {
    const r = run(['AAAMYYY', 'AAAMYYY', 'AAAMYYY'], { A: BLUE, M: between(BLUE, YELLOW, 0.4), Y: YELLOW });
    expect(cellRows(r.cells, 7)).toEqual(['1111222', '1111222', '1111222']);
    expect(r.colors.map((c) => c.rgb)).toEqual([BLUE, YELLOW]);
    expect(r.stats.edgeCells).toBe(3);
  });

  it('merges a lone square into its surroundings and reports it', () => {
    const r = run(['AAAAA', 'AAYAA', 'AAAAA'], { A: BLUE, Y: YELLOW });
    expect(cellRows(r.cells, 5)).toEqual(['11111', '11111', '11111']);
    expect(r.stats.confettiCells).toBe(1);
  });

  it('merges a rare near colour even without tidying, and counts it as edge cleaning', () => {
    const grey = { G: { r: 100, g: 100, b: 100 }, H: { r: 106, g: 106, b: 106 } };
    const r = run(['GGGGH', 'GGGGH'], grey, { cleanup: 0 });
    expect(cellRows(r.cells, 5)).toEqual(['11111', '11111']);
    expect(r.stats.edgeCells).toBe(2);
    expect(run(['GGGGH', 'GGGGH'], grey, { cleanup: 0, cleanEdges: false }).colors).toHaveLength(2);
  });

  it('leaves edge counts out when edge cleaning is off', () => {
    const r = run(['AAAMYYY'], { A: BLUE, M: between(BLUE, YELLOW, 0.4), Y: YELLOW }, { cleanEdges: false, cleanup: 0 });
    expect(r.stats.edgeCells).toBeUndefined();
    expect(r.colors).toHaveLength(3);
  });
});

describe('band pass', () => {
  const labOf = (c: Rgb) => Array.from(rgbToOklab(c.r, c.g, c.b));
  const RED = { r: 220, g: 30, b: 40 };
  it.each<[string, Rgb, string, Uint8Array | null, string]>([
    ['a band square between two flat areas takes the nearer side', between(BLUE, YELLOW, 0.4), '1123333', null, '1113333'],
    ['a square whose colour is off the line between them stays', RED, '1123333', null, '1123333'],
    ['a guarded band square stays', between(BLUE, YELLOW, 0.4), '1123333', Uint8Array.from([0, 0, 1, 0, 0, 0, 0]), '1123333'],
  ])('%s', (_name, middle, row, guard, expected) => {
    const palette = [BLUE, middle, YELLOW];
    const keys = Uint16Array.from(row, Number);
    const lab = Float32Array.from([...keys].flatMap((k) => labOf(palette[k - 1]!)));
    finish(bandPass({ cols: 7, rows: 1, keys, lab, paletteLab: Float64Array.from(palette.flatMap(labOf)) }, EDGE_DEFAULTS, guard));
    expect(cellRows(keys, 7)).toEqual([expected]);
  });
});

describe('notch pass', () => {
  it.each<[string, string[], string[]]>([
    ['the end of a one-square line is kept', ['11111', '11211', '11211', '11111'], ['11111', '11211', '11211', '11111']],
    ['a notch with an odd neighbour of a third colour takes the surrounding colour', ['11111', '11211', '11311', '11411', '11111'], ['11111', '11111', '11311', '11111', '11111']],
    ['a square whose four neighbours all match is no notch', ['111', '121', '111'], ['111', '121', '111']],
  ])('%s', (_name, rows, expected) => {
    const cols = rows[0]!.length;
    const keys = Uint16Array.from(rows.join(''), Number);
    finish(notchPass(keys, cols, rows.length, null));
    expect(cellRows(keys, cols)).toEqual(expected);
  });
});

describe('stray cleanup', () => {
  const palette = [BLUE, YELLOW, { r: 50, g: 50, b: 210 }];
  it.each<[string, string[], number, object, string[]]>([
    ['an island touching only empty squares is unresolved and keeps its colour', ['000', '020', '000'], 1, { unresolved: 1, islandsMerged: 0 }, ['000', '020', '000']],
    ['a lone square takes the colour of most of its surroundings', ['111', '121', '133'], 1, { islandsMerged: 1, unresolved: 0 }, ['111', '111', '133']],
    ['a tie goes to the colour nearest the island', ['1112', '1132', '1222'], 1, { islandsMerged: 1 }, ['1112', '1112', '1222']],
    ['islands larger than the limit stay', ['1111', '1221', '1111'], 1, { islandsMerged: 0 }, ['1111', '1221', '1111']],
  ])('%s', (_name, rows, limit, report, expected) => {
    const cols = rows[0]!.length;
    const keys = Uint16Array.from(rows.join(''), Number);
    const r = finish(cleanIslands(keys, cols, rows.length, palette, { maxIslandSize: limit }));
    for (const c of r.changes) keys[c.index] = c.to;
    expect(r).toMatchObject(report);
    expect(cellRows(keys, cols)).toEqual(expected);
  });

  it.each([[{ connectivity: 6 }, 'connectivity must be 4 or 8'], [{ maxIslandSize: 0 }, 'maxIslandSize must be an integer ≥ 1'], [{ maxIslandSize: 1.5 }, 'maxIslandSize must be an integer ≥ 1']])('refuses %j', (options, message) => {
    expect(() => finish(cleanIslands(new Uint16Array(4), 2, 2, palette, options))).toThrow(message);
  });
});

describe('outline colour', () => {
  /** Light key 1 with a dark 9 × 9 block and a one-square strip of `strip` dark squares (key 2). */
  function chart(strip: number) {
    const cols = 60, rows = 14;
    const keys = new Uint16Array(cols * rows).fill(1);
    for (let r = 1; r < 10; r++) for (let c = 1; c < 10; c++) keys[r * cols + c] = 2;
    for (let k = 0; k < strip; k++) keys[12 * cols + 2 + k] = 2;
    return { keys, cols, rows };
  }
  const palette = [{ r: 240, g: 240, b: 230 }, { r: 20, g: 20, b: 30 }];
  it.each([[41, 0], [42, 2]])('a dark colour with %i strip squares (edge share just under / over 0.6) is outline key %i', (strip, key) => {
    const { keys, cols, rows } = chart(strip);
    expect(outlineKeyOf(keys, cols, rows, palette, Uint8Array.from(keys, (k) => (k === 2 ? 1 : 0)))).toBe(key);
  });

  it('is never a light colour, however thin', () => {
    const { keys, cols, rows } = chart(42);
    expect(outlineKeyOf(keys, cols, rows, [palette[0]!, { r: 200, g: 200, b: 200 }], Uint8Array.from(keys, (k) => (k === 2 ? 1 : 0)))).toBe(0);
  });

  it('marks the squares an outline encloses as pockets', () => {
    const rows = ['2222222', '2111222', '2222222', '2212112', '2211112', '2222222'];
    const keys = Uint16Array.from(rows.join(''), Number);
    // The thin pocket on the left is all pocket; in the wider one only squares between two outline squares are.
    expect(cellRows(outlinePockets(keys, 7, 6, 2) as unknown as Uint16Array, 7)).toEqual(['0000000', '0111000', '0000000', '0010000', '0001000', '0000000']);
  });
});

describe('rare-colour merge', () => {
  const near = { r: 41, g: 41, b: 201 };
  it.each<[string, number[], Rgb[], object, number[]]>([
    ['a colour closer than minDistinct joins the larger one', [1, 1, 1, 2, 1, 1, 1, 1], [BLUE, near], {}, [0, 1, 1]],
    ['a rare colour within rareDeltaE joins', [1, 1, 1, 1, 1, 1, 2, 3], [BLUE, { r: 60, g: 50, b: 200 }, YELLOW], { minDistinct: 0 }, [0, 1, 1, 3]],
    ['common colours within rareDeltaE stay apart', [1, 1, 1, 1, 2, 2, 2, 2], [BLUE, { r: 60, g: 50, b: 200 }], { minDistinct: 0, rareShare: 0 }, [0, 1, 2]],
  ])('%s', (_name, keys, palette, settings, survivors) => {
    expect([...rareColourMerge(Uint16Array.from(keys), palette, { ...EDGE_DEFAULTS, ...settings })]).toEqual(survivors);
  });
});

describe('line drawings', () => {
  const p = drawn(['WWWWWWWW', 'WWWWWWWW', 'WWWWWWWW', 'WWWWWWWW', 'WWWWWWWW', 'WWWWWWWW'], { W: { r: 255, g: 255, b: 255 } });
  const lines = (edges: { width: number; height: number; data: Uint8Array } | null) =>
    finish(convertPhotoToChart(p, { cols: 8, rows: 6, maxColors: 2, mode: 'lines', lines: { color: { r: 10, g: 10, b: 10 }, edges }, backgroundFill: { r: 250, g: 250, b: 250 } }, { passes: photoPasses }));

  it('without an edge mask holds only background', () => {
    const r = lines(null);
    expect([...new Set(r.cells)]).toEqual([1]);
    expect(r.colors).toEqual([{ rgb: { r: 250, g: 250, b: 250 }, count: 48, background: true }]);
    expect(r.stats).toMatchObject({ lineCells: 0, backgroundCells: 48, confettiCells: 0, exactColors: false });
  });

  it('turns a strong edge into a one-square line in the line colour', () => {
    const data = new Uint8Array(48);
    for (let r = 0; r < 6; r++) data[r * 8 + 3] = 255;
    const r = lines({ width: 8, height: 6, data });
    expect(cellRows(r.cells, 8)).toEqual(Array(6).fill('22212222'));
    expect(r.colors[0]).toEqual({ rgb: { r: 10, g: 10, b: 10 }, count: 6 });
  });

  it('refuses an edge mask whose data does not match its size, as a run error', () => {
    expect(() => lines({ width: 8, height: 6, data: new Uint8Array(3) })).toThrow('Subject mask data does not match its size.');
  });
});

describe('line shaping', () => {
  const grid = (rows: string[]) => Uint8Array.from(rows.join(''), Number);
  const show = (set: Uint8Array, cols: number) => cellRows(set as unknown as Uint16Array, cols);
  it('thins a three-square bar to a one-square line', () => {
    const set = grid(['00000', ...Array(12).fill('01110'), '00000']);
    thinLines(set, 5, 14);
    const perRow = show(set, 5).map((r) => [...r].filter((v) => v === '1').length);
    expect(Math.max(...perRow)).toBe(1);
    expect(perRow.filter((n) => n === 1).length).toBeGreaterThanOrEqual(8);
  });

  it.each<[string, string[], string[]]>([
    ['a staircase corner goes', ['000', '011', '010'], ['000', '001', '010']],
    ['a corner whose arms go on for two squares stays', ['00000', '00111', '00100', '00100'], ['00000', '00111', '00100', '00100']],
  ])('%s', (_name, rows, expected) => {
    const set = grid(rows);
    removeStaircases(set, rows[0]!.length, rows.length);
    expect(show(set, rows[0]!.length)).toEqual(expected);
  });

  it.each<[number, string[]]>([
    [1, ['0000', '0100', '0000', '0000']],
    [2, ['0000', '0110', '0110', '0000']],
    [3, ['1110', '1110', '1110', '0000']],
  ])('thickness %i', (thickness, expected) => {
    expect(show(thicken(grid(['0000', '0100', '0000', '0000']), 4, 4, thickness), 4)).toEqual(expected);
  });
});

describe('hostile edge settings', () => {
  it.each<[string, unknown, Partial<typeof EDGE_DEFAULTS>]>([
    ['absent', undefined, {}],
    ['not a record', 'sharp', {}],
    ['NaN and infinities', { minContrast: Number.NaN, maxOffLine: Number.POSITIVE_INFINITY, flatness: Number.NEGATIVE_INFINITY }, {}],
    ['out of range', { minContrast: 0.001, reach: 9, minDistinct: 11, rareShare: 0.5, rareDeltaE: -1 }, {}],
    ['wrong types', { reach: '2', bands: 'no', notches: 0, rareDeltaE: null }, {}],
    ['inherited names', JSON.parse('{"__proto__": {"minContrast": 0.5}, "constructor": 1}'), {}],
    ['a good record, reach rounded', { minContrast: 0.2, reach: 2.4, bands: false }, { minContrast: 0.2, reach: 2, bands: false }],
  ])('%s', (_name, raw, expected) => {
    expect(readEdgeSettings(raw)).toEqual({ ...EDGE_DEFAULTS, ...expected });
  });

  it('false turns edge cleaning off', () => expect(readEdgeSettings(false)).toBeNull());
});

describe('dark outlines in a run', () => {
  // A black one-square frame with a one-square gap in its top side, on two flat colours.
  const rows = [
    'YYYYYYYYYYYYYYYYYY',
    'YKKKKKKKYKKKKKKKKY',
    'YKBBBBBBBBBBBBBBKY',
    'YKBBBBBBBBBBBBBBKY',
    'YKBBBBBBBBBBBBBBKY',
    'YKKKKKKKKKKKKKKKKY',
    'YYYYYYYYYYYYYYYYYY',
  ];
  const legend = { Y: YELLOW, B: BLUE, K: { r: 0, g: 0, b: 0 } };
  const convert = (extra: Partial<PhotoRunSettings>) => {
    const p = drawn(rows, legend);
    return finish(convertPhotoToChart(p, { cols: p.width, rows: p.height, maxColors: 3, mode: 'photo', cleanup: 1, ...extra }, { passes: photoPasses }));
  };
  const black = (r: ReturnType<typeof convert>) => r.colors.findIndex((c) => c.rgb.r === 0 && c.rgb.g === 0 && c.rgb.b === 0) + 1;

  it('finds the frame as the outline and closes its gap', () => {
    const r = convert({});
    expect(r.cells[1 * 18 + 8]).toBe(black(r));
  });

  it('leaves the gap open when outline detection is off', () => {
    const r = convert({ closeLines: false });
    expect(r.cells[1 * 18 + 8]).not.toBe(black(r));
  });
});

describe('subject-edge resampling', () => {
  // Red subject on white: the second square is half of each, the mask says which half is the subject.
  const p = drawn(['RRRWWWWW', 'RRRWWWWW'], { R: { r: 220, g: 30, b: 40 }, W: { r: 255, g: 255, b: 255 } });
  const data = new Uint8Array(16);
  for (const y of [0, 1]) for (let x = 0; x < 3; x++) data[y * 8 + x] = 255;
  const run = (cleanEdges?: false) => finish(convertPhotoToChart(p, {
    cols: 4, rows: 1, maxColors: 4, mode: 'photo', closeLines: false, removeBackground: true, backgroundMethod: 'subject', subjectMask: { width: 8, height: 2, data }, ...(cleanEdges === false ? { cleanEdges } : {}),
  }, { passes: photoPasses }));

  it('samples a rim square again with the mask as weight, so it takes the subject colour', () => {
    const r = run();
    expect([...r.cells]).toEqual([1, 1, 0, 0]);
    expect(r.colors).toEqual([{ rgb: { r: 220, g: 30, b: 40 }, count: 2 }]);
    expect(r.stats.edgeCells).toBe(1);
  });

  it('leaves the mixed colour without edge cleaning', () => {
    expect([...run(false).cells]).toEqual([1, 2, 0, 0]);
  });
});
