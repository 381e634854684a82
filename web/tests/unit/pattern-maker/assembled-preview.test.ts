import { describe, expect, it } from 'vitest';
import { createElement } from 'react';
import { renderToString } from 'react-dom/server';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { buildYarnLibrary } from '../../../src/yarn';
import { draftGarmentAsWorn } from '../../../src/garment';
import { layoutViews } from '../../../src/garment/scene';
import { availableTemplate } from '../../../src/pattern-maker/cards';
import { liveChecks, PictureMemory } from '../../../src/pattern-maker/checks';
import { createState } from '../../../src/pattern-maker/state';
import { ColorsStep } from '../../../src/pattern-maker/ColorsStep';
import { assembledScene, PREVIEW_MARGIN, PREVIEW_SIZE, showsAssembled } from '../../../src/pattern-maker/AssembledPreview';

const t = createLookup([editorStrings, shellStrings]);
const library = buildYarnLibrary([]);
const ASSEMBLED = ['varsity-jacket-mens', 'varsity-jacket-womens', 'cardigan-womens', 'cardigan-mens-hood', 'zip-hood-hoodie'];

function colourStep(engineId: string) {
  const state = { ...createState(engineId), step: 'colors' as const };
  const checks = liveChecks(state, new PictureMemory());
  const drafted = draftGarmentAsWorn(availableTemplate(engineId)!, checks.request, state.colors);
  return { state, checks, drafted };
}

describe('the colour step\'s assembled preview', () => {
  it.each(ASSEMBLED.filter((id) => availableTemplate(id)).map((id) => [id]))('%s is shown put together, 700 × 600 inside its margin', (engineId) => {
    const { state, checks, drafted } = colourStep(engineId);
    const html = renderToString(createElement(ColorsStep, { t, state, checks, library, yarnSummary: '', drafted, update: () => undefined }));
    expect(html).toMatch(/<canvas[^>]*role="img"[^>]*width="700" height="600"/);
    const built = assembledScene(engineId, checks.request, drafted)!;
    expect(built.scene.pieces.every((p) => p.present)).toBe(true);
    for (const view of ['front', 'back'] as const) {
      const [at] = layoutViews(built.scene, { view, ...PREVIEW_SIZE, margin: PREVIEW_MARGIN });
      const b = (view === 'back' ? built.scene.views.back : built.scene.views.front)!.bounds;
      const left = at!.offX + b.minX * at!.scale;
      const top = at!.offY - b.maxY * at!.scale;
      const edge = PREVIEW_MARGIN * 600;
      // The garment fills the room inside the margin on one axis at least.
      expect(Math.min(left, top)).toBeCloseTo(edge, 0);
      expect(left).toBeGreaterThanOrEqual(edge - 1e-6);
      expect(top).toBeGreaterThanOrEqual(edge - 1e-6);
    }
  });

  it('other garments keep their drawn picture', () => {
    expect(showsAssembled('beanie-hat')).toBe(false);
    const { state, checks, drafted } = colourStep('beanie-hat');
    const html = renderToString(createElement(ColorsStep, { t, state, checks, library, yarnSummary: '', drafted, update: () => undefined }));
    expect(html).not.toContain('<canvas');
    expect(html).toContain('<svg');
  });
});
