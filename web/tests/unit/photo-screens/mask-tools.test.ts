import { describe, expect, it } from 'vitest';
import { KEEP, PaintLayer, REMOVE, stampStroke, touchedUpMask } from '../../../src/photo-screens/mask-brush';
import { dilate, mergeFilled, removalRegion, RemovalSteps } from '../../../src/photo-screens/object-removal';
import { selectionCrop } from '../../../src/photo-screens/subject-picking';
import { outlineCrop } from '../../../src/photo-screens/chart-size';
import { judgeSubject } from '../../../src/photo-screens/subject-touch-up';

const setCount = (a: Uint8Array) => a.reduce((n, v) => n + (v ? 1 : 0), 0);

describe('the brush', () => {
  it.each([0.5, 2, 6])('a fast stroke of radius %s leaves no gap along its row', (r) => {
    const layer = new Uint8Array(200 * 20);
    stampStroke(layer, 200, 20, [[5, 10], [195, 10]], r, 1);
    for (let x = 5; x < 195; x++) expect(layer[10 * 200 + x], `x ${x}`).toBe(1);
    // Nothing beyond the brush's reach.
    expect(layer[Math.ceil(10 + r + 1) * 200 + 100] ?? 0).toBe(0);
  });

  it('keeps 30 undo steps; start over is one more step, and undoing it brings the edits back', () => {
    const layer = new PaintLayer(40, 40, 30);
    for (let i = 0; i < 31; i++) layer.stroke([[i + 0.5, 5.5]], 0.5, KEEP);
    let undone = 0;
    while (layer.undo()) undone++;
    expect(undone).toBe(30);
    // The first stroke fell off the history and stays.
    expect(layer.data[5 * 40]).toBe(KEEP);
    expect(setCount(layer.data)).toBe(1);
    layer.stroke([[20, 20]], 3, REMOVE);
    const painted = layer.data.slice();
    layer.clear();
    expect(layer.empty).toBe(true);
    layer.undo();
    expect(layer.data).toEqual(painted);
  });

  it('the touched-up mask takes keep strokes as full and remove strokes as empty', () => {
    const found = { width: 3, height: 1, data: new Uint8Array([0, 128, 255]) };
    expect([...touchedUpMask(found, new Uint8Array([KEEP, 0, REMOVE])).data]).toEqual([255, 128, 0]);
    expect([...found.data]).toEqual([0, 128, 255]);
  });
});

describe('object removal', () => {
  it('square dilation matches a plain window maximum', () => {
    const w = 23, h = 17;
    const data = new Uint8Array(w * h).map((_, i) => ((i * 7919) % 13 === 0 ? 255 : (i * 31) % 5 === 0 ? 90 : 0));
    const r = 3;
    const grown = dilate(data, w, h, r);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        let m = 0;
        for (let yy = Math.max(0, y - r); yy <= Math.min(h - 1, y + r); yy++) for (let xx = Math.max(0, x - r); xx <= Math.min(w - 1, x + r); xx++) m = Math.max(m, data[yy * w + xx]!);
        expect(grown[y * w + x]).toBe(m);
      }
    }
  });

  it.each([
    // growth, display scale, grown half-width around the painted pixel
    ['none', 1, 1],
    ['none', 0.25, 4],
    ['little', 1, 1 + 12],
    ['more', 0.5, 2 + 30],
  ] as const)('growth %s at display scale %s grows the mask by %s pixels and pads the box', (growth, scale, grow) => {
    // One painted pixel of a 200 × 100 mask over a 2,000 × 1,000 picture: a 10 × 10 square.
    const painted = new Uint8Array(200 * 100);
    painted[50 * 200 + 100] = 255;
    const region = removalRegion({ width: 200, height: 100, data: painted }, 2000, 1000, growth, scale)!;
    const inner = 10 + 2 * grow;
    const pad = Math.max(96, inner);
    expect(region.box).toEqual({ x: 1000 - grow - pad, y: 500 - grow - pad, width: inner + 2 * pad, height: inner + 2 * pad });
    expect(setCount(region.mask)).toBe(inner * inner);
  });

  it('a box near the edge is clipped, and nothing painted gives no region', () => {
    const painted = new Uint8Array(10 * 10);
    painted[0] = 255;
    expect(removalRegion({ width: 10, height: 10, data: painted }, 100, 100, 'none', 1)!.box).toEqual({ x: 0, y: 0, width: 100, height: 100 });
    expect(removalRegion({ width: 10, height: 10, data: new Uint8Array(100) }, 100, 100, 'more', 1)).toBeNull();
  });

  it('only the masked pixels take the fill; a fill of another size fails', () => {
    const before = { width: 2, height: 1, data: new Uint8ClampedArray([1, 2, 3, 255, 4, 5, 6, 255]) };
    const filled = { width: 2, height: 1, data: new Uint8ClampedArray([9, 9, 9, 9, 8, 8, 8, 8]) };
    expect([...mergeFilled(before, filled, new Uint8Array([0, 200])).data]).toEqual([1, 2, 3, 255, 8, 8, 8, 8]);
    expect(() => mergeFilled(before, { ...filled, width: 1, height: 2 }, new Uint8Array(2))).toThrow('size changed');
  });

  it('undo and redo walk the fills; a new fill drops what was undone', () => {
    const steps = new RemovalSteps();
    const block = { width: 1, height: 1, data: new Uint8ClampedArray(4) };
    const a = { rotation: 0, x: 0, y: 0, before: block, after: block };
    const b = { ...a, x: 1 };
    steps.add(a);
    steps.add(b);
    expect(steps.undo()).toBe(b);
    expect(steps.redo()).toBe(b);
    expect(steps.undo()).toBe(b);
    steps.add({ ...a, x: 2 });
    expect(steps.canRedo).toBe(false);
  });
});

