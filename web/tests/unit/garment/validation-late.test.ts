import { describe, expect, it, vi } from 'vitest';

// The geometry fails outright: the late checks must swallow it and keep the findings before them.
vi.mock('../../../src/garment/jacket/geometry', async (original) => ({
  ...(await original<typeof import('../../../src/garment/jacket/geometry')>()),
  jacketGeometry: () => {
    throw new Error('geometry failed');
  },
}));

const { validateJacket } = await import('../../../src/garment');

describe("men's varsity jacket validation, late checks", () => {
  it('keeps the warnings found before a late check that throws', () => {
    const answer = validateJacket({ size: 'M', measurements: { chest: 72 }, gauge: { stitchesPer4in: 30, rowsPer4in: 16 } });
    expect(answer.errors).toEqual([]);
    expect(answer.warnings.map((w) => w.code)).toEqual(['gaugeUnlikely', 'unlikelyAbsolute', 'unlikelyLow', 'unlikelyLow', 'unlikelyLow', 'unlikelyLow', 'unlikelyLow']);
  });
});
