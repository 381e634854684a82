import { describe, expect, it } from 'vitest';
import { convertPhotoToChart, finish, photoPasses, type PhotoPasses, type PhotoProgress, type PhotoRunSettings } from '../../../src/photo';
import { cellRows, gradient, picture } from './fixtures/pictures';

const base: PhotoRunSettings = { cols: 4, rows: 4, maxColors: 8, mode: 'pixelArt' };
const convert = (p: ReturnType<typeof picture>, settings: Partial<PhotoRunSettings>, recommend = false) =>
  finish(convertPhotoToChart(p, { ...base, cols: p.width, rows: p.height, ...settings }, { recommend }));

describe('settings checks', () => {
  const p = picture(['WK', 'KW']);
  it.each<[Partial<PhotoRunSettings> | Record<string, unknown>, string]>([
    [{ cols: 0 }, 'cols must be an integer 1..2000 (got 0).'],
    [{ rows: 2001 }, 'rows must be an integer 1..2000 (got 2001).'],
    [{ maxColors: 257 }, 'maxColors must be an integer 1..256 (got 257).'],
    [{ maxColors: 1.5 }, 'maxColors must be an integer 1..256 (got 1.5).'],
    [{ cleanup: 17 }, 'cleanup must be an integer 0..16 (got 17).'],
    [{ mode: 'mosaic' }, 'Unknown import mode "mosaic".'],
    [{ mode: 'lines' }, 'mode "lines" needs `lines`.'],
    [{ mode: 'lines', lines: { thickness: 4 } }, 'lines.thickness must be 1, 2 or 3.'],
    [{ mode: 'lines', lines: { color: { r: 0, g: 0, b: 256 } } }, 'lines.color must be 8-bit RGB.'],
    [{ crop: { x: 0, y: Number.NaN, width: 1, height: 1 } }, 'crop.y must be a finite number.'],
    [{ crop: { x: 0, y: 0, width: 0, height: 1 } }, 'crop width and height must be > 0.'],
    [{ ditherStrength: Number.POSITIVE_INFINITY }, 'ditherStrength and backgroundTolerance must be finite.'],
    [{ backgroundMethod: 'magic' }, 'Unknown background method "magic".'],
    [{ subjectThreshold: 1.5 }, 'subjectThreshold must be 0..1.'],
    [{ lasso: [[0, 0], [1, Number.NaN], [1, 1]] }, 'lasso points must be [x, y] finite numbers.'],
    [{ place: { col: 0, row: 0.5, cols: 1, rows: 1 } }, 'place.row must be an integer (got 0.5).'],
    [{ place: { col: 1, row: 0, cols: 2, rows: 1 } }, 'place 1,0 2×1 is not inside the 2×2 chart.'],
    [{ backgroundFill: { r: -1, g: 0, b: 0 } }, 'backgroundFill must be 8-bit RGB.'],
  ])('%j', (settings, message) => {
    expect(() => convert(p, settings as Partial<PhotoRunSettings>)).toThrow(message);
  });

  it('refuses an outline of more points than a hand draws, before tracing it', () => {
    const lasso = Array.from({ length: 100_001 }, (_, k) => [k / 100_001, (k % 2) / 2] as const);
    expect(() => convert(p, { lasso })).toThrow('lasso has more than 100000 points.');
  });

  it('checks the picture first', () => {
    expect(() => finish(convertPhotoToChart({ width: 2, height: 2, data: new Uint8Array(3) }, base))).toThrow(
      'Image data length 3 does not equal width*height*4 (16).',
    );
  });
});

