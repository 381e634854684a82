import { describe, expect, it } from 'vitest';
import { fillWindows, fitCamera, garmentTimes, rowsDone, shelfLayout, type VideoOptions } from '../../../src/timelapse';

const options = (o: Partial<VideoOptions> = {}): VideoOptions => ({
  shape: 'vertical', speed: 'speedsUp', seconds: 15, fps: 30, holdSeconds: 1.5, endCardSeconds: 1.5, quilloraCardSeconds: 1.5,
  quilloraLogos: null, brand: null, previewLabel: '', bitrate: 6_000_000, ...o,
});

describe('garment video timing', () => {
  it.each([
    ['15 s with a back', options(), true, { fill: 255, assembly: 69, seams: 41, backReveal: 41, hold: 45, endCard: 0, productCard: 0 }],
    ['15 s without a back', options(), false, { fill: 296, assembly: 69, seams: 41, backReveal: 0 }],
    ['3 s, the shortest parts', options({ seconds: 3 }), false, { fill: 36, assembly: 30, seams: 24, backReveal: 0 }],
    ['with the brand card', options({ brand: { businessName: 'Fen', logo: null } }), false, { endCard: 45, fill: 263 }],
  ])('%s', (_name, o, back, expected) => {
    expect(garmentTimes(o, back)).toMatchObject(expected);
  });

  it('gives each piece a window by its rows, the last ending with the fill', () => {
    expect(fillWindows([100])).toEqual([{ start: 0, length: 1 }]);
    const w = fillWindows([100, 25, 4]);
    expect(w.map((x) => [+x.start.toFixed(3), +x.length.toFixed(3)])).toEqual([[0, 1], [0.353, 0.647], [0.741, 0.259]]);
    expect(w[2]!.start + w[2]!.length).toBeCloseTo(1);
  });

  it('fills rows as the frames pass, faster at the end when speeding up, all rows on the last frame', () => {
    const rows = [100, 25, 4];
    const w = fillWindows(rows);
    expect(rowsDone(rows, w, 0, 100, 'steady')).toEqual([1, 0, 0]);
    expect(rowsDone(rows, w, 49, 100, 'speedsUp')[0]).toBeLessThan(rowsDone(rows, w, 49, 100, 'steady')[0]!);
    expect(rowsDone(rows, w, 99, 100, 'speedsUp')).toEqual(rows);
  });

  it('lays the table out like shelves, largest first, centred, without overlaps', () => {
    const sizes = [{ width: 4, height: 2 }, { width: 10, height: 12 }, { width: 10, height: 12 }, { width: 3, height: 3 }];
    const boxes = shelfLayout(sizes, 9 / 16);
    expect(boxes[1]!.y).toBe(Math.min(...boxes.map((b) => b.y)));
    for (let a = 0; a < boxes.length; a++) for (let b = a + 1; b < boxes.length; b++) {
      const A = boxes[a]!, B = boxes[b]!;
      expect(A.x + A.width <= B.x || B.x + B.width <= A.x || A.y + A.height <= B.y || B.y + B.height <= A.y).toBe(true);
    }
    const left = Math.min(...boxes.map((b) => b.x)), right = Math.max(...boxes.map((b) => b.x + b.width));
    const top = Math.min(...boxes.map((b) => b.y)), bottom = Math.max(...boxes.map((b) => b.y + b.height));
    expect([left + right, top + bottom].map((v) => Math.abs(v) < 1e-9)).toEqual([true, true]);
  });

  it('fits a box into the frame inside a margin of 0.07 of the shorter side', () => {
    const cam = fitCamera({ x: -5, y: -10, width: 10, height: 20 }, 1080, 1920);
    expect(cam.scale).toBeCloseTo((1920 - 2 * 75.6) / 20);
    expect([cam.offX, cam.offY]).toEqual([540, 960]);
  });
});
