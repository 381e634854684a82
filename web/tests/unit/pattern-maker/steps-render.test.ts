import { describe, expect, it } from 'vitest';
import { createElement } from 'react';
import { renderToString } from 'react-dom/server';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { buildYarnLibrary } from '../../../src/yarn';
import { draftGarmentAsWorn } from '../../../src/garment';
import { availableTemplate } from '../../../src/pattern-maker/cards';
import { liveChecks, PictureMemory } from '../../../src/pattern-maker/checks';
import { WIZARD_ENTRIES } from '../../../src/pattern-maker/entries';
import { createState, setUnit, type PatternMakerState } from '../../../src/pattern-maker/state';
import { GarmentStep } from '../../../src/pattern-maker/GarmentStep';
import { MeasureStep } from '../../../src/pattern-maker/MeasureStep';
import { ColorsStep } from '../../../src/pattern-maker/ColorsStep';
import { ReviewStep } from '../../../src/pattern-maker/ReviewStep';

const missing = new Set<string>();
const t = createLookup([editorStrings, shellStrings], { onMissing: (key) => missing.add(key) });
const library = buildYarnLibrary([
  { id: 'red-heart-super-saver', brand: 'Yarn A', line: 'Worsted', weight: 4, yards: 364, grams: 198, shades: [['Navy', '1', '#1C2A44', ''], ['Gold', '2', '#E0A040', 'd']] },
]);
const noop = () => undefined;

/** The first size an entry drafts at. */
function drafting(engineId: string): PatternMakerState {
  const base = createState(engineId);
  return availableTemplate(engineId)!.sizes.map((size) => ({ ...base, size })).find((s) => liveChecks(s, new PictureMemory()).errors.length === 0) ?? base;
}

describe('every step of every available garment renders with its texts', () => {
  const entries = WIZARD_ENTRIES.filter((e) => availableTemplate(e.engineId));
  it.each(entries.map((e) => [e.engineId]))('%s', (engineId) => {
    missing.clear();
    for (const unit of ['in', 'cm'] as const) {
      const state = setUnit(drafting(engineId), unit);
      const checks = liveChecks(state, new PictureMemory());
      const drafted = draftGarmentAsWorn(availableTemplate(engineId)!, checks.request, state.colors);
      const html = [
        renderToString(createElement(GarmentStep, { t, state, onChoose: noop })),
        renderToString(createElement(MeasureStep, { t, state, checks, update: noop, change: noop })),
        renderToString(createElement(ColorsStep, { t, state, checks, library, yarnSummary: '', update: noop })),
        renderToString(createElement(ReviewStep, { t, state, drafted, go: noop })),
      ].join('');
      expect(html).not.toContain('NaN');
      expect(html).not.toContain('undefined');
    }
    expect([...missing]).toEqual([]);
  });
});
