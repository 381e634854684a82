import { describe, expect, it } from 'vitest';
import { garmentTemplate, type GarmentTemplate } from '../../../src/garment';
import type { GarmentRecord } from '../../../src/garment/garment-record';
import { makePattern, newSetId, type MakeContext } from '../../../src/pattern-maker/make';
import { pieceKeyOf, uniquePieceKeys } from '../../../src/pattern-maker/piece-keys';
import { createState } from '../../../src/pattern-maker/state';
import { buildRequest } from '../../../src/pattern-maker/request';

function context(over: Partial<MakeContext> = {}) {
  const made: { baseName: string; garment: GarmentRecord; numbered: boolean }[] = [];
  const tiles: string[] = [];
  const ctx: MakeContext = {
    terms: 'UK', units: 'metric', garmentName: 'Beanie', unexpected: 'unexpected', tooManyPieces: 'too many',
    createChart: async (r) => { made.push(r); return 'tab-1'; },
    recordTile: (id, size) => tiles.push(`${id}:${size}`),
    now: () => 36 ** 3, random: () => 0.5, newId: () => 'garment-id',
    ...over,
  };
  return { ctx, made, tiles };
}

const requestOf = (engineId: string) => buildRequest(createState(engineId));

describe('making the pattern', () => {
  it('a beanie: one garment record, shared symbols and set id, titles, print records, opened on its first piece', async () => {
    const { ctx, made, tiles } = context();
    const answer = await makePattern(garmentTemplate('beanie-hat')!, requestOf('beanie-hat'), { brim: { name: 'Red', hex: '#aa0000' } }, ctx);
    expect(answer).toMatchObject({ ok: true, tabId: 'tab-1', pieceCount: 2, bustCharts: 0 });
    expect(made).toHaveLength(1);
    const { garment, baseName, numbered } = made[0]!;
    expect([baseName, numbered, garment.id]).toEqual(['Beanie · M', false, 'garment-id']);
    expect(garment.pieces.map((p) => p.key)).toEqual(['hat_body', 'hat_brim']);
    expect(garment.activePiece).toBe('hat_body');
    expect(garment.extensions['quillora.patternMaker']).toEqual({ garmentId: 'beanie-hat', size: 'M', setId: 'pm-1000-iiiiii' });
    const symbols = new Map<number, string>();
    for (const { pattern, name } of garment.pieces) {
      expect(pattern.meta.title).toBe(`Beanie · M · ${name}`);
      expect(pattern.instructions.terms).toBe('UK');
      expect(pattern.units).toBe('metric');
      expect(pattern.extensions['quillora.print']).toEqual({ version: 1, fillChartPages: true, mode: 'blocks' });
      expect((pattern.extensions['quillora.patternMaker'] as { setId: string }).setId).toBe('pm-1000-iiiiii');
      for (const e of pattern.palette) {
        expect(e.symbolId).not.toBe('');
        if (symbols.has(e.key)) expect(e.symbolId).toBe(symbols.get(e.key));
        symbols.set(e.key, e.symbolId);
      }
    }
    expect(new Set(symbols.values()).size).toBe(symbols.size);
    expect(tiles).toEqual(['beanie-hat:M']);
  });

  it('a jacket opens on its back', async () => {
    const { ctx, made } = context({ garmentName: 'Varsity jacket' });
    const answer = await makePattern(garmentTemplate('pullover-sweater-mens')!, requestOf('pullover-sweater-mens'), {}, ctx);
    expect(answer.ok).toBe(true);
    expect(made[0]!.garment.activePiece).toBe('back');
  });

  it('answers a draft error with its fields, and a refused tab with 0 made', async () => {
    const bad = { ...requestOf('beanie-hat'), measurements: { head: 500 } };
    const { ctx } = context();
    expect(await makePattern(garmentTemplate('beanie-hat')!, bad, {}, ctx)).toMatchObject({ ok: false, reason: 'draft', fields: ['head'] });
    const refused = context({ createChart: async () => null });
    expect(await makePattern(garmentTemplate('beanie-hat')!, requestOf('beanie-hat'), {}, refused.ctx)).toEqual({ ok: false, reason: 'refused', made: 0 });
    expect(refused.tiles).toEqual([]);
  });

  it('refuses more pieces than a garment file holds like a draft error, before any tab', async () => {
    const beanie = garmentTemplate('beanie-hat')!;
    const many: GarmentTemplate = {
      ...beanie,
      draft: (input, wording) => {
        const d = beanie.draft!(input, wording);
        d.pieces = Array.from({ length: 65 }, (_, i) => ({ ...d.pieces[0]!, id: `part${i}` }));
        return d;
      },
    };
    const { ctx, made } = context();
    expect(await makePattern(many, requestOf('beanie-hat'), {}, ctx)).toEqual({ ok: false, reason: 'draft', fields: [], message: 'too many' });
    expect(made).toEqual([]);
  });
});

describe('piece keys', () => {
  it.each([
    ['Front_Left', 'front_left'], ['sleeve (right)', 'sleeve--right-'], ['--back', 'back'], ['', 'piece'], ['***', 'piece'], ['x'.repeat(80), 'x'.repeat(56)],
  ])('%j → %j', (id, key) => {
    expect(pieceKeyOf(id)).toBe(key);
  });
  it('a key already taken gets -2, then -3', () => {
    expect(uniquePieceKeys(['Back', 'back', 'BACK', 'back-2'])).toEqual(['back', 'back-2', 'back-3', 'back-2-2']);
  });
  it('set ids are pm-, the time and six characters in base 36', () => {
    expect(newSetId(Date.UTC(2026, 0, 1), () => 0.99)).toMatch(/^pm-[0-9a-z]+-zzzzzz$/);
  });
});
