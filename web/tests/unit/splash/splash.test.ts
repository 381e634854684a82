import { describe, expect, it } from 'vitest';
import { MARK_ROWS, cellsOf, markSvg, stitchOrder, wordmarkSvg } from '../../../src/brand/mark';
import { drawSplash, splashColors } from '../../../src/splash/draw';
import { fitCanvas } from '../../../src/splash/Splash';
import { frameStep, isSkipKey, letterProgress, progress, skipTo, splashOver, timeline } from '../../../src/splash/timeline';

function recordingContext() {
  const calls: string[] = [];
  const ctx: any = new Proxy(
    { fillStyle: '', strokeStyle: '', globalAlpha: 1, lineWidth: 1 },
    {
      get(target: any, prop: string) {
        if (prop in target) return target[prop];
        return (...args: unknown[]) => calls.push(`${prop}(${args.join(',')})`);
      },
    },
  );
  return { ctx, calls };
}

describe('splash timeline', () => {
  it('has the three playbacks with their totals', () => {
    expect(timeline('full').total).toBe(5.2);
    expect(timeline('short').total).toBe(1.2);
    expect(timeline('still').total).toBe(0.94);
    const full = timeline('full');
    expect(letterProgress(3.64, full, 0)).toBe(0);
    expect(letterProgress(3.64 + 0.066 + 0.19, full, 1)).toBe(1);
    expect(progress(0.2, full.phases.grid)).toBeCloseTo(2 / 3);
  });

  it('skips to the later of now and the floor, never backwards', () => {
    const full = timeline('full');
    expect(full.skipFloor).toBeCloseTo(Math.max(4.95 - 0.3, 3.64 + 7 * 0.066 + 0.19));
    expect(skipTo(full, 1)).toBe(full.skipFloor);
    expect(skipTo(full, 5)).toBe(5);
    expect(skipTo(timeline('still'), 0)).toBe(0.12);
  });

  it.each([
    ['Shift', false],
    ['Control', false],
    ['Meta', false],
    ['a', true],
    ['Escape', true],
    [' ', true],
  ])('key %s skips: %s', (key, skips) => {
    expect(isSkipKey(key)).toBe(skips);
  });

  it('ends a second past its total on the wall clock when frames come slowly, so it never holds the window', () => {
    const tl = timeline('full');
    // Frames 0.4 s apart each count as a 60th of a second: by the time alone the splash would last 125 s.
    let t = 0, elapsed = 0;
    while (!splashOver(tl, t, elapsed) && elapsed < 600) {
      elapsed += 0.4;
      t += frameStep(0.4);
    }
    expect(t).toBeLessThan(tl.total);
    expect(elapsed).toBeCloseTo(tl.total + 1, 0);
    expect(splashOver(tl, tl.total, 0.5)).toBe(true);
    expect(splashOver(tl, 1, 2)).toBe(false);
  });

  it('counts a long gap between frames as one 60th of a second', () => {
    expect(frameStep(0.016)).toBe(0.016);
    expect(frameStep(2)).toBeCloseTo(1 / 60);
  });
});

describe('splash drawing and artwork', () => {
  it('stitches every mark cell by the end of the stitching phase, none before', () => {
    const tl = timeline('full');
    const marks = cellsOf(MARK_ROWS).length;
    const count = (t: number) => {
      const { ctx, calls } = recordingContext();
      drawSplash(ctx, 800, 600, t, tl, 'full', splashColors(false));
      return calls.filter((c) => c.startsWith('fillRect')).length - 1; // minus the ground
    };
    expect(count(0.4)).toBe(0);
    expect(count(2.4)).toBe(marks);
    expect(count(5)).toBeGreaterThan(marks); // letters too
  });

  it('walks the mark along diagonals in serpentine order', () => {
    const order = stitchOrder(MARK_ROWS);
    expect(order).toHaveLength(cellsOf(MARK_ROWS).length);
    for (let i = 1; i < order.length; i++) {
      expect(order[i].col + order[i].row).toBeGreaterThanOrEqual(order[i - 1].col + order[i - 1].row);
    }
  });

  it('draws the mark and wordmark as squares, not text', () => {
    expect(markSvg('reversed')).toContain('<rect');
    expect(markSvg('black')).toContain('fill="#000000"');
    expect(wordmarkSvg()).not.toContain('<text');
  });
});

describe('the splash canvas', () => {
  /** A canvas whose bitmap is cleared by every width or height set, as a real one is. */
  class Canvas {
    clears = 0;
    constructor(private w: number, private h: number) {}
    get width() { return this.w; }
    set width(v: number) { this.w = v; this.clears++; }
    get height() { return this.h; }
    set height(v: number) { this.h = v; this.clears++; }
  }

  it.each([
    ['the box it already fills (the observer\'s first report)', { width: 640, height: 400 }, 2, 0, [1280, 800]],
    ['a wider box', { width: 700, height: 400 }, 2, 1, [1400, 800]],
    ['a finer screen', { width: 640, height: 400 }, 3, 2, [1920, 1200]],
    ['an empty box', { width: 0, height: 0 }, 1, 2, [1, 1]],
  ] as const)('sized to %s is cleared only where its size changes', (_what, box, ratio, clears, size) => {
    const c = new Canvas(1280, 800);
    fitCanvas(c, box, ratio);
    expect(c.clears).toBe(clears);
    expect([c.width, c.height]).toEqual(size);
  });
});
