import { describe, expect, it } from 'vitest';
import { createPattern, paletteEntry } from '../../../src/core';
import { buildYarnLibrary } from '../../../src/yarn';
import { pairVerdict, type PairVerdict } from '../../../src/chart-tools';
import { changeFor, colorCheckOf, endChangeUnless, openColorCheck, startChange } from '../../../src/editor/color-check-state';
import { changeAdvice, takeSuggestion } from '../../../src/editor/color-change';
import { ColorDrag } from '../../../src/editor/palette-ops';
import { verdictText } from '../../../src/editor/panels/ColorChangeAdvice';
import { rig } from './harness';

const RED = { r: 200, g: 60, b: 40 };
const GREEN = { r: 110, g: 120, b: 40 };
const BARK = { r: 60, g: 70, b: 20 };

// Red beside green (green has fewer squares, so it is the one to change); green also touches bark.
function chart(greenYarn?: Record<string, unknown>) {
  const pattern = createPattern({
    craft: 'graphghan', cols: 4, rows: 3, id: 'chart', now: new Date(0),
    palette: [
      { key: 1, name: 'Red', abbrev: 'A', rgb: RED, symbolId: '', order: 0 },
      { key: 2, name: 'Green', abbrev: 'B', rgb: GREEN, symbolId: '', order: 1, ...(greenYarn ? { yarn: greenYarn } : {}) },
      { key: 3, name: 'Bark', abbrev: 'C', rgb: BARK, symbolId: '', order: 2 },
    ] as never,
  });
  pattern.cells.set([1, 1, 1, 2, 1, 1, 1, 2, 3, 3, 3, 2]);
  return pattern;
}

const hex = ({ r, g, b }: { r: number; g: number; b: number }) => `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`.toUpperCase();

function openChange(r: ReturnType<typeof rig>) {
  openColorCheck(r.ctl);
  const pair = colorCheckOf(r.ctl).get().result!.pairs.find((p) => p.a === 1 && p.b === 2)!;
  startChange(r.ctl, pair);
  return pair;
}

describe('changing a colour from the colour check', () => {
  it('opens the colour to change, says it is still hard next to its partner, and a suggestion taken makes it clear as one edit', () => {
    const r = rig({ pattern: chart() });
    openChange(r);
    expect(r.ctl.store.get().colorOpenKey).toBe(2);
    const advice = changeAdvice(r.ctl, 2, 1)!;
    expect(advice.verdict.kind).toBe('hard');
    expect(verdictText(r.ctl.t.bind(r.ctl), advice.verdict, 'Red')).toMatch(/^Still hard (for .*green-weak.* eyes|in gray)/);
    expect(advice.line).toBeNull();
    expect(advice.suggestions.length).toBeGreaterThan(0);
    for (const s of advice.suggestions) {
      expect(s.shift).toBeLessThanOrEqual(30);
      expect(pairVerdict(s.rgb, RED).kind).toBe('clear');
      // Green was clear of bark, so no suggestion may bring them close.
      expect(pairVerdict(s.rgb, BARK).kind).toBe('clear');
    }
    const before = r.labels().length;
    expect(takeSuggestion(r.ctl, 2, advice.line, advice.suggestions[0]!)).toBe(true);
    expect(r.labels().length).toBe(before + 1);
    expect(paletteEntry(r.doc.pattern, 2)!.rgb).toEqual(advice.suggestions[0]!.rgb);
    expect(changeAdvice(r.ctl, 2, 1)!.verdict).toEqual({ kind: 'clear' });
  });

  it('offers the shades of the colour\'s own line, links the one taken, and names the line when none fits', () => {
    const line = (shades: [string, string, string, string][]) => buildYarnLibrary([{ id: 'leaf', brand: 'Knotty', line: 'Leaf', weight: 4, yards: 200, grams: 100, shades }]);
    const yarn = { brand: 'Knotty', line: 'Leaf', colorName: 'Green', colorCode: '1', lineId: 'leaf', weight: 4 };
    const fits = line([['Green', '1', hex(GREEN), ''], ['Bark', '2', hex(BARK), ''], ['Lime', '3', '#96BE3C', '']]);
    const r = rig({ pattern: chart(yarn), props: { yarnLibrary: fits } });
    openChange(r);
    const advice = changeAdvice(r.ctl, 2, 1)!;
    expect(advice.line?.id).toBe('leaf');
    // Neither green itself nor bark's shade stays clear of both red and the bark squares.
    expect(advice.suggestions.map((s) => s.shade?.name)).toEqual(['Lime']);
    expect(takeSuggestion(r.ctl, 2, advice.line, advice.suggestions[0]!)).toBe(true);
    expect(paletteEntry(r.doc.pattern, 2)!.yarn).toMatchObject({ lineId: 'leaf', colorCode: '3' });

    const none = rig({ pattern: chart(yarn), props: { yarnLibrary: line([['Green', '1', hex(GREEN), ''], ['Bark', '2', hex(BARK), '']]) } });
    openChange(none);
    const empty = changeAdvice(none.ctl, 2, 1)!;
    expect(empty.suggestions).toEqual([]);
    expect(none.ctl.t('colorCheck.suggestNone', { line: empty.line!.fullName, name: 'Green', partner: 'Red' }))
      .toBe('Nothing in Knotty Leaf is close to Green and easy to tell from Red. Different symbols tell them apart on paper.');
  });

  it('gives its verdict live while the colour picker is dragged, before the step is written', () => {
    const r = rig({ pattern: chart() });
    openChange(r);
    const drag = new ColorDrag(r.ctl, 2);
    const revision = r.doc.revision;
    drag.move({ r: 20, g: 40, b: 10 });
    expect(r.doc.revision).toBeGreaterThan(revision);
    expect(changeAdvice(r.ctl, 2, 1)!.verdict).toEqual({ kind: 'clear' });
    drag.cancel();
    expect(changeAdvice(r.ctl, 2, 1)!.verdict.kind).toBe('hard');
  });

  it('follows the colour editor: another colour opened ends the change, and closing the check ends it too', () => {
    const r = rig({ pattern: chart() });
    openChange(r);
    expect(changeFor(r.ctl, 2)).toEqual({ key: 2, partner: 1 });
    expect(changeFor(r.ctl, 3)).toBeNull();
    endChangeUnless(r.ctl, 3);
    expect(changeFor(r.ctl, 2)).toBeNull();

    openChange(r);
    colorCheckOf(r.ctl).close();
    expect(changeFor(r.ctl, 2)).toBeNull();
  });

  it.each<[string, PairVerdict, string]>([
    ['clear', { kind: 'clear' }, 'Clear for everyone'],
    ['close for all', { kind: 'everyone' }, 'Still hard for everyone to tell from Red'],
    ['one kind', { kind: 'hard', eyes: ['deutan'], gray: false }, 'Still hard for green-weak eyes'],
    ['three kinds and gray', { kind: 'hard', eyes: ['protan', 'deutan', 'tritan'], gray: true }, 'Still hard for red-weak, green-weak and blue-weak eyes, and in gray'],
    ['gray only', { kind: 'hard', eyes: [], gray: true }, 'Still hard in gray'],
  ])('the verdict reads right when %s', (_, verdict, text) => {
    const r = rig({ pattern: chart() });
    expect(verdictText(r.ctl.t.bind(r.ctl), verdict, 'Red')).toBe(text);
  });
});
