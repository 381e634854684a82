import { describe, expect, it } from 'vitest';
import {
  degreesText, gutterStep, parseZoomText, pieceBarPlacement, rowGutter, tinySquaresNotice, TurnDrag, turnAngle, turnKeyStep,
  zoomAtFraction, zoomSliderFraction,
} from '../../../src/editor/canvas/surroundings';

const topDown = { rows: 'topDown', cols: 'leftToRight' } as const;
const view = (over: Partial<{ zoom: number; originX: number; originY: number; width: number; height: number; rotation: number }> = {}) =>
  ({ zoom: 2, originX: 200, originY: 0, width: 800, height: 1000, rotation: 0, ...over });

describe('row gutter', () => {
  it('picks the step from the square height', () => {
    expect([0.5, 2, 3, 3.2, 20, 0.01].map(gutterStep)).toEqual([50, 10, 10, 5, 5, 1000]);
  });

  it('alternates sides by step, drops the left label next to the current row and marks the current one', () => {
    const chart = { cols: 40, rows: 120, aspect: 1, numbering: topDown };
    const plain = rowGutter({ view: view({ originY: 10 }), chart })!;
    const right = plain.labels.filter((l) => l.side === 'right').map((l) => l.n);
    const left = plain.labels.filter((l) => l.side === 'left').map((l) => l.n);
    expect(right).toEqual([10, 30, 50, 70, 90, 110]); // no row 1: (10 − 1) × 2 < 28
    expect(left).toEqual([20, 40, 60, 80, 100, 120]);

    const withCurrent = rowGutter({ view: view({ originY: 10 }), chart, currentRow: 40 })!;
    const leftNow = withCurrent.labels.filter((l) => l.side === 'left');
    expect(leftNow.map((l) => l.n)).toEqual([20, 60, 80, 100, 120, 41]);
    expect(leftNow.find((l) => l.n === 41)).toMatchObject({ current: true, y: 10 + 40.5 * 2 });
  });

  it('labels row 1 when the step leaves room, counts bottom-up numbering from the bottom, and leaves out labels at the view edges', () => {
    const chart = { cols: 10, rows: 30, aspect: 1, numbering: { rows: 'bottomUp', cols: 'leftToRight' } as const };
    const g = rowGutter({ view: view({ zoom: 10, originY: 0, height: 310 }), chart })!;
    const one = g.labels.find((l) => l.n === 1)!;
    expect(one).toMatchObject({ side: 'right', y: 295 }); // bottom row's middle; (5 − 1) × 10 ≥ 28
    // Row 30 sits at the very top (centre 5 px) inside the 7 px edge margin.
    expect(g.labels.some((l) => l.n === 30)).toBe(false);
  });

  it('pins a side whose edge is too near the view, placing its labels in the band (scaled by the root font size)', () => {
    const chart = { cols: 100, rows: 50, aspect: 1, numbering: topDown };
    const pinned = rowGutter({ view: view({ zoom: 8, originX: 10, width: 820 }), chart, rootFontPx: 32 })!;
    expect(pinned).toMatchObject({ band: 72, leftPinned: true, rightPinned: true });
    const l = pinned.labels.find((x) => x.side === 'left')!;
    const r = pinned.labels.find((x) => x.side === 'right')!;
    expect(l.x).toBe(72 - 7.5);
    expect(r.x).toBe(820 - 72 + 17);
    const free = rowGutter({ view: view({ zoom: 4, originX: 200, width: 1000 }), chart, margins: { left: 2, right: 0 } })!;
    expect(free).toMatchObject({ left: 192, right: 600, leftPinned: false, rightPinned: false });
    expect(free.labels.find((x) => x.side === 'left')!.x).toBe(177);
  });

  it('is absent when the view is turned or has no zoom', () => {
    const chart = { cols: 10, rows: 10, aspect: 1, numbering: topDown };
    expect(rowGutter({ view: view({ rotation: 1 }), chart })).toBeNull();
    expect(rowGutter({ view: view({ zoom: 0 }), chart })).toBeNull();
  });
});