describe('conversion cells', () => {
  it('leaves a fully transparent picture empty', () => {
    const r = convert(picture(['...', '...']), { mode: 'photo' });
    expect([...r.cells]).toEqual([0, 0, 0, 0, 0, 0]);
    expect(r.colors).toEqual([]);
    expect(r.stats.transparentCells).toBe(6);
  });

  it('numbers colours by count, ties by their first square', () => {
    const r = convert(picture(['RGGK', 'RKBB', '..BW']), {});
    expect(cellRows(r.cells, 4)).toEqual(['2334', '2411', '0015']);
    // B has 3 squares, then R, G, K with 2 each in order of first square, then W.
    expect(r.colors.map((c) => c.count)).toEqual([3, 2, 2, 2, 1]);
    expect(r.colors[0]!.rgb).toEqual({ r: 30, g: 60, b: 200 });
    expect(r.stats).toMatchObject({ transparentCells: 2, exactColors: true });
  });

  it('reduces to one colour at maxColors 1', () => {
    const r = convert(picture(['RGB', 'KWY']), { maxColors: 1 });
    expect([...r.cells]).toEqual([1, 1, 1, 1, 1, 1]);
    expect(r.colors).toHaveLength(1);
    expect(r.stats.exactColors).toBe(false);
  });

  it('samples in linear light: a black and white pair averages to sRGB 188', () => {
    const r = convert(picture(['KW']), { mode: 'photo', cols: 1, rows: 1 });
    expect(r.colors).toEqual([{ rgb: { r: 188, g: 188, b: 188 }, count: 1 }]);
  });

  it('picks the centre pixel of each square in pixel-art mode', () => {
    const r = convert(picture(['RRRGGG', 'RRRGGG', 'RRRGGG']), { cols: 2, rows: 1 });
    expect(r.colors.map((c) => c.rgb)).toEqual([{ r: 220, g: 30, b: 40 }, { r: 30, g: 160, b: 60 }]);
  });

  it('treats a place covering the whole chart as no place', () => {
    const p = picture(['RGB', 'KWY']);
    expect(convert(p, { place: { col: 0, row: 0, cols: 3, rows: 2 } })).toEqual(convert(p, {}));
  });

  it('frames a placed picture in the palette colour nearest its commonest edge colour', () => {
    const r = convert(picture(['WWW', 'WRW', 'WWW']), { cols: 5, rows: 4, place: { col: 1, row: 1, cols: 3, rows: 3 } });
    expect(cellRows(r.cells, 5)).toEqual(['11111', '11111', '11211', '11111']);
  });

  it('leaves the frame empty and counts it as background when the background is removed', () => {
    const r = convert(picture(['WWW', 'WRW', 'WWW']), {
      cols: 5, rows: 4, place: { col: 1, row: 1, cols: 3, rows: 3 }, removeBackground: true, backgroundFill: { r: 1, g: 2, b: 3 },
    });
    expect(cellRows(r.cells, 5)).toEqual(['22222', '22222', '22122', '22222']);
    expect(r.stats.backgroundCells).toBe(19);
    expect(r.colors.at(-1)).toEqual({ rgb: { r: 1, g: 2, b: 3 }, count: 19, background: true });
  });
});

describe('background removal', () => {
  // A ring of black around red, with a gap in the ring letting the white outside reach inside.
  const leaky = picture(['WWWWWWW', 'WKKKKKW', 'WKWWWKW', 'WKWRWKW', 'WKWWWKW', 'WKKWKKW', 'WWWWWWW']);
  const closed = picture(['WWWWWWW', 'WKKKKKW', 'WKWWWKW', 'WKWRWKW', 'WKWWWKW', 'WKKKKKW', 'WWWWWWW']);

  it.each([
    ['a closed ring keeps its inside', closed, 0, 24],
    ['a gap lets the flood in to the white inside', leaky, 0, 33],
    ['a wide tolerance takes every colour near enough', leaky, 200, 49],
  ])('%s', (_, p, tolerance, removed) => {
    const r = convert(p, { removeBackground: true, backgroundTolerance: tolerance });
    expect(r.stats.backgroundCells).toBe(removed);
  });

  it('removes by subject mask, and by nothing when the mask is missing', () => {
    const p = picture(['RRRR', 'RGGR', 'RGGR', 'RRRR']);
    const mask = { width: 4, height: 4, data: new Uint8Array([0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0]) };
    const withMask = convert(p, { removeBackground: true, backgroundMethod: 'subject', subjectMask: mask });
    expect(withMask.stats.backgroundCells).toBe(12);
    const without = convert(p, { removeBackground: true, backgroundMethod: 'subject' });
    expect(without.stats.backgroundCells).toBe(0);
    expect(() => convert(p, { removeBackground: true, backgroundMethod: 'subject', subjectMask: { width: 4, height: 4, data: new Uint8Array(3) } })).toThrow(
      'Subject mask data does not match its size.',
    );
  });

  it('ignores a lasso of nearly collinear points and cuts to a real one', () => {
    const p = picture(['RRRR', 'RRRR', 'RRRR', 'RRRR']);
    const flat = convert(p, { lasso: [[0, 0], [1, 1], [0.5, 0.5001]] });
    expect(flat.stats.backgroundCells).toBe(0);
    const half = convert(p, { lasso: [[0, 0], [0.5, 0], [0.5, 1], [0, 1]] });
    expect(cellRows(half.cells, 4)).toEqual(['1100', '1100', '1100', '1100']);
    expect(half.stats.backgroundCells).toBe(8);
  });

  it('adds the background fill last, only when squares were removed', () => {
    const fill = { r: 9, g: 9, b: 9 };
    const none = convert(picture(['RG', 'GR']), { removeBackground: true, backgroundMethod: 'subject', backgroundFill: fill });
    expect(none.colors.some((c) => c.background)).toBe(false);
    const some = convert(picture(['WWW', 'WRW', 'WWW']), { removeBackground: true, backgroundFill: fill });
    expect(some.colors).toEqual([{ rgb: { r: 220, g: 30, b: 40 }, count: 1 }, { rgb: fill, count: 8, background: true }]);
    expect([...some.cells]).toEqual([2, 2, 2, 2, 1, 2, 2, 2, 2]);
  });
});