describe('picking by clicks', () => {
  it('the crop is the box of the picked pixels widened by 1 % of the longer side', () => {
    const mask = { width: 200, height: 100, data: new Uint8Array(200 * 100) };
    for (let y = 40; y < 60; y++) for (let x = 50; x < 150; x++) mask.data[y * 200 + x] = 200;
    expect(selectionCrop(mask)).toEqual({ x: 48 / 200, y: 38 / 100, width: 104 / 200, height: 24 / 100 });
    expect(selectionCrop({ width: 2, height: 2, data: new Uint8Array([0, 127, 10, 0]) })).toBeNull();
  });
});

describe('the freehand outline', () => {
  it.each([
    ['a box', [[0.2, 0.3], [0.6, 0.3], [0.6, 0.9]], { x: 0.2, y: 0.3, width: 0.4, height: 0.6 }],
    ['a thin box widened about its centre', [[0.5, 0.1], [0.51, 0.5], [0.5, 0.9]], { x: 0.485, y: 0.1, width: 0.04, height: 0.8 }],
    ['a thin box at the edge kept inside', [[0.99, 0.1], [1, 0.5], [0.99, 0.9]], { x: 0.96, y: 0.1, width: 0.04, height: 0.8 }],
  ] as const)('%s becomes the crop', (_name, points, crop) => {
    const got = outlineCrop(points);
    for (const k of ['x', 'y', 'width', 'height'] as const) expect(got[k]).toBeCloseTo(crop[k]);
  });
});

describe('judging the found subject', () => {
  // A 4 × 2 picture: the left half red, the right half blue (one pixel of it see-through).
  const picture = {
    width: 4,
    height: 2,
    data: new Uint8ClampedArray([
      200, 0, 0, 255, 200, 0, 0, 255, 0, 0, 100, 255, 0, 0, 200, 0,
      200, 0, 0, 255, 200, 0, 0, 255, 0, 0, 200, 255, 0, 0, 150, 255,
    ]),
  };
  const leftHalf = { width: 2, height: 1, data: new Uint8Array([255, 0]) };

  it.each([
    ['a clear subject', leftHalf, 0.9, true, { r: 0, g: 0, b: 150 }],
    ['a model that was never sure', leftHalf, 0.4, false, null],
    ['almost no subject pixels', { width: 1000, height: 1, data: new Uint8Array(1000).fill(255, 0, 1) }, 1, false, null],
  ] as const)('%s', (_name, mask, rawMax, found, background) => {
    const judged = judgeSubject(mask, rawMax, picture);
    expect([judged.found, judged.background]).toEqual([found, background]);
    // Without a subject the whole picture is kept.
    if (!found) expect(judged.mask.data.every((v) => v === 255)).toBe(true);
  });
});
