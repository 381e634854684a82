import { describe, expect, it } from 'vitest';
import opentype from 'opentype.js';
import {
  blendPixel, copyBuffer, coverage, drawPicture, drawText, fillColoredShapes, fillPolygons, fillRect, hash32, hashUnit, makeBuffer,
  roundedRectPolygon, seededRandom,
} from '../../../src/render/pixels';
import { flattenPath, parseSvgPath } from '../../../src/render/svg-path';

const sum = (a: Float32Array) => a.reduce((s, v) => s + v, 0);
const RED = { r: 255, g: 0, b: 0 }, BLUE = { r: 0, g: 0, b: 255 };

describe('pixel buffers', () => {
  it('measures exact area coverage, with both fill rules', () => {
    expect(sum(coverage([[1.5, 1.5, 4.25, 1.5, 4.25, 3, 1.5, 3]], 8, 8))).toBeCloseTo(2.75 * 1.5, 5);
    expect(sum(coverage([[0, 0, 8, 8, 0, 8]], 8, 8))).toBeCloseTo(32, 5);
    const ring = flattenPath(parseSvgPath('M0 0H8V8H0ZM2 2V6H6V2Z'));
    expect(sum(coverage(ring, 8, 8, 'evenodd'))).toBeCloseTo(48, 5);
    const same = flattenPath(parseSvgPath('M0 0H8V8H0ZM2 2H6V6H2Z'));
    expect(sum(coverage(same, 8, 8, 'nonzero'))).toBeCloseTo(64, 5);
    expect(sum(coverage(same, 8, 8, 'evenodd'))).toBeCloseTo(48, 5);
  });

  it('flattens arcs to the right area', () => {
    const disc = flattenPath(parseSvgPath('M50 12A38 38 0 1 1 50 88A38 38 0 1 1 50 12Z'));
    expect(sum(coverage(disc, 100, 100)) / 10000).toBeCloseTo(Math.PI * 38 * 38 / 10000, 2);
    expect(() => parseSvgPath('M 1 2 3')).toThrow();
    expect(parseSvgPath('m1 1l2 0h1v2z').map((c) => c.op)).toEqual(['M', 'L', 'L', 'L', 'Z']);
  });

  it('blends in straight alpha and writes opaque at full alpha', () => {
    const b = makeBuffer(1, 1);
    blendPixel(b, 0, 0, RED, 0.5);
    expect([...b.data]).toEqual([255, 0, 0, 128]);
    blendPixel(b, 0, 0, BLUE, 0.5);
    expect([...b.data]).toEqual([85, 0, 170, 192]);
    blendPixel(b, 0, 0, BLUE, 1);
    expect([...b.data]).toEqual([0, 0, 255, 255]);
    const m = makeBuffer(0.2, -3);
    expect([m.width, m.height]).toEqual([1, 1]);
  });

  it('clips fills to the buffer', () => {
    const b = makeBuffer(4, 4);
    fillRect(b, -2, -2, 4, 4, RED);
    expect(b.data[3]).toBe(255);
    expect(b.data[(1 * 4 + 2) * 4 + 3]).toBe(0);
    fillPolygons(b, [[-10, -10, 20, -10, 20, 20, -10, 20]], BLUE, 0.5);
    expect(b.data[(3 * 4 + 3) * 4 + 2]).toBe(255);
  });

  it('leaves no seam where two shapes share an edge', () => {
    const b = makeBuffer(10, 1);
    fillColoredShapes(b, [{ polys: [[0, 0, 4.5, 0, 4.5, 1, 0, 1]], color: RED }, { polys: [[4.5, 0, 10, 0, 10, 1, 4.5, 1]], color: BLUE }]);
    expect([...b.data.subarray(16, 20)]).toEqual([128, 0, 128, 255]);
  });

  it('copies rows and scales pictures with edge coverage', () => {
    const src = makeBuffer(2, 2, RED);
    const dst = makeBuffer(4, 4);
    copyBuffer(dst, src, 3, 3);
    expect(dst.data[(3 * 4 + 3) * 4]).toBe(255);
    const big = makeBuffer(8, 8);
    drawPicture(big, makeBuffer(16, 16, BLUE), 0, 0, 4, 4.5);
    expect([...big.data.subarray(0, 4)]).toEqual([0, 0, 255, 255]);
    expect(big.data[(4 * 8) * 4 + 3]).toBe(128);
  });

  it('rounds rectangle corners into short arcs', () => {
    const p = roundedRectPolygon(0, 0, 20, 10, 4);
    expect(p.length / 2).toBe(4 * 3);
    // Each corner is two chords of a 4 px arc: 16 − 16 sin 45° is cut away per corner.
    expect(sum(coverage([p], 20, 10))).toBeCloseTo(200 - 4 * (16 - 16 * Math.SQRT1_2), 3);
  });

  it('hashes and draws random numbers deterministically', () => {
    expect(hash32(1, 2, 3, 4)).toBe(hash32(1, 2, 3, 4));
    expect(hash32(1, 2, 3, 4)).not.toBe(hash32(1, 2, 3, 5));
    const u = hashUnit(7);
    expect(u).toBeGreaterThanOrEqual(0); expect(u).toBeLessThan(1);
    const a = seededRandom(9), b = seededRandom(9);
    expect([a(), a(), a()]).toEqual([b(), b(), b()]);
  });

  it('draws text from a parsed font by its advances, y flipped', () => {
    const box = new opentype.Path(); box.moveTo(0, 0); box.lineTo(500, 0); box.lineTo(500, 1000); box.lineTo(0, 1000); box.close();
    const font = new opentype.Font({
      familyName: 'Box', styleName: 'Regular', unitsPerEm: 1000, ascender: 1000, descender: 0,
      glyphs: [new opentype.Glyph({ name: '.notdef', unicode: 0, advanceWidth: 600, path: new opentype.Path() }),
        new opentype.Glyph({ name: 'I', unicode: 73, advanceWidth: 600, path: box })],
    });
    const b = makeBuffer(20, 12);
    const width = drawText(b, font, 'II', 1, 11, 10, RED);
    expect(width).toBeCloseTo(12, 6);
    // Each glyph is 5 × 10 px standing on the baseline at y = 11.
    expect(b.data[(5 * 20 + 3) * 4 + 3]).toBe(255);
    expect(b.data[(5 * 20 + 9) * 4 + 3]).toBe(255);
    expect(b.data[(5 * 20 + 6) * 4 + 3]).toBe(0);
    expect(b.data[(0 * 20 + 3) * 4 + 3]).toBe(0);
  });
});
