import type { Pattern } from '../../../src/core';
import { garmentTemplate } from '../../../src/garment';
import type { GarmentRecord } from '../../../src/garment/garment-record';
import { makePattern, type MakeContext } from '../../../src/pattern-maker/make';
import { buildRequest } from '../../../src/pattern-maker/request';
import { createState } from '../../../src/pattern-maker/state';

/** A pullover made as the wizard makes it, its pieces as separate charts by piece id. */
export async function madePullover(): Promise<Record<string, Pattern>> {
  let garment: GarmentRecord | null = null;
  const ctx: MakeContext = {
    terms: 'US', units: 'imperial', garmentName: 'Pullover', unexpected: 'x', tooManyPieces: 'x',
    createChart: async (r) => { garment = r.garment; return 't'; }, recordTile: () => {}, now: () => 1000, random: () => 0.5, newId: () => 'g',
  };
  await makePattern(garmentTemplate('pullover-sweater-mens')!, buildRequest(createState('pullover-sweater-mens')), {}, ctx);
  return Object.fromEntries(garment!.pieces.map((p) => [(p.pattern.extensions['quillora.patternMaker'] as { pieceId: string }).pieceId, p.pattern]));
}
