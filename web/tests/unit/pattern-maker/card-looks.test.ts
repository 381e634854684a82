import { describe, expect, it } from 'vitest';
import { createElement } from 'react';
import { renderToString } from 'react-dom/server';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { cardLook, lookAltKey, LOOK_ENGINES } from '../../../src/pattern-maker/card-looks';
import { LOOK_PICTURES } from '../../../src/pattern-maker/card-pictures';
import { availableTemplate } from '../../../src/pattern-maker/cards';
import { WIZARD_ENTRIES } from '../../../src/pattern-maker/entries';
import { GarmentStep } from '../../../src/pattern-maker/GarmentStep';
import { createState } from '../../../src/pattern-maker/state';

const missing = new Set<string>();
const t = createLookup([editorStrings, shellStrings], { onMissing: (key) => missing.add(key) });

describe('garment card pictures', () => {
  it('every look is drawn from an available garment, has its picture and its text', () => {
    for (const [slug, engineId] of Object.entries(LOOK_ENGINES)) {
      expect(availableTemplate(engineId), slug).not.toBeNull();
      expect(Object.hasOwn(LOOK_PICTURES, slug), slug).toBe(true);
      t(lookAltKey(slug));
    }
    expect([...missing]).toEqual([]);
  });

  it.each([
    ['varsity-jacket-womens', 'varsity-womens'],
    ['varsity-jacket-kids', 'varsity-kids'],
    ['slouchy-hat', 'slouchy-hat'],
    ['infinity', 'infinity-scarf'],
    ['poncho-circular-mens', 'poncho-circle'],
    ['poncho-two-rectangle-kids', 'poncho-kids'],
    ['lounge-pants-kids', 'lounge-pants-kids'],
    ['zip-hood-hoodie', 'zipHoodHoodie'],
  ])("%s's card shows the look %s", (engineId, slug) => {
    const entry = WIZARD_ENTRIES.find((e) => e.engineId === engineId)!;
    expect(cardLook(entry.cardId, entry)?.slug).toBe(slug);
  });

  it('the chosen card shows its entry’s look with its ground, the others their default look', () => {
    const html = renderToString(createElement(GarmentStep, { t, state: createState('varsity-jacket-womens'), onChoose: () => undefined }));
    expect(html).toContain(`alt="${t('pm.garment.img.varsity-womens.alt').replace(/'/g, '&#x27;')}"`);
    expect(html).toContain(`alt="${t('pm.garment.img.beanie.alt')}"`);
    expect(html).toContain('background:#ecddce');
  });
});
