import { expect } from 'vitest';
import type { Pattern } from '../../../src/core';
import { garmentTemplate } from '../../../src/garment';
import type { GarmentRecord } from '../../../src/garment/garment-record';
import type { SceneSetRef } from '../../../src/garment/scene';
import { makePattern, type MakeContext } from '../../../src/pattern-maker/make';
import { buildRequest } from '../../../src/pattern-maker/request';
import { createState } from '../../../src/pattern-maker/state';

/** A garment made as the wizard makes it: its charts by piece id and its scene's set. */
export async function madeGarment(engineId: string): Promise<{ ref: SceneSetRef; charts: Record<string, Pattern> }> {
  let garment: GarmentRecord | null = null;
  const ctx: MakeContext = {
    terms: 'US', units: 'imperial', garmentName: engineId, unexpected: 'unexpected', tooManyPieces: 'too many',
    createChart: async (r) => { garment = r.garment; return 'tab'; },
    recordTile: () => {}, now: () => 1000, random: () => 0.5, newId: () => 'id',
  };
  const request = buildRequest(createState(engineId));
  expect(await makePattern(garmentTemplate(engineId)!, request, {}, ctx)).toMatchObject({ ok: true });
  const charts: Record<string, Pattern> = {};
  for (const p of garment!.pieces) {
    const rec = p.pattern.extensions['quillora.patternMaker'] as Record<string, unknown>;
    charts[rec.pieceId as string] = p.pattern;
  }
  const rec = Object.values(charts)[0]!.extensions['quillora.patternMaker'] as Record<string, unknown>;
  return { ref: { garmentId: engineId, size: request.size, setId: rec.setId as string, input: rec.input as SceneSetRef['input'] }, charts };
}
