import { describe, expect, it } from 'vitest';
import {
  type GreyImage, type Picture, type Quad, findGridBox, findGridLines, findPage, homographyFromRect, warpGrey,
} from '../../../src/chart-reader';

const picture = (width: number, height: number, v: number, bytes = width * height * 4): Picture => {
  const data = new Uint8Array(bytes).fill(v);
  return { width, height, data };
};
const grey = (width: number, height: number, v: number): GreyImage => ({ width, height, v: new Float32Array(width * height).fill(v) });

describe('hostile pictures give "none", never a throw or a hang', () => {
  it.each([
    ['1 × 1', picture(1, 1, 255)],
    ['all white', picture(300, 200, 255)],
    ['all black', picture(300, 200, 0)],
    ['no pixels', picture(0, 0, 0)],
    ['bytes missing', picture(100, 100, 255, 100)],
    ['a negative size', { width: -5, height: 10, data: new Uint8Array(0) }],
    ['12000 × 2', picture(12000, 2, 200)],
  ])('findPage of %s: no page', (_, p) => {
    const page = findPage(p as Picture);
    expect(page.found).toBe(false);
    expect(page.quad).toEqual([[0, 0], [p.width, 0], [p.width, p.height], [0, p.height]]);
  });

  it.each([
    ['1 × 1', grey(1, 1, 200)],
    ['all white', grey(300, 200, 255)],
    ['all black', grey(300, 200, 0)],
    ['NaN everywhere', grey(300, 200, NaN)],
    ['no pixels', grey(0, 0, 0)],
    ['values missing', { width: 50, height: 50, v: new Float32Array(10) }],
  ])('findGridBox of %s: no grid box', (_, g) => {
    expect(findGridBox(g)).toBeNull();
  });

  it.each([
    ['NaN', [[NaN, NaN], [NaN, NaN], [NaN, NaN], [NaN, NaN]]],
    ['collinear', [[0, 0], [5, 5], [10, 10], [20, 20]]],
    ['a point', [[3, 3], [3, 3], [3, 3], [3, 3]]],
    ['missing corners', [[0, 0], [1, 0]]],
  ])('homographyFromRect of a %s quad: none', (_, q) => {
    expect(homographyFromRect(100, 100, q as unknown as Quad)).toBeNull();
  });

  it.each([
    ['1 × 1', grey(1, 1, 100), 0, 1, 1],
    ['NaN sizes', grey(60, 60, 200), 6, NaN, 48],
    ['a zero grid', grey(60, 60, 200), 6, 0, 0],
  ])('findGridLines of %s: no grid', (_, frame, w, S, C) => {
    expect(findGridLines(frame, w, S, C)).toMatchObject({ cols: 0, rows: 0 });
  });

  it.each([
    ['all white', grey(140, 120, 255)],
    ['all black', grey(140, 120, 0)],
    ['NaN everywhere', grey(140, 120, NaN)],
  ])('findGridLines of a frame %s answers a count and a finite mesh', (_, frame) => {
    const a = findGridLines(frame, 10, 120, 100);
    expect(a.cols).toBeGreaterThanOrEqual(1);
    expect(a.mesh.length).toBe((a.cols + 1) * (a.rows + 1) * 2);
    expect(a.mesh.every(Number.isFinite)).toBe(true);
  });

  it('warps through a map of NaN into finite values', () => {
    const out = warpGrey(picture(8, 8, 90), new Float64Array(9).fill(NaN), 4, 4, 2);
    expect(Array.from(out.v).every(Number.isFinite)).toBe(true);
  });
});
