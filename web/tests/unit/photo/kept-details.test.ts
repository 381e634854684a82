import { describe, expect, it } from 'vitest';
import { convertPhotoToChart, finish, photoPasses, type PhotoRunSettings } from '../../../src/photo';
import { KEEP_DEFAULTS, readKeepSettings } from '../../../src/photo/keep/keep-settings';
import { catchlightSquares, protectedWeight } from '../../../src/photo/keep/kept-details';
import { cellRows, picture } from './fixtures/pictures';

const mask = (width: number, height: number, on: (x: number, y: number) => boolean) => {
  const data = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data[y * width + x] = on(x, y) ? 255 : 0;
  return { width, height, data };
};

/** Blue with one red square: tidying takes the red square unless it is kept. */
const scene = picture(['BBBBB', 'BBBBB', 'BBRBB', 'BBBBB', 'BBBBB']);
const run = (extra: Partial<PhotoRunSettings>) =>
  finish(convertPhotoToChart(scene, { cols: 5, rows: 5, maxColors: 4, mode: 'photo', cleanup: 1, ...extra }, { passes: photoPasses }));
const keep = (m: ReturnType<typeof mask>, settings: Record<string, unknown> = { sharpen: 0 }, eyes: unknown = []) =>
  ({ keepDetails: { mask: m, eyes, simplify: 0, settings } }) as Partial<PhotoRunSettings>;

describe('kept details in a run', () => {
  it.each<[string, Partial<PhotoRunSettings>, string, object | undefined]>([
    ['without protection the lone square is tidied away', {}, '11111', undefined],
    ['a protected square survives tidying and the rare-colour merge', keep(mask(5, 5, (x, y) => x === 2 && y === 2)), '11211', { protectedCells: 1, catchlights: 0 }],
    ['protection over everything gives weight 1', keep(mask(5, 5, () => true)), '11211', { protectedCells: 25, weight: 1 }],
    ['a guessed protection (a portrait\'s fallback) may be tidied', { keepDetails: { mask: mask(5, 5, (x, y) => x === 2 && y === 2), eyes: [], simplify: 0, settings: { sharpen: 0 }, tidyMayChange: true } }, '11111', { protectedCells: 1 }],
    ['a mask of another size is read over the same crop', keep(mask(50, 50, (x, y) => x >= 20 && x < 30 && y >= 20 && y < 30)), '11211', { protectedCells: 1 }],
  ])('%s', (_name, extra, middleRow, stats) => {
    const r = run(extra);
    expect(cellRows(r.cells, 5)[2]).toBe(middleRow);
    if (stats) expect(r.stats.keepDetails).toMatchObject(stats);
    else expect(r.stats.keepDetails).toBeUndefined();
  });

  it('hands the chart the protected squares, but not a guessed protection tidying may change', () => {
    const middle = mask(5, 5, (x, y) => x === 2 && y === 2);
    expect(Array.from(run(keep(middle)).keptCells!).map((v, i) => (v ? i : -1)).filter((i) => i >= 0)).toEqual([12]);
    expect(run({}).keptCells).toBeUndefined();
    expect(run(keep(mask(5, 5, () => false))).keptCells).toBeUndefined();
    expect(run({ keepDetails: { mask: middle, eyes: [], simplify: 0, settings: { sharpen: 0 }, tidyMayChange: true } } as Partial<PhotoRunSettings>).keptCells).toBeUndefined();
  });

  it('weighs protected squares up to the share they may take, within 1..weight', () => {
    expect(protectedWeight(0, 100, KEEP_DEFAULTS)).toBe(1);
    expect(protectedWeight(10, 0, KEEP_DEFAULTS)).toBe(1);
    expect(protectedWeight(10, 20, KEEP_DEFAULTS)).toBeCloseTo(3);
    expect(protectedWeight(1, 1000, KEEP_DEFAULTS)).toBe(6);
  });

  it('refuses a protect mask whose data does not match its size, as a run error', () => {
    expect(() => run(keep({ width: 5, height: 5, data: new Uint8Array(3) }))).toThrow('Subject mask data does not match its size.');
  });
});

describe('catch-lights', () => {
  /** A dark 40 × 40 picture with a white 3 × 3 spot centred at (cx, cy). */
  const eyePicture = (cx: number, cy: number) => {
    const data = new Uint8ClampedArray(40 * 40 * 4);
    for (let y = 0; y < 40; y++) for (let x = 0; x < 40; x++) {
      const spot = Math.abs(x - cx) <= 1 && Math.abs(y - cy) <= 1;
      data.set(spot ? [255, 255, 250, 255] : [40, 30, 30, 255], (y * 40 + x) * 4);
    }
    return { width: 40, height: 40, data };
  };
  const grid = () => ({ cols: 10, rows: 10, rgb: new Uint8Array(300).fill(40), alpha: new Uint8Array(100).fill(255) });
  const crop = { x: 0, y: 0, width: 1, height: 1 };

  it.each<[string, number, number, { x: number; y: number; r: number }, number, number[]]>([
    ['an eye with a bright spot gives its square the spot colour', 20, 20, { x: 0.5, y: 0.5, r: 0.1 }, 0.5, [55]],
    ['an eye whose circle holds fewer than 9 pixels gives none', 0, 0, { x: 0, y: 0, r: 0 }, 0.1, []],
    ['a spot narrower than catchlightMinCells gives none', 20, 20, { x: 0.5, y: 0.5, r: 0.1 }, 3, []],
  ])('%s', (_name, cx, cy, eye, minCells, squares) => {
    const g = grid();
    const lights = finish(catchlightSquares(eyePicture(cx, cy), crop, g, [eye], minCells));
    expect([...lights.keys()].filter((i) => lights[i])).toEqual(squares);
    for (const i of squares) expect(g.rgb[i * 3]).toBe(255);
  });
});

describe('hostile keep settings', () => {
  it.each<[string, unknown, Partial<typeof KEEP_DEFAULTS>]>([
    ['absent', undefined, {}],
    ['NaN, infinite and out of range', { weight: Number.NaN, maxProtectedShare: 0.99, sharpen: Number.POSITIVE_INFINITY, catchlightMinCells: 0 }, {}],
    ['wrong types', { weight: '6', sharpen: true, simplifyCleanup: 'all', simplifySmooth: { 0: 1 } }, {}],
    ['lists of different lengths both default', { simplifyCleanup: [0, 1, 2], simplifySmooth: [0, 1] }, {}],
    ['a list with a value out of range defaults, and so does its partner', { simplifyCleanup: [0, 17], simplifySmooth: [0, 1] }, {}],
    ['a list too long defaults', { simplifyCleanup: Array(9).fill(1), simplifySmooth: Array(9).fill(1) }, {}],
    ['inherited names', JSON.parse('{"__proto__": {"weight": 40}, "constructor": 3}'), {}],
    ['a good record', { weight: 10, simplifyCleanup: [1, 2], simplifySmooth: [0, 4] }, { weight: 10, simplifyCleanup: [1, 2], simplifySmooth: [0, 4] }],
  ])('%s', (_name, raw, expected) => {
    expect(readKeepSettings(raw)).toEqual({ ...KEEP_DEFAULTS, ...expected });
  });
});
