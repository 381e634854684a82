import { describe, expect, it } from 'vitest';
import { dialAngle } from '../../../src/editor/panels/ShadingPanel';

describe('the light dial', () => {
  // Screen y grows downwards, so a point above the centre is "Top" (90°).
  it.each([
    [10, 0, 0], [10, -10, 45], [0, -10, 90], [-10, -10, 135], [-10, 0, 180], [-10, 10, 225], [0, 10, 270], [10, 10, 315], [10, 0.1, 359], [0, 0, null],
  ])('a point at (%d, %d) from the centre points the light at %s°', (dx, dy, angle) => {
    expect(dialAngle(dx, dy)).toBe(angle);
  });
});
