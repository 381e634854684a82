import { describe, expect, it } from 'vitest';
import { drawDesign } from '../../../src/imports';
import { EmbroideryReadError, type StitchRecord } from '../../../src/imports/embroidery/design';

/** A design of `count` stitches going back and forth between two corners `extent` units apart. */
function zigzag(count: number, extent: number) {
  const stitches: StitchRecord[] = Array.from({ length: count }, (_, k) => ({ cmd: 'stitch' as const, x: k % 2 ? extent : 0, y: k % 2 ? extent : 0 }));
  return { stitches, threads: [], hasThreadColors: false, colorBlocks: 1 };
}

describe('drawing a design', () => {
  it('refuses a tiny design of long stitches under a wide brush as too big, instead of running on', () => {
    // 20 units across: the thread width sets the scale, the brush is 150 pixels wide and every stitch crosses the picture.
    let error: unknown = null;
    try {
      drawDesign(zigzag(200_000, 20));
    } catch (err) {
      error = err;
    }
    expect(error).toBeInstanceOf(EmbroideryReadError);
    expect((error as EmbroideryReadError).kind).toBe('tooBig');
  });

  it('still draws such a design when it has few stitches, its stroke covering the diagonal', () => {
    const picture = drawDesign(zigzag(2, 20));
    expect(picture.degenerate).toBe(true);
    const at = (x: number, y: number) => picture.data[(y * picture.width + x) * 4 + 3];
    const mid = Math.floor(picture.width / 2);
    expect(at(mid, mid)).toBe(255);
    expect(at(2, picture.height - 3)).toBe(0);
  });

  it('draws a full-size design of ordinary stitches within the budget', () => {
    // 20,000 stitches of 3 mm wandering over 100 mm.
    const stitches: StitchRecord[] = Array.from({ length: 20_000 }, (_, k) => ({ cmd: 'stitch' as const, x: (k * 30) % 1000, y: 500 + (k % 2) * 30 + Math.floor(k / 34) % 400 }));
    const picture = drawDesign({ stitches, threads: [], hasThreadColors: false, colorBlocks: 1 });
    expect(picture.degenerate).toBe(false);
    expect(picture.width).toBeGreaterThan(1000);
  });
});
