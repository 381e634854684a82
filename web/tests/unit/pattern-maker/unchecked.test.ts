import { expect, it, vi } from 'vitest';
import { liveChecks, PictureMemory } from '../../../src/pattern-maker/checks';
import { createState } from '../../../src/pattern-maker/state';

// A template whose check throws: the wizard answers with one error it can show.
vi.mock('../../../src/pattern-maker/cards', async (original) => {
  const real = await original<typeof import('../../../src/pattern-maker/cards')>();
  return {
    ...real,
    availableTemplate: (id: string) => {
      const t = real.availableTemplate(id);
      return t ? { ...t, validate: () => { throw new Error('boom'); } } : null;
    },
  };
});

it('a check that throws reads as one unchecked error on the gauge, and draws nothing', () => {
  const checks = liveChecks(createState('beanie-hat'), new PictureMemory());
  expect(checks.errors.map((e) => [e.code, e.fields, e.message])).toEqual([['unchecked', ['gauge'], "We couldn't check these numbers. Check your gauge and lengths."]]);
  expect([checks.pictures, checks.finished]).toEqual([{}, null]);
});
