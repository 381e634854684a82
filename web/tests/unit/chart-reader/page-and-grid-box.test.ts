import { describe, expect, it } from 'vitest';
import { type GreyImage, type Picture, type Quad, findGridBox, findPage } from '../../../src/chart-reader';
import { generateChartPicture } from '../../chart-pictures/generate';

/** A dark table with a bright sheet covering [x0, x1) × [y0, y1) (clipped to the picture). */
function sheetPhoto(width: number, height: number, x0: number, y0: number, x1: number, y1: number): Picture {
  const data = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const v = x >= x0 && x < x1 && y >= y0 && y < y1 ? 235 : 70;
      data.fill(v, (y * width + x) * 4, (y * width + x) * 4 + 3);
      data[(y * width + x) * 4 + 3] = 255;
    }
  }
  return { width, height, data };
}

const near = (q: Quad, want: Quad, tol: number) =>
  q.every((c, i) => Math.abs(c[0] - want[i][0]) <= tol && Math.abs(c[1] - want[i][1]) <= tol);

describe('findPage', () => {
  const W = 1000, H = 800;
  const centred = (share: number) => {
    const k = Math.sqrt(share);
    const w = W * k, h = H * k;
    return sheetPhoto(W, H, Math.round((W - w) / 2), Math.round((H - h) / 2), Math.round((W + w) / 2), Math.round((H + h) / 2));
  };

  it.each([
    ['11 % of the picture', 0.11, false],
    ['13 % of the picture', 0.13, true],
    ['50 % of the picture', 0.5, true],
    ['92 % of the picture', 0.92, true],
    ['94 % of the picture', 0.94, false],
  ])('a sheet covering %s: found %s', (_, share, found) => {
    const page = findPage(centred(share as number));
    expect(page.found).toBe(found);
    if (!found) expect(page.quad).toEqual([[0, 0], [W, 0], [W, H], [0, H]]);
  });

  it('returns the sheet corners in picture pixels', () => {
    const page = findPage(sheetPhoto(1800, 1200, 300, 200, 1500, 1000));
    expect(page.found).toBe(true);
    expect(near(page.quad, [[300, 200], [1500, 200], [1500, 1000], [300, 1000]], 3)).toBe(true);
  });

  it('a sheet cut by three picture edges is not found; by two it is', () => {
    expect(findPage(sheetPhoto(W, H, -50, -50, 1100, 500)).found).toBe(false);
    const two = findPage(sheetPhoto(W, H, -50, -50, 600, 500));
    expect(two.found).toBe(true);
    expect(near(two.quad, [[0, 0], [600, 0], [600, 500], [0, 500]], 3)).toBe(true);
  });

  it('finds the sheet of a generated photo: turned, in perspective, lit from one side, through JPEG', () => {
    const { picture, truth } = generateChartPicture({
      seed: 7, cols: 30, rows: 24, cellPx: 10, fill: 'symbol',
      photo: { width: 900, height: 700, turn: 8, perspective: 0.06, light: 0.35, sheetShare: 0.45 },
    });
    const page = findPage(picture);
    expect(page.found).toBe(true);
    expect(near(page.quad, truth.pageQuad, 6)).toBe(true);
  });
});

/** A white page with dark lines drawn as [x0, y0, x1, y1] boxes (inclusive, 2 px thick lines are two boxes wide). */
function page(width: number, height: number, boxes: [number, number, number, number][]): GreyImage {
  const v = new Float32Array(width * height).fill(240);
  for (const [x0, y0, x1, y1] of boxes) for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) v[y * width + x] = 30;
  return { width, height, v };
}
/** The four sides of a frame, 2 px thick. */
const frame = (x0: number, y0: number, x1: number, y1: number): [number, number, number, number][] =>
  [[x0, y0, x1, y0 + 1], [x0, y1 - 1, x1, y1], [x0, y0, x0 + 1, y1], [x1 - 1, y0, x1, y1]];

describe('findGridBox', () => {
  it('finds a frame of long lines, just outside its ink, with full support', () => {
    const box = findGridBox(page(600, 500, frame(100, 80, 499, 419)))!;
    expect(near(box.quad, [[100, 80], [500, 80], [500, 420], [100, 420]], 4)).toBe(true);
    expect(box.support).toBe(1);
  });

  it('finds nothing on a page of short lines only', () => {
    const dashes: [number, number, number, number][] = [];
    for (let y = 60; y < 440; y += 20) for (let x = 60; x < 540; x += 60) dashes.push([x, y, x + 40, y + 1]);
    expect(findGridBox(page(600, 500, dashes))).toBeNull();
  });

  it('ignores a frame within the outer 2 % of the page', () => {
    expect(findGridBox(page(600, 500, frame(3, 3, 596, 496)))).toBeNull();
    const inner = findGridBox(page(600, 500, [...frame(3, 3, 596, 496), ...frame(150, 100, 449, 399)]))!;
    expect(near(inner.quad, [[150, 100], [450, 100], [450, 400], [150, 400]], 4)).toBe(true);
  });

  it('of two grids takes the one with the larger box', () => {
    const box = findGridBox(page(900, 600, [...frame(40, 60, 339, 359), ...frame(420, 40, 859, 559)]))!;
    expect(near(box.quad, [[420, 40], [860, 40], [860, 560], [420, 560]], 4)).toBe(true);
  });

  it('finds the grid of a generated page with a key beside it', () => {
    const { picture, truth } = generateChartPicture({ seed: 3, cols: 40, rows: 30, cellPx: 9, key: 'colour-left' });
    const v = new Float32Array(picture.width * picture.height);
    for (let i = 0; i < v.length; i++) v[i] = 0.299 * picture.data[i * 4] + 0.587 * picture.data[i * 4 + 1] + 0.114 * picture.data[i * 4 + 2];
    const box = findGridBox({ width: picture.width, height: picture.height, v })!;
    expect(near(box.quad, truth.gridQuad, 5)).toBe(true);
  });
});
