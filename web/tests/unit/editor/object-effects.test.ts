import { describe, expect, it } from 'vitest';
import { effectsSummary, switchEffect } from '../../../src/editor/object-effects';
import type { PaletteEntry } from '../../../src/core';

const entry = (key: number, v: number): PaletteEntry => ({ key, name: `c${key}`, abbrev: '', rgb: { r: v, g: v, b: v }, symbolId: '', order: key });
const palette = [entry(1, 10), entry(2, 250), entry(3, 90)];

describe('the effects block', () => {
  it.each([
    { effects: null, summary: 'objects.effects.summary.none' },
    { effects: { shadow: { enabled: true, key: 1, direction: 'se' as const, distance: 1, soft: false, softKey: 0 } }, summary: 'objects.effects.summary.shadow' },
    {
      effects: { fill: { keys: [1, 2], direction: 'vertical' as const }, outline: { enabled: true, key: 1, width: 1, position: 'outside' as const, corners: 'square' as const } },
      summary: 'objects.effects.summary.count',
    },
  ])('sums up $summary', ({ effects, summary }) => {
    expect(effectsSummary(effects).key).toBe(summary);
  });

  it('gives a switched-on outline or shadow the darkest colour but the fill, and inner shading the lightest and the darkest', () => {
    expect(switchEffect(null, 'outline', true, palette, 1).outline).toMatchObject({ enabled: true, key: 3, width: 1, position: 'outside', corners: 'square' });
    expect(switchEffect(null, 'shadow', true, palette, 3).shadow).toMatchObject({ enabled: true, key: 1, direction: 'se', distance: 1 });
    expect(switchEffect(null, 'innerShading', true, palette, 2).innerShading).toEqual({ enabled: true, highlightKey: 2, shadeKey: 1 });
    const kept = switchEffect({ outline: { enabled: false, key: 2, width: 3, position: 'inside', corners: 'rounded' } }, 'outline', true, palette, 1);
    expect(kept.outline).toEqual({ enabled: true, key: 2, width: 3, position: 'inside', corners: 'rounded' });
  });
});
