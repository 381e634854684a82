import { describe, expect, it } from 'vitest';
import { findRuler } from '../../../src/vision/ruler';
import { gaugeSettings } from '../../../src/vision/settings';
import { noise, photo } from './photos';

/**
 * A ruler across a grey table, turned by `degrees`: ticks every `tick` pixels,
 * longer at the given multiples (centimetre rulers at 5 and 10, inch rulers
 * at 4, 8 and 16).
 */
function rulerPhoto(degrees: number, tick: number, majors: [number, number][]) {
  const W = 1200, H = 800, cx = W / 2, cy = H / 2;
  const c = Math.cos((degrees * Math.PI) / 180), s = Math.sin((degrees * Math.PI) / 180);
  return photo(W, H, (x, y) => {
    const u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
    if (Math.abs(v) >= 40) {
      const g = 150 + 8 * noise(x, y);
      return [g, g, g];
    }
    const k = Math.round(u / tick);
    const length = majors.find(([m]) => k % m === 0)?.[1] ?? 16;
    const d = Math.abs(u - k * tick);
    const ink = v < -40 + length ? Math.max(0, 1 - d / 1.1) : 0;
    const g = 240 - 210 * ink;
    return [g, g, g];
  });
}

const settings = gaugeSettings(undefined);

describe('finding the ruler', () => {
  it('a centimetre ruler photographed at 10° is found, its angle refined, its scale read', () => {
    const r = findRuler(rulerPhoto(10, 6, [[10, 50], [5, 32]]), 'in', settings)!;
    expect(r).not.toBeNull();
    expect(r.unit).toBe('cm');
    expect(Math.abs(r.angle - 10)).toBeLessThan(1);
    expect(r.pxPerMm).toBeGreaterThan(5.8);
    expect(r.pxPerMm).toBeLessThan(6.2);
    expect(Math.hypot(r.b.x - r.a.x, r.b.y - r.a.y) / (r.distance * 10)).toBeCloseTo(r.pxPerMm, 3);
  });

  it('an inch ruler is told from a centimetre one by its major ticks', () => {
    const r = findRuler(rulerPhoto(0, 6, [[16, 50], [8, 38], [4, 28]]), 'cm', settings)!;
    expect(r?.unit).toBe('in');
    expect(r.pxPerMm).toBeCloseTo(6 / (25.4 / 16), 0);
  });

  it('a table without a ruler has none', () => {
    expect(findRuler(photo(600, 400, (x, y) => [150 + 8 * noise(x, y), 150, 150]), 'cm', settings)).toBeNull();
  });
});