describe('zoom control', () => {
  it('maps the slider logarithmically and back', () => {
    expect(zoomSliderFraction(100, 10, 1000)).toBeCloseTo(0.5);
    expect(zoomAtFraction(0.5, 10, 1000)).toBeCloseTo(100);
    expect(zoomSliderFraction(5, 10, 1000)).toBe(0);
    expect(zoomSliderFraction(5000, 10, 1000)).toBe(1);
    expect(zoomAtFraction(Number.NaN, 10, 1000)).toBe(10);
  });

  it('accepts a typed percentage only inside the rounded limits', () => {
    const cases: [string, number | null][] = [
      ['150%', 150], ['150 %', 150], ['  150  ', 150], ['12.5', 12.5], ['9.6', 9.6], ['9.4', null], ['800.4', 800.4], ['800.6', null],
      ['abc', null], ['', null], ['%', null], ['150%%', null], ['Infinity', null], ['1e3', null], ['5', null], ['0x20', null],
    ];
    for (const [text, want] of cases) expect(parseZoomText(text, 9.6, 800.4), text).toBe(want);
  });
});

describe('turn handle', () => {
  const centre = { x: 0, y: 0 };
  /** Drags round the centre in steps of `step` degrees up to `to` degrees (clockwise from straight up). */
  const drag = (d: TurnDrag, to: number, snap = false, step = 10) => {
    let shown = 0;
    for (let a = step; Math.abs(a) <= Math.abs(to); a += step) {
      const r = (a * Math.PI) / 180;
      shown = d.move(100 * Math.sin(r), -100 * Math.cos(r), snap);
    }
    return shown;
  };

  it('keeps counting past the half turn and normalises to −180 … 180', () => {
    const d = new TurnDrag(0, centre, { x: 0, y: -100 });
    expect(drag(d, 540)).toBe(180);
    expect(d.move(100 * Math.sin((550 * Math.PI) / 180), -100 * Math.cos((550 * Math.PI) / 180), false)).toBe(-170);
  });

  it('snaps to 15° with Shift and starts only after 4 pixels', () => {
    expect(turnAngle(0, 37, true)).toBe(30);
    expect(turnAngle(0, 38, true)).toBe(45);
    expect(turnAngle(170, 20, false)).toBe(-170);
    expect(turnAngle(0, -180, false)).toBe(180);
    const d = new TurnDrag(0, centre, { x: 0, y: -100 });
    expect(d.farEnough(3, -98)).toBe(false);
    expect(d.farEnough(4, -100)).toBe(true);
  });

  it('writes negative angles with a true minus and turns by arrow keys', () => {
    expect(degreesText(-170)).toBe('−170°');
    expect(degreesText(0)).toBe('0°');
    expect([['ArrowRight', false], ['ArrowUp', true], ['ArrowLeft', false], ['ArrowDown', true], ['a', false]].map(([k, s]) => turnKeyStep(k as string, s as boolean)))
      .toEqual([1, 15, -1, -15, 0]);
  });
});

describe('piece bar placement', () => {
  const bar = { width: 200, height: 40 };
  const room = { width: 800, height: 600 };
  it('goes below the piece, above it near the bottom, inside the view when the piece fills it', () => {
    expect(pieceBarPlacement({ left: 300, top: 100, width: 100, height: 100 }, bar, room)).toEqual({ x: 250, y: 210 });
    expect(pieceBarPlacement({ left: 300, top: 450, width: 100, height: 120 }, bar, room)).toEqual({ x: 250, y: 450 - 44 - 10 - 40 });
    expect(pieceBarPlacement({ left: -50, top: -20, width: 900, height: 700 }, bar, room)).toEqual({ x: 300, y: 600 - 8 - 40 });
    expect(pieceBarPlacement({ left: 0, top: 0, width: 40, height: 40 }, bar, room).x).toBe(8);
  });
});

describe('squares too small', () => {
  it('speaks by layout and size, and stays quiet once dismissed or big enough', () => {
    const regular = { renderer: true, layout: 'regular' as const, dismissed: false };
    expect(tinySquaresNotice(0.44, regular)).toEqual({ key: 'editor.tiny.underPixel', px: '0.4' });
    expect(tinySquaresNotice(1.46, regular)).toEqual({ key: 'editor.tiny.small', px: '1.5' });
    expect(tinySquaresNotice(1.46, { ...regular, layout: 'compact' })).toEqual({ key: 'editor.tiny.compact', px: '1.5' });
    expect(tinySquaresNotice(2, regular)).toBeNull();
    expect(tinySquaresNotice(1, { ...regular, dismissed: true })).toBeNull();
    expect(tinySquaresNotice(10, { ...regular, renderer: false })).not.toBeNull();
  });
});
