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

  it('paints exactly the pixels whose centres lie within the brush of some stitch, across brush widths', () => {
    // Stitches in every direction, lifts between some, over a 100 × 60 unit extent.
    let seed = 7;
    const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    const stitches: StitchRecord[] = [{ cmd: 'stitch', x: 0, y: 0 }, { cmd: 'stitch', x: 100, y: 60 }];
    for (let k = 0; k < 40; k++) stitches.push({ cmd: rand() < 0.15 ? 'jump' : 'stitch', x: Math.round(rand() * 100), y: Math.round(rand() * 60) });
    for (const t of [1, 4, 9]) {
      const picture = drawDesign({ stitches, threads: [], hasThreadColors: false, colorBlocks: 1 }, { longEdge: 200, threadWidthUnits: t });
      // The same placement the drawing uses: 200 px over 100 units, the brush t units wide (at least a pixel and a half).
      const scale = Math.min(2, 200 / (8 * t));
      const radius = Math.max((Math.max(1, t * scale)) / 2, 0.75);
      const margin = Math.ceil(Math.max(1, t * scale)) + 2;
      const at = (s: StitchRecord) => [s.x * scale + margin, (60 - s.y) * scale + margin] as const;
      const segments: (readonly [number, number, number, number])[] = [];
      let last: readonly [number, number] | null = null;
      for (const s of stitches) {
        if (s.cmd !== 'stitch') { last = null; continue; }
        const p = at(s);
        segments.push(last ? [last[0], last[1], p[0], p[1]] : [p[0], p[1], p[0], p[1]]);
        last = p;
      }
      const near = (x: number, y: number) => segments.some(([ax, ay, bx, by]) => {
        const dx = bx - ax, dy = by - ay;
        const len2 = dx * dx + dy * dy;
        const f = len2 === 0 ? 0 : Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / len2));
        const ex = x - (ax + f * dx), ey = y - (ay + f * dy);
        return ex * ex + ey * ey <= radius * radius + 1e-9
          || (Math.floor(bx) === Math.floor(x) && Math.floor(by) === Math.floor(y));
      });
      let wrong = 0;
      for (let y = 0; y < picture.height; y++) {
        for (let x = 0; x < picture.width; x++) {
          // Pixels a hair's breadth from the edge may fall either way with rounding.
          const painted = picture.data[(y * picture.width + x) * 4 + 3] === 255;
          if (painted !== near(x + 0.5, y + 0.5)) wrong++;
        }
      }
      expect(wrong, `thread ${t} units`).toBeLessThanOrEqual(2);
    }
  });
});

