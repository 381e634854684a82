import { describe, expect, it } from 'vitest';
import { droppedShoulder } from '../../../src/garment/shoulder';

describe('droppedShoulder', () => {
  it.each([
    // D, cross back, fraction, arm length → cap, drop, C
    { D: 22, crossBack: 17, fraction: 0.16, arm: 25, cap: 4, drop: 2.5, C: 22 }, // the body's spare width is the limit
    { D: 30, crossBack: 17, fraction: 0.16, arm: 10, cap: 1.5, drop: 1.5, C: 20 }, // 1.6 floors to an eighth
    { D: 30, crossBack: 17, fraction: 0.16, arm: 10.9, cap: 1.625, drop: 1.625, C: 20.25 }, // 1.744 floors to 1.625
    { D: 16, crossBack: 17, fraction: 0.16, arm: 25, cap: 4, drop: -0.5, C: 16 }, // a body narrower than the back draws in
  ])('D $D over a $crossBack back gives cap $cap, drop $drop, C $C', ({ D, crossBack, fraction, arm, cap, drop, C }) => {
    expect(droppedShoulder(D, crossBack, fraction, arm)).toEqual({ dropCap: cap, drop, C });
  });
});
