import { describe, expect, it } from 'vitest';
import {
  distributeEvenly, evenCount, inverseSmoothstep, inverseSmoothstepExact, pointAtDistance, polylineLength, quarterArc, roundCount, roundTo, taylorCos, taylorSin,
} from '../../../src/garment';

describe('garment numbers', () => {
  it.each([
    [24.5, 24], [25.5, 26], [2.5, 2], [3.5, 4], [-2.5, -2], [2.4999, 2], [2.5001, 3],
  ])('rounds %d half to even → %d', (x, want) => expect(roundCount(x)).toBe(want));

  it('rounds to decimals with the same rule and makes even counts', () => {
    expect(roundTo(1.125, 2)).toBe(1.12);
    expect(roundTo(1.135, 2)).toBe(1.14);
    expect([evenCount(41), evenCount(43), evenCount(42.9)]).toEqual([40, 44, 42]);
  });

  it.each([
    [7, 3, [2, 3, 2]],
    [10, 4, [2, 3, 3, 2]],
    [5, 5, [1, 1, 1, 1, 1]],
    [3, 5, [1, 0, 1, 0, 1]],
  ])('spreads %d over %d steps by the rounding rule', (total, n, want) => expect(distributeEvenly(total, n)).toEqual(want));

  it('spreads any total so the steps add up and differ by at most one', () => {
    for (let total = 0; total < 200; total += 7) {
      for (let n = 1; n < 40; n += 3) {
        const steps = distributeEvenly(total, n);
        expect(steps.reduce((s, v) => s + v, 0)).toBe(total);
        expect(Math.max(...steps) - Math.min(...steps)).toBeLessThanOrEqual(1);
      }
    }
    expect(distributeEvenly(9, 0)).toEqual([]);
  });

  it('computes sine and cosine by series to the last bits over a quarter turn', () => {
    for (let i = 0; i <= 90; i++) {
      const x = (Math.PI / 180) * i;
      expect(Math.abs(taylorSin(x) - Math.sin(x))).toBeLessThan(1e-15);
      expect(Math.abs(taylorCos(x) - Math.cos(x))).toBeLessThan(1e-15);
    }
  });

  it('samples a quarter arc from straight down to straight across', () => {
    const arc = quarterArc(4, 2);
    expect(arc).toHaveLength(61);
    expect(arc[0]![0]).toBe(0);
    expect(arc[0]![1]).toBe(-2);
    expect(arc[60]![0]).toBeCloseTo(4, 14);
    expect(arc[60]![1]).toBeCloseTo(0, 14);
  });

  it('walks a polyline by distance, staying at its ends outside it', () => {
    const line: [number, number][] = [[0, 0], [3, 4], [3, 10]];
    expect(polylineLength(line)).toBe(11);
    expect(pointAtDistance(line, 2.5)).toEqual([1.5, 2]);
    expect(pointAtDistance(line, 8)).toEqual([3, 7]);
    expect(pointAtDistance(line, 99)).toEqual([3, 10]);
    expect(pointAtDistance(line, -1)).toEqual([0, 0]);
  });

  it('inverts smoothstep', () => {
    for (const t of [0, 0.1, 0.25, 0.5, 0.8, 1]) {
      const s = inverseSmoothstepExact(t);
      expect(3 * s * s - 2 * s * s * s).toBeCloseTo(t, 12);
      expect(inverseSmoothstep(t)).toBeCloseTo(s, 12);
    }
    expect(inverseSmoothstep(-3)).toBeCloseTo(0, 12);
    expect(inverseSmoothstep(7)).toBeCloseTo(1, 7);
  });
});
