import { describe, expect, it } from 'vitest';
import { rgbToLab } from '../../../src/core';
import { analyseSkein, readSkein, tapPaper, tapYarn } from '../../../src/vision/skein';
import { skeinSettings } from '../../../src/vision/settings';
import { noise, photo, skeinOnPaper } from './photos';

const settings = skeinSettings(undefined);

describe('matching a skein', () => {
  it('without white paper: no paper, the note, and the raw colour uncorrected', () => {
    const wood = photo(200, 160, (x, y) => {
      const n = 40 * noise(x, y);
      // Yarn is never flat: its fibres make it as uneven as the wood.
      return x > 70 && x < 130 && y > 50 && y < 110 ? [150 + n, 40 + n / 2, 50 + n / 2] : [110 + n, 80 + n, 50 + n];
    });
    const s = readSkein(analyseSkein(wood), 'full', settings);
    expect(s.paper).toBeNull();
    expect(s.notes).toContain('noPaper');
    expect(s.result?.correction).toBe('none');
    expect(s.result?.corrected).toEqual(s.result?.asPhotographed);
  });

  it('blown-out paper: no correction and the note', () => {
    const s = readSkein(analyseSkein(skeinOnPaper([255, 255, 255], () => [40, 90, 160])), 'full', settings);
    expect(s.paper).not.toBeNull();
    expect(s.result?.correction).toBe('none');
    expect(s.notes).toContain('paperBlown');
    expect(s.result?.asPhotographed).toEqual({ r: 40, g: 90, b: 160 });
  });

  it('paper under warm light: the grey yarn comes out neutral once corrected by the paper', () => {
    const s = readSkein(analyseSkein(skeinOnPaper([235, 215, 180], () => [120, 108, 88])), 'full', settings);
    expect(s.paper?.source).toBe('auto');
    expect(s.result?.correction).toBe('full');
    const before = rgbToLab(s.result!.asPhotographed), after = rgbToLab(s.result!.corrected);
    expect(Math.hypot(before.a, before.b)).toBeGreaterThan(8);
    expect(Math.hypot(after.a, after.b)).toBeLessThan(2);
    expect(s.notes).toEqual([]);
  });

  it('a two-colour yarn is variegated and offers both colours', () => {
    const stripes = skeinOnPaper([230, 230, 228], (x) => (Math.floor(x / 12) % 2 ? [200, 30, 40] : [30, 60, 190]));
    const s = readSkein(analyseSkein(stripes), 'full', settings);
    expect(s.result?.variegated).toBe(true);
    expect(s.notes).toContain('variegated');
    expect(s.result?.colors.length).toBeGreaterThanOrEqual(2);
    const reds = s.result!.colors.filter((c) => c.rgb.r > c.rgb.b), blues = s.result!.colors.filter((c) => c.rgb.b > c.rgb.r);
    expect([reds.length > 0, blues.length > 0]).toEqual([true, true]);
  });

  it('taps: a yarn tap on the paper says so; a paper tap takes the tapped paper', () => {
    const a = analyseSkein(skeinOnPaper([230, 230, 228], () => [90, 140, 60]));
    expect(tapYarn(a, 0.05, 0.05)).toBe(true);
    expect(tapYarn(a, 0.5, 0.5)).toBe(false);
    expect(readSkein(a, 'full', settings).yarn?.source).toBe('tap');
    tapPaper(a, 0.9, 0.9);
    const s = readSkein(a, 'full', settings);
    expect(s.paper?.source).toBe('tap');
    expect(s.paper?.outline.length).toBeGreaterThan(0);
  });

  it('settings out of range take their defaults', () => {
    expect(skeinSettings({ paperTargetL: 20, trimPercent: 30, shadowL: 'dark', __proto__: { clippedPercent: 1 } })).toMatchObject({ paperTargetL: 92, trimPercent: 30, shadowL: 45, clippedPercent: 25 });
  });
});