describe('progress', () => {
  it('reports the stages in order with rising fractions, ending at finish 1', () => {
    const run = convertPhotoToChart(gradient(64, 48), { cols: 32, rows: 24, maxColors: 6, mode: 'photo', dither: true, brightness: 10 }, { recommend: true });
    const seen: PhotoProgress[] = [];
    let step = run.next();
    while (!step.done) {
      if (step.value) seen.push(step.value);
      step = run.next();
    }
    const fractions = seen.map((p) => p.fraction);
    expect(fractions).toEqual([...fractions].sort((a, b) => a - b));
    const stages = [...new Set(seen.map((p) => p.stage))];
    expect(stages).toEqual(['sample', 'background', 'palette', 'assign', 'cleanup', 'finish']);
    expect(seen.at(-1)).toEqual({ stage: 'finish', fraction: 1 });
    expect(step.value.recommendedColors).toBeGreaterThanOrEqual(1);
    expect(step.value.colors.length).toBeLessThanOrEqual(6);
  });
});

describe('the shared scene', () => {
  it('gives the cells the browser and the real window must also give', async () => {
    const { cellsDigest, scenePicture, SCENE_DIGEST, SCENE_SETTINGS } = await import('../../browser/photo/scene');
    expect(cellsDigest(finish(convertPhotoToChart(scenePicture(), SCENE_SETTINGS, { passes: photoPasses })).cells)).toBe(SCENE_DIGEST);
  });
});

describe('passes plugged into the run', () => {
  it('calls each in its place, and uses what they answer', () => {
    const calls: string[] = [];
    const passes: PhotoPasses = {
      keepDetails: () => {
        calls.push('keepDetails');
        return new Float32Array(6).fill(1);
      },
      findLines: () => void calls.push('findLines'),
      cleanEdges: (run) => {
        calls.push('cleanEdges');
        run.stats.edgeCells = 2;
      },
      bandAndNotch: () => void calls.push('bandAndNotch'),
      repairOutlines: (_run, pass) => void calls.push(`repairOutlines ${pass}`),
      cleanupExtra: () => 1,
      strayCleanup: (_run, largest) => {
        calls.push(`strayCleanup ${largest}`);
        return 3;
      },
      mergeRareColours: () => void calls.push('mergeRareColours'),
    };
    const r = finish(convertPhotoToChart(picture(['RGB', 'KWY']), { cols: 3, rows: 2, maxColors: 4, mode: 'photo' }, { passes }));
    expect(calls).toEqual(['keepDetails', 'findLines', 'cleanEdges', 'bandAndNotch', 'repairOutlines 1', 'strayCleanup 1', 'mergeRareColours', 'repairOutlines 2']);
    expect(r.stats).toMatchObject({ confettiCells: 3, edgeCells: 2 });
  });

  it('leaves out the photo passes in pixel-art mode, and edges and lines when they are turned off', () => {
    const calls: string[] = [];
    const passes: PhotoPasses = { findLines: () => void calls.push('findLines'), cleanEdges: () => void calls.push('cleanEdges'), keepDetails: () => void calls.push('keepDetails') };
    finish(convertPhotoToChart(picture(['RG']), { cols: 2, rows: 1, maxColors: 2, mode: 'pixelArt' }, { passes }));
    finish(convertPhotoToChart(picture(['RG']), { cols: 2, rows: 1, maxColors: 2, closeLines: false, cleanEdges: false }, { passes }));
    expect(calls).toEqual(['keepDetails']);
  });
});
