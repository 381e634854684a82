import { describe, expect, it } from 'vitest';
import { chartSize, lockedCrop } from '../../../src/photo-screens/chart-size';
import { buildRunSettings, isFlatArtwork, runKey, type PictureFacts } from '../../../src/photo-screens/run-record';
import type { YarnLine } from '../../../src/yarn/library';
import { yarnCatalog } from '../../../src/photo-screens/yarn-choice';
import { initialScreenState, takeRecommendation, usePixelArt, type PhotoScreenState } from '../../../src/photo-screens/screen-state';

const facts = (width: number, height: number, more: Partial<PictureFacts> = {}): PictureFacts => ({
  width,
  height,
  pixelScale: 1,
  flatArtwork: false,
  analysis: { distinctColors: 257, hasTransparency: false, pixelScale: 1, looksLikePixelArt: false },
  ...more,
});

const crossStitch = (patch: Partial<PhotoScreenState> = {}): PhotoScreenState => ({ ...initialScreenState({ portrait: false, project: { craft: 'crossStitch' } }), ...patch });

describe('chart size', () => {
  it.each([
    ['custom 2,500 wide on a square crop is held to 2,000 × 2,000', crossStitch({ size: { kind: 'custom', cols: 2500, rows: 1, free: false, lead: 'cols' } }), facts(800, 800), { cols: 2000, rows: 2000, wanted: { cols: 2500, rows: 2500 } }],
    ['a free custom size is taken as typed', crossStitch({ size: { kind: 'custom', cols: 30, rows: 70, free: true, lead: 'cols' } }), facts(800, 400), { cols: 30, rows: 70 }],
    ['led by rows, the columns follow the picture', crossStitch({ size: { kind: 'custom', cols: 1, rows: 50, free: false, lead: 'rows' } }), facts(800, 400), { cols: 100, rows: 50 }],
    ['a preset keeps the picture inside its width: 8 × 10 in on 14 count, wide picture', crossStitch(), facts(1000, 500), { cols: 112, rows: 56 }],
    ['a locked preset takes its own grid', crossStitch({ shapeLock: true }), facts(1000, 500), { cols: 112, rows: 140 }],
    ['pixel art: the crop in blocks', crossStitch({ pixelArt: true, crop: { x: 0, y: 0, width: 0.5, height: 1 } }), facts(320, 160, { pixelScale: 8 }), { cols: 20, rows: 20 }],
  ])('%s', (_name, state, picture, want) => {
    expect(chartSize(state, picture)).toEqual(want);
  });

  it('a locked crop takes the preset proportion, centred and inside the picture', () => {
    const crop = lockedCrop({ width: 1000, height: 500, pixelScale: 1 }, 8 / 10, { x: 0.95, y: 0.5 });
    expect(crop.height).toBe(1);
    expect(crop.width).toBeCloseTo(0.4);
    expect(crop.x + crop.width).toBeCloseTo(1);
  });
});

describe('run record', () => {
  it('pixel art of a 64-colour picture sends 256 colours, no dithering and no tidying', () => {
    const picture = facts(64, 64, { analysis: { distinctColors: 64, hasTransparency: false, pixelScale: 4, looksLikePixelArt: true }, pixelScale: 4 });
    const settings = buildRunSettings(usePixelArt(crossStitch({ dither: true })), picture);
    expect(settings).toMatchObject({ mode: 'pixelArt', maxColors: 256, dither: false, cleanup: 0, cols: 16, rows: 16 });
    expect(settings.preEnlarge).toBeUndefined();
  });

  it('a recommendation sets the count only until the user chooses one', () => {
    expect(takeRecommendation(crossStitch(), 1).colors).toBe(2);
    expect(takeRecommendation(crossStitch({ colors: 9, colorsChosen: true }), 20)).toMatchObject({ colors: 9, recommended: 20 });
  });

  it('background removal with a colour sends the fill; a transparent picture is never cleared', () => {
    const state = crossStitch({ removeBackground: true, backgroundFill: 'white' });
    expect(buildRunSettings(state, facts(100, 100))).toMatchObject({ removeBackground: true, backgroundFill: { r: 249, g: 249, b: 246 } });
    const see = facts(100, 100, { analysis: { distinctColors: 257, hasTransparency: true, pixelScale: 1, looksLikePixelArt: false } });
    expect(buildRunSettings(state, see).removeBackground).toBe(false);
  });

  it('the key ignores the catalogue\'s colours but not its id, and changes with the picture', () => {
    const settings = buildRunSettings(crossStitch(), facts(100, 100));
    const a = runKey({ ...settings, catalog: { id: 'x', brand: 'b', colors: [] } }, 'p1');
    expect(a).toBe(runKey({ ...settings, catalog: { id: 'x', brand: 'b', colors: [{ code: '1', name: 'n', rgb: { r: 0, g: 0, b: 0 } }] } }, 'p1'));
    expect(a).not.toBe(runKey(settings, 'p1'));
    expect(a).not.toBe(runKey({ ...settings, catalog: { id: 'x', brand: 'b', colors: [] } }, 'p2'));
  });

  it('kept proportions place a wide picture in a free square chart', () => {
    const state = crossStitch({ size: { kind: 'custom', cols: 40, rows: 40, free: true, lead: 'cols' } });
    expect(buildRunSettings(state, facts(200, 100)).place).toEqual({ col: 0, row: 10, cols: 40, rows: 20 });
    expect(buildRunSettings({ ...state, keepProportions: false }, facts(200, 100)).place).toBeUndefined();
  });
});

describe('flat artwork', () => {
  const picture = (w: number, h: number, at: (x: number, y: number) => [number, number, number]) => {
    const data = new Uint8ClampedArray(w * h * 4);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) data.set([...at(x, y), 255], (y * w + x) * 4);
    return { width: w, height: h, data };
  };
  it.each([
    ['two flat colours', picture(32, 32, (x) => (x < 16 ? [200, 0, 0] : [0, 0, 200])), true],
    ['a soft gradient', picture(32, 32, (x, y) => [x * 8, y * 8, (x * y) % 256]), false],
    ['flat colours but too big', picture(600, 10, (x) => (x < 300 ? [200, 0, 0] : [0, 0, 200])), false],
    ['too few pixels', picture(3, 3, () => [1, 2, 3]), false],
  ])('%s', (_name, p, want) => {
    expect(isFlatArtwork(p)).toBe(want);
  });
});

describe('yarn lines', () => {
  const line = (id: string, shades: [string, number][]): YarnLine => {
    const made = shades.map(([code, r]) => ({ code, name: `Shade ${code}`, rgb: { r, g: 0, b: 0 } }) as unknown as YarnLine['shades'][number]);
    return { id, brand: 'Brand', line: id.toUpperCase(), fullName: `Brand ${id}`, weight: 4, yards: null, grams: null, shades: made, currentCount: made.length, matchable: made, checkedOn: null, source: { kind: 'maker' } };
  };

  it('one line is its own catalogue; several join their shades, each naming its line; none with shades is no catalogue', () => {
    expect(yarnCatalog([line('a', [['1', 10]])])?.id).toBe('a');
    const both = yarnCatalog([line('a', [['1', 10]]), line('b', [['7', 200], ['8', 90]]), line('empty', [])])!;
    expect(both.id).toBe('a+b');
    expect(both.colors.map((c) => [c.code, c.source?.catalogId, c.source?.line])).toEqual([['1', 'a', 'A'], ['7', 'b', 'B'], ['8', 'b', 'B']]);
    expect(yarnCatalog([line('empty', [])])).toBeNull();
  });
});
