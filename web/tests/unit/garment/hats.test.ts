import { describe, expect, it } from 'vitest';
import {
  DraftError, assemblyRecipe, garmentIllustration, attachedRows, crownCounts, draftGarment, garmentTemplate, hatFitOffered, hatGeometry, renderAssembly, validateHat, writtenVersusDrafted,
  type GarmentDraft, type GarmentInput,
} from '../../../src/garment';

const TEMPLATES = ['beanie-hat', 'slouchy-hat', 'earflap-hat'] as const;
const byId = (d: GarmentDraft, id: string) => d.pieces.find((p) => p.id === id);
const codes = (id: string, input: unknown) => {
  const a = validateHat(id)(input);
  return { errors: a.errors.map((e) => e.code), warnings: a.warnings.map((w) => w.code) };
};
const defaults = (id: string, size: string, extra: Partial<GarmentInput> = {}): GarmentInput => ({ size, measurements: garmentTemplate(id)!.prefill(size), ...extra });

/** Every offered size and fit of every hat, with each crown and brim where they apply. */
const GATE: [string, string, GarmentInput][] = TEMPLATES.flatMap((id) => {
  const t = garmentTemplate(id)!;
  return t.sizes.flatMap((size) =>
    t.fits.filter((f) => hatFitOffered(size, f.id, id)).flatMap((f) => {
      const options: Partial<GarmentInput>[] = id === 'beanie-hat'
        ? [{ crown: 'flat', brim: 'ribbed' }, { crown: 'domed', brim: 'folded' }]
        : [{ crown: 'flat' }, { crown: 'domed' }];
      return options.map((o): [string, string, GarmentInput] => [`${id} ${size} ${f.id} ${o.crown}${o.brim ? ` ${o.brim}` : ''}`, id, defaults(id, size, { fit: f.id, ...o })]);
    }));
});

