import { describe, expect, it } from 'vitest';
import { countGauge, findSwatch } from '../../../src/vision/gauge';
import { gaugeSettings } from '../../../src/vision/settings';
import { noise, photo } from './photos';

const settings = gaugeSettings(undefined);

/** A swatch: stitches repeating every `stitch` pixels across, rows every `row` down (with a lighter half-row repeat when `halfRows`). */
function swatch(stitch: number, row: number, halfRows = false) {
  return photo(400, 320, (x, y) => {
    const across = 50 * Math.cos((2 * Math.PI * x) / stitch);
    const down = halfRows ? 40 * Math.cos((2 * Math.PI * y) / (row / 2)) + 23 * Math.cos((2 * Math.PI * y) / row) : 40 * Math.cos((2 * Math.PI * y) / row);
    const v = 128 + across + down;
    return [v, v, v];
  });
}

describe('measuring a swatch', () => {
  it('counts stitches across and rows down at their repeats', () => {
    const box = { x: 20, y: 20, width: 360, height: 280 };
    const { stitches, rows } = countGauge(swatch(12, 16), box, 2, settings, 'knitting');
    expect(stitches?.period).toBeCloseTo(12, 0);
    expect(stitches?.count).toBe(Math.floor((0.85 * 0.84 * 360) / stitches!.period));
    expect(stitches?.ticks).toHaveLength(stitches!.count + 1);
    expect(rows?.period).toBeCloseTo(16, 0);
    expect(stitches?.lowConfidence).toBe(false);
  });

  it('crochet rows with a strong half-row repeat are counted at the half period; knitting keeps the whole', () => {
    const box = { x: 20, y: 20, width: 360, height: 280 };
    const photoOf = swatch(12, 16, true);
    expect(countGauge(photoOf, box, 2, settings, 'knitting').rows?.period).toBeCloseTo(16, 0);
    expect(countGauge(photoOf, box, 2, settings, 'crochet').rows?.period).toBeCloseTo(8, 0);
  });

  it('a box under 40 pixels along an axis gives no count there; without a scale the count is low confidence', () => {
    const narrow = countGauge(swatch(6, 16), { x: 20, y: 20, width: 40, height: 280 }, 2, settings, 'knitting');
    expect(narrow.stitches).toBeNull();
    expect(narrow.rows).not.toBeNull();
    const unscaled = countGauge(swatch(12, 16), { x: 20, y: 20, width: 360, height: 280 }, null, settings, 'knitting');
    expect(unscaled.stitches?.lowConfidence).toBe(true);
  });

  it('finds the textured swatch on a plain table, away from the ruler', () => {
    const table = photo(480, 360, (x, y) => {
      if (x >= 120 && x < 360 && y >= 96 && y < 264) {
        const v = 128 + 60 * Math.cos((2 * Math.PI * x) / 6) + 10 * noise(x, y);
        return [v, v, v];
      }
      return [200, 190, 180];
    });
    const box = findSwatch(table, null)!;
    expect(box.x).toBeGreaterThanOrEqual(108);
    expect(box.x + box.width).toBeLessThanOrEqual(372);
    expect(box.width).toBeGreaterThan(200);
    expect(findSwatch(photo(480, 360, () => [200, 200, 200]), null)).toBeNull();
    expect(findSwatch(photo(30, 30, () => [200, 200, 200]), null)).toBeNull();
  });
});
