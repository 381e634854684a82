import { describe, expect, it } from 'vitest';
import { DETECTORS } from '../../../src/services/faceDecode';
import { facePlan, faceTensors, PictureEngine } from '../../../src/photo';

describe('face detector input', () => {
  it.each([
    [399, 300, 2],
    [400, 300, 6],
    [300, 400, 6],
  ])('a %i × %i picture is searched in %i runs', (w, h, runs) => {
    expect(facePlan(w, h)).toHaveLength(runs);
  });

  it('tiles cover the four corners, left-top first, each a full-range run', () => {
    const tiles = facePlan(1000, 500).slice(2);
    expect(tiles.map((r) => [r.model, r.threshold, r.x, r.y, r.width, r.height])).toEqual([
      ['full', 0.7, 0, 0, 600, 300],
      ['full', 0.7, 0, 200, 600, 300],
      ['full', 0.7, 400, 0, 600, 300],
      ['full', 0.7, 400, 200, 600, 300],
    ]);
    const whole = facePlan(1000, 500)[1]!;
    expect([whole.model, whole.scale, whole.ox, whole.oy]).toEqual(['short', 0.128, 0, 32]);
  });

  it('a red and a blue pixel make a known tensor: letterboxed in −1, sampled between pixels', () => {
    const picture = { width: 2, height: 1, data: Uint8ClampedArray.of(255, 0, 0, 255, 0, 0, 255, 255) };
    const [full, short] = facePlan(2, 1);
    const size = DETECTORS.short.size;
    const tensor = faceTensors(picture, [short!]);
    expect(tensor).toHaveLength(3 * size * size);
    const at = (plane: number, row: number, col: number) => tensor[plane * size * size + row * size + col]!;
    expect([at(0, 0, 0), at(1, 31, 5), at(2, 96, 127)]).toEqual([-1, -1, -1]);
    expect([at(0, 32, 0), at(2, 32, 0)]).toEqual([1, -1]);
    expect([at(0, 95, 127), at(2, 95, 127)]).toEqual([-1, 1]);
    // The middle column samples at x = 1 + 1/128 − 0.5.
    const share = 1 + 1 / 128 - 0.5;
    expect(at(0, 50, 64)).toBeCloseTo(((1 - share) * 255) / 127.5 - 1, 5);
    expect(full!.model).toBe('full');
  });

  it('the session answers the plan and tensors of the turned picture', async () => {
    const engine = new PictureEngine({ createWorker: null });
    const data = new Uint8ClampedArray(500 * 20 * 4).fill(128);
    await engine.load({ width: 500, height: 20, data }, 1);
    const input = await engine.faceInput(1);
    expect([input.width, input.height, input.runs.length]).toEqual([20, 500, 6]);
    expect(input.tensors).toHaveLength(5 * 3 * DETECTORS.full.size ** 2 + 3 * DETECTORS.short.size ** 2);
    engine.dispose();
  });
});