describe('hats', () => {
  it.each(GATE)('%s: validates clean, charts every piece, and the written rows match the draft', (_name, id, input) => {
    expect(codes(id, input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(garmentTemplate(id)!, input, {}, { exportMetadata: true });
    for (const { piece, pattern } of patterns.pieces) expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    const body = byId(draft, 'hat_body')!;
    const u = body.counts.body_sts!;
    const d = body.counts.full_sts!;
    expect(d % 6).toBe(0);
    expect(u - d).toBe(body.counts.adjust_incs);
    expect(body.counts.adjust_incs).toBeGreaterThanOrEqual(0);
    expect(body.counts.adjust_incs).toBeLessThan(6);
    expect(body.rowCounts[body.rows - 1]).toBe(u);
    // The crown grows by at most 6 a round and never shrinks.
    for (let r = 1; r < body.counts.crown_rounds!; r++) {
      const step = body.rowCounts[r]! - body.rowCounts[r - 1]!;
      expect(step >= 0 && step <= 6, `round ${r + 1}`).toBe(true);
    }
    expect(draft.sections.map((s) => s.id)).toEqual([...new Set(draft.pieces.map((p) => p.section))]);
    const origin = body.notches[0]!;
    expect(origin).toMatchObject({ id: 'body_origin', kind: 'double', row: body.rows, col: body.cols });
    const last = draft.pieces[draft.pieces.length - 1]!;
    expect(origin.meets).toBe(`${last.id}_origin`);
    expect(last.notches[0]).toMatchObject({ id: `${last.id}_origin`, row: 1, col: last.cols, meets: 'body_origin' });
  });

  it('a stitch count that is a multiple of 6 needs no adjusting round; any other adds 1 to 5 in the first body round', () => {
    // M classic: c = 20.7 in, 72 stitches.
    const even = hatGeometry({ garmentId: 'beanie-hat', size: 'M', head: 23, fit: 'classic', crown: 'flat', brim: 'ribbed', gauge: { stitchesPer4in: 14, rowsPer4in: 16 } });
    expect([even.stitches, even.fullCrown]).toEqual([72, 72]);
    expect(even.bodyCounts[even.crownCounts.length]).toBe(72);
    const odd = hatGeometry({ ...even.request, head: 24 });
    expect(odd.stitches).toBe(76);
    expect(odd.fullCrown).toBe(72);
    expect(odd.bodyCounts.slice(odd.crownCounts.length - 1, odd.crownCounts.length + 1)).toEqual([72, 76]);
  });

  it('a domed crown reaches the full count later than a flat one, both by steps of at most 6', () => {
    const flat = crownCounts('flat', 72, 20.7, 3.5, 4);
    const domed = crownCounts('domed', 72, 20.7, 3.5, 4);
    expect(flat.counts).toEqual([6, 12, 18, 24, 30, 30, 36, 42, 48, 54, 60, 66, 72]);
    expect(domed.counts.indexOf(72)).toBeGreaterThan(flat.counts.indexOf(72));
    for (const counts of [flat.counts, domed.counts]) counts.forEach((c, i) => expect(c - (counts[i - 1] ?? 0)).toBeGreaterThanOrEqual(0));
    expect(domed.counts[0]).toBe(6);
    expect(crownCounts('flat', 6000, 100, 3.5, 4).complete).toBe(false);
  });

  it('a folded brim is twice as wide as a ribbed one, carries the fold and gets its own assembly step', () => {
    const t = garmentTemplate('beanie-hat')!;
    const ribbed = draftGarment(t, defaults('beanie-hat', 'M'));
    const folded = draftGarment(t, defaults('beanie-hat', 'M', { brim: 'folded' }));
    const rb = byId(ribbed.draft, 'hat_brim')!;
    const fb = byId(folded.draft, 'hat_brim')!;
    expect([rb.cols, fb.cols]).toEqual([8, 16]);
    expect(rb.constructionDirection.fold).toBeUndefined();
    expect(fb.constructionDirection.fold).toEqual({ axis: 'rows', at: 0.5, visible: 'last', turn: true });
    expect(fb.noteCodes).toEqual(['note.hatBrim', 'note.hatFold']);
    expect(rb.rows % 2).toBe(0);
    const advances = rb.join!.advances!;
    expect(advances).toHaveLength(rb.rows / 2);
    expect(advances.reduce((s, a) => s + a, 0)).toBe(72);
    expect(ribbed.patterns.assembly.steps.map((s) => s.key)).toEqual(['assembly.hatCrown', 'assembly.hatBrim', 'assembly.hatFinish']);
    expect(folded.patterns.assembly.steps.map((s) => s.key)).toEqual(['assembly.hatCrown', 'assembly.hatBrim', 'assembly.hatFold', 'assembly.hatFinish']);
    expect(renderAssembly(folded.patterns.assembly)).toContain(`There are ${fb.rows} brim rows and 72 body stitches. Advance at each join in this order: ${advances.join(', ')}.`);
    // Narrow brims still get three stitches.
    const fine = hatGeometry({ garmentId: 'beanie-hat', size: 'NB', head: 14, fit: 'classic', crown: 'flat', brim: 'ribbed', gauge: { stitchesPer4in: 8, rowsPer4in: 16 } });
    expect(fine.brim!.width).toBe(3);
  });

  it('earflaps: widths down to a one-stitch tip, placed either side of the back gap, with the edge round around them', () => {
    const { draft, patterns } = draftGarment(garmentTemplate('earflap-hat')!, defaults('earflap-hat', 'M'));
    const flap = byId(draft, 'hat_earflap')!;
    const edging = byId(draft, 'hat_edging')!;
    const u = byId(draft, 'hat_body')!.counts.body_sts!;
    expect(flap.qty).toBe(2);
    expect(flap.rowCounts[0]).toBe(flap.baseStitches);
    expect(flap.rowCounts[flap.rows - 1]).toBe(1);
    expect(flap.matchPoints).toMatchObject({ first: 6, last: 15, mirror_first: u + 1 - 15, mirror_last: u + 1 - 6, start_sts_in_from_side: 3 });
    expect(flap.counts.gap_at_back_sts).toBe(2 * (Math.floor(u / 4) - 3 - flap.baseStitches));
    const s = edging.counts.side_sts!;
    expect(edging.cols).toBe(u - 2 * flap.baseStitches + 2 * (2 * s + 3));
    expect((edging.matchPoints.side_advances as number[]).reduce((a, b) => a + b, 0)).toBe(s);
    expect(patterns.assembly.steps.map((st) => st.key)).toEqual(['assembly.hatCrown', 'assembly.hatFlaps', 'assembly.hatEdge', 'assembly.hatFinish']);
    expect(renderAssembly(patterns.assembly)).toContain(`Work each earflap onto the body: 10 sts from stitch 6 to 15 and, for the other flap, from ${u - 14} to ${u - 5} of the ${u} body stitches.`);
  });

  it('narrowing flap rows move in one column for a 2-stitch step and every other 1-stitch step', () => {
    expect(attachedRows([6, 4, 3, 2, 1])).toEqual([[[0, 6]], [[1, 5]], [[2, 5]], [[2, 4]], [[3, 4]]]);
  });

  it('exports the hat letters by their names, the drafting-only ones marked', () => {
    const { draft } = draftGarment(garmentTemplate('slouchy-hat')!, defaults('slouchy-hat', 'M'), {}, { exportMetadata: true });
    const fields = Object.fromEntries(draft.measurementFields!.map((f) => [f.field, f]));
    expect(fields.A).toMatchObject({ meaning: 'bodyHeadCircumference', label: 'Body head circumference', visibility: 'drafting' });
    expect(fields.B).toMatchObject({ meaning: 'headCircumference', label: 'Head circumference', visibility: 'finished' });
    expect(fields.G).toMatchObject({ meaning: 'crownRounds', visibility: 'drafting' });
    expect(draft.finished.H).toBe(2.5);
    expect(draft.finished.B).toBeCloseTo(1.1 * 23, 9);
    expect(draft.measurements).toEqual({ headCircumference: 23 });
    expect(draft.noteCodes).toEqual(['note.hatSwatch', 'note.hatYarn']);
  });

  it.each([
    ['unoffered size', 'beanie-hat', { size: 'PRE' }, ['hatSize']],
    ['fit the size lacks', 'beanie-hat', { size: 'NB', fit: 'snug' }, ['hatFit']],
    ['earflap fit without room for the back gap', 'earflap-hat', { size: '12M', fit: 'snug' }, ['hatFit']],
    ['slouchy fit other than classic', 'slouchy-hat', { size: 'M', fit: 'roomy' }, ['hatFit']],
    ['snug on a small typed head', 'beanie-hat', { size: '6M', fit: 'snug', measurements: { headCircumference: 16 } }, ['hatFit']],
    ['stitch', 'beanie-hat', { size: 'M', stitch: 'hdc' }, ['hatStitch']],
    ['crown', 'beanie-hat', { size: 'M', crown: 'pointed' }, ['hatCrown']],
    ['brim on a slouchy hat', 'slouchy-hat', { size: 'M', brim: 'ribbed' }, ['hatBrim']],
    ['unknown brim', 'beanie-hat', { size: 'M', brim: 'rolled' }, ['hatBrim']],
    ['head too small', 'beanie-hat', { size: 'M', measurements: { headCircumference: 7.9 } }, ['hatHead']],
    ['head too big', 'beanie-hat', { size: 'M', measurements: { headCircumference: 30.5 } }, ['hatHead']],
    ['gauge', 'beanie-hat', { size: 'M', gauge: { stitchesPer4in: 41, rowsPer4in: 16 } }, ['hatGauge']],
  ])('refuses %s', (_n, id, input, errors) => {
    expect(codes(id, input).errors).toEqual(errors);
  });

  it('warns, never refuses, for unusual heads and stretch, and refuses a hat its gauge cannot draft', () => {
    expect(codes('beanie-hat', { size: 'M', measurements: { headCircumference: 27 } }).warnings).toEqual(['hatHeadRange', 'hatBand']);
    expect(codes('beanie-hat', { size: 'M', measurements: { headCircumference: 21 } }).warnings).toEqual(['hatBand']);
    // An 8 in head leaves 25 stitches: no room for two flaps and the gap at the back.
    expect(codes('earflap-hat', { size: '12M', measurements: { headCircumference: 8 } }).errors).toEqual(['hatGeometry']);
    expect(() => garmentTemplate('beanie-hat')!.draft!({ size: 'PRE' })).toThrow(DraftError);
  });

  it('hostile requests get a clear answer', () => {
    for (const input of [{ size: '__proto__' }, { size: 'constructor' }, { size: 'M', crown: 'constructor' }, { size: 'M', measurements: { headCircumference: Number.NaN } }]) {
      expect(validateHat('beanie-hat')(input).errors.length).toBeGreaterThan(0);
    }
  });

  it.each([
    ['a ribbed beanie', 'beanie-hat', {}, ['body', 'brim'], 1],
    ['a folded beanie, with its fold line', 'beanie-hat', { brim: 'folded' }, ['body', 'brim'], 2],
    ['an earflap hat', 'earflap-hat', {}, ['body', 'flap_-1', 'flap_1', 'edging'], 2],
  ] as const)('pictures %s in inches from its finished sizes', (_n, id, extra, regions, seams) => {
    const picture = garmentIllustration(id, { size: 'M', ...extra });
    if (picture.status !== 'illustration' || !('regions' in picture)) throw new Error('no picture');
    expect(picture.regions.map((r) => r.id)).toEqual(regions);
    expect(picture.seams).toHaveLength(seams);
    const { draft } = draftGarment(garmentTemplate(id)!, { size: 'M', ...extra });
    // A flat crown lies flat: the side view stands as high as the straight rounds and the brim.
    const body = draft.pieces.find((p) => p.id === 'hat_body')!;
    expect(picture.bounds.maxY).toBeCloseTo((body.counts.rounds_total! - body.counts.crown_rounds!) / 4 + draft.finished.D!, 3);
    expect(picture.bounds.maxX).toBeGreaterThanOrEqual(draft.finished.B! / (2 * Math.PI) - 0.001);
    if (id === 'earflap-hat') expect(picture.bounds.minY).toBeCloseTo(-draft.finished.I!, 3);
  });

  it('its assembly recipe in metadata mode ties each step to its pieces', () => {
    const { draft } = draftGarment(garmentTemplate('earflap-hat')!, defaults('earflap-hat', 'L'), {}, { exportMetadata: true });
    const recipe = assemblyRecipe(draft, undefined, true);
    expect(recipe.steps.map((s) => s.pieceIds)).toEqual([['hat_body'], ['hat_body', 'hat_earflap'], ['hat_body', 'hat_earflap', 'hat_edging'], []]);
    expect(recipe.sewnPieceIds).toEqual([]);
  });
});
