import { describe, expect, it } from 'vitest';
import { garmentRegistry } from '../../../src/garment';
import { WIZARD_ENTRIES } from '../../../src/pattern-maker/entries';
import { CARDS, cardGroup, defaultEngine, engineFor, groupedCards } from '../../../src/pattern-maker/cards';
import { createState } from '../../../src/pattern-maker/state';
import { buildRequest } from '../../../src/pattern-maker/request';
import { liveChecks, PictureMemory } from '../../../src/pattern-maker/checks';

describe('wizard entries', () => {
  it('one per template but the newborn pullover', () => {
    const ids = WIZARD_ENTRIES.map((e) => e.engineId);
    expect(new Set(ids).size).toBe(ids.length);
    expect(garmentRegistry.map((t) => t.id).filter((id) => !ids.includes(id))).toEqual(['pullover-sweater-kids-newborn']);
  });

  it.each(WIZARD_ENTRIES.map((e) => [e.engineId, e] as const))('%s matches its template', (_id, entry) => {
    const template = garmentRegistry.find((t) => t.id === entry.engineId)!;
    const sections = template.sections.map((s) => s.id);
    for (const part of entry.parts) for (const s of part.sections) expect(sections, `${part.id}`).toContain(s);
    const size = template.sizes.includes('M') ? 'M' : template.sizes[0]!;
    const defaults = template.prefill(size);
    for (const n of entry.numbers) expect(Object.keys(defaults), n.field).toContain(n.field);
    expect(entry.numbers.map((n) => n.n)).toEqual(entry.numbers.map((_, i) => i + 1));
    expect(Object.keys(defaults)).toContain(entry.placeField);
    expect(CARDS.find((c) => c.id === entry.cardId)!.audiences).toContain(entry.audience);
    if (template.status !== 'available') return;
    // Every available entry drafts at some size (the first one that passes), and its finished rows name real finished values.
    const checks = template.sizes
      .map((s) => liveChecks({ ...createState(entry.engineId), size: s }, new PictureMemory()))
      .find((c) => c.errors.length === 0)!;
    expect(checks).toBeDefined();
    expect(checks.finished).not.toBeNull();
    for (const row of entry.finRows) expect(Object.keys(checks.finished!), row.field).toContain(row.field);
    for (const a of entry.adjusts) expect(Object.keys(checks.finished!), a.field).toContain(a.field);
    expect(buildRequest(createState(entry.engineId)).size).toBe(size);
  });
});

describe('cards', () => {
  it('group by kind, with cards that have no engine coming soon', () => {
    expect(groupedCards().map((g) => [g.group, g.cards.map((c) => c.id)])).toEqual([
      ['tops', ['varsity', 'pullover', 'cardigan', 'poncho', 'zipHoodHoodie']],
      ['bottoms', ['pants', 'skirt', 'overalls']],
      ['accessories', ['hat', 'scarf']],
      ['garments', ['dress']],
    ]);
    expect(cardGroup(CARDS[0]!)).toBe('tops');
  });

  it('find the engine for an audience and style, and the default by audience order', () => {
    expect(defaultEngine('varsity')!.engineId).toBe('varsity-jacket-mens');
    expect(defaultEngine('skirt')!.engineId).toBe('skirt-womens');
    expect(defaultEngine('pants')!.engineId).toBe('lounge-pants-adult');
    expect(engineFor('poncho', 'womens', 'circular')!.engineId).toBe('poncho-circular-womens');
    expect(engineFor('poncho', 'womens')!.engineId).toBe('poncho-two-rectangle-womens');
    // The hooded and women's cardigans are not offered yet.
    expect(engineFor('cardigan', 'mens', 'hood')!.engineId).toBe('cardigan-mens');
    expect(engineFor('cardigan', 'womens')).toBeNull();
  });
});
