import { describe, expect, it } from 'vitest';
import { draftGarment, garmentIllustration, garmentTemplate, oddCount, renderAssembly, scarfFringe, scarfZones, validateScarf, writtenVersusDrafted, type GarmentDraft, type GarmentInput } from '../../../src/garment';

const KINDS = ['scarf', 'infinity', 'wrap'] as const;
const codes = (kind: (typeof KINDS)[number], input: unknown) => {
  const a = validateScarf(kind)(input);
  return { errors: a.errors.map((e) => e.code), warnings: a.warnings.map((w) => w.code) };
};
const defaults = (kind: string, size: string, extra: Partial<GarmentInput> = {}): GarmentInput => ({ size, measurements: garmentTemplate(kind)!.prefill(size), ...extra });
const body = (d: GarmentDraft) => d.pieces[0]!;

const GATE: [string, (typeof KINDS)[number], GarmentInput][] = KINDS.flatMap((kind) =>
  garmentTemplate(kind)!.sizes.map((size): [string, (typeof KINDS)[number], GarmentInput] => [`${kind} ${size}`, kind, defaults(kind, size)]));

describe('scarves', () => {
  it.each(GATE)('%s: validates clean, charts its one piece, and the written rows match the draft', (_n, kind, input) => {
    expect(codes(kind, input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(garmentTemplate(kind)!, input, {}, { exportMetadata: true });
    expect(draft.pieces.map((p) => p.id)).toEqual([`${kind}_body`]);
    for (const { piece, pattern } of patterns.pieces) expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    const p = body(draft);
    expect(p.cols % 2).toBe(1);
    expect(p.rows % 2).toBe(1);
    const zones = p.chartZones as { first: number; last: number }[];
    expect(zones[0]!.first).toBe(1);
    expect(zones[zones.length - 1]!.last).toBe(p.rows);
    zones.slice(1).forEach((z, i) => expect(z.first).toBe(zones[i]!.last + 1));
    expect(p.landmarks.map((l) => l.row)).toEqual(zones.slice(0, -1).map((z) => z.last));
  });

  it.each([[14.0, 15], [15.9, 15], [16.0, 17], [0.3, 1]])('the odd count of %s is %s', (x, n) => expect(oddCount(x)).toBe(n));

  it('lays tassels at the centre and every third stitch out, and counts their yarn', () => {
    const f = scarfFringe(25, 5);
    expect(f.positions).toEqual([1, 4, 7, 10, 13, 16, 19, 22, 25]);
    expect(f.cutStrand).toBe(12);
    expect(f.yards).toBe(18);
    expect(scarfFringe(15, 3).positions).toEqual([2, 5, 8, 11, 14]);
  });

  it('an infinity scarf is never fringed: two border rows at each end, seam notches meeting, and a loop step', () => {
    expect(scarfZones('infinity', 99).map((z) => [z.id, z.first, z.last])).toEqual([['seam-start', 1, 2], ['body', 3, 97], ['seam-finish', 98, 99]]);
    const { draft, patterns } = draftGarment(garmentTemplate('infinity')!, defaults('infinity', 'adult-m'), {}, { exportMetadata: true });
    const p = body(draft);
    expect(p.matchPoints.fringe_stitches).toEqual([]);
    expect(p.notches.map((n) => [n.id, n.row, n.meets])).toEqual([['seam-start', 1, 'seam-finish'], ['seam-finish', p.rows, 'seam-start']]);
    expect(p.constructionDirection.attachEdge).toBe('left');
    expect(draft.finished.E).toBe(draft.finished.B);
    expect(patterns.assembly.steps.map((s) => s.key)).toEqual(['assembly.scarfBlock', 'assembly.scarfLoop', 'assembly.scarfEnds']);
    expect(codes('infinity', { size: 'adult-m', measurements: { fringe: 3 } }).errors).toEqual(['scarfFringe']);
  });

  it('a scarf without fringe, its 0 typed, has no fringe step and no cut yarn', () => {
    const { draft, patterns } = draftGarment(garmentTemplate('scarf')!, defaults('scarf', 'teen', { measurements: { fringe: 0 } }), {}, { exportMetadata: true });
    expect(body(draft).materialExtras).toBeUndefined();
    expect(draft.measurements).toMatchObject({ fringe: 0, tassels: 0, fringeYards: 0 });
    expect(patterns.assembly.steps.map((s) => s.key)).toEqual(['assembly.scarfBlock', 'assembly.scarfEnds']);
  });

  it('a fringed scarf has its zones, its fringe step and its cut yarn', () => {
    const { draft, patterns } = draftGarment(garmentTemplate('scarf')!, defaults('scarf', 'adult-m'), {}, { exportMetadata: true });
    const p = body(draft);
    // 7.5 in at 3.5 sts/in = 26.25 → 27; 66 in at 4 rows/in = 264 → 265.
    expect([p.cols, p.rows]).toEqual([27, 265]);
    expect((p.chartZones as { id: string; first: number; last: number }[]).map((z) => [z.id, z.first, z.last])).toEqual([
      ['edge-start', 1, 10], ['end-text-start', 11, 21], ['body', 22, 244], ['end-text-finish', 245, 255], ['edge-finish', 256, 265],
    ]);
    expect(draft.finished).toMatchObject({ A: 7.71, B: 66.25, C: 5, D: 76.25, F: 0.57, G: 2.5, H: 2.75 });
    expect(p.materialExtras).toEqual({ cutYarn: { section: 'body', yards: draft.measurements.fringeYards } });
    expect(patterns.assembly.steps.map((s) => s.key)).toEqual(['assembly.scarfBlock', 'assembly.scarfFringe', 'assembly.scarfEnds']);
    expect(renderAssembly(patterns.assembly)).toContain('1. Block the scarf to 7.71 × 66.25 in.');
  });

  it.each([
    ['fringe not offered', 'scarf', { size: 'child', measurements: { fringe: 5 } }, ['scarfFringe']],
    ['width over 36 in', 'wrap', { size: 'teen', measurements: { width: 37 } }, ['absurd']],
    ['length over 120 in', 'scarf', { size: 'teen', measurements: { length: 121 } }, ['absurd']],
    ['a non-number', 'scarf', { size: 'teen', measurements: { width: Number.NaN } }, ['notANumber']],
    ['a negative fringe', 'scarf', { size: 'teen', measurements: { fringe: -3 } }, ['notPositive']],
    ['a zero width', 'scarf', { size: 'teen', measurements: { width: 0 } }, ['notPositive']],
    ['gauge', 'scarf', { size: 'teen', gauge: { stitchesPer4in: 7, rowsPer4in: 16 } }, ['gaugeRange']],
    ['too short for its width', 'scarf', { size: 'teen', measurements: { length: 13 } }, ['scarfProportion']],
    ['too few rows to chart', 'wrap', { size: 'teen', measurements: { width: 5, length: 20 }, gauge: { stitchesPer4in: 12, rowsPer4in: 8 } }, ['scarfGrid']],
    ['unknown size', 'wrap', { size: 'child' }, ['unknownSize']],
  ] as const)('refuses %s', (_n, kind, input, errors) => {
    expect(codes(kind, input).errors).toEqual(errors);
  });

  it.each([
    ['outside the usual length and long for the wearer', 'scarf', { size: 'adult-m', measurements: { length: 90 } }, ['unlikelyAbsolute', 'scarfHeight']],
    ['a long child scarf', 'scarf', { size: 'child', measurements: { length: 45 } }, ['unlikelyAbsolute', 'scarfChildLength']],
    ['a wearer under four', 'scarf', { size: 'child', measurements: { age: 3 } }, ['scarfUnderFour']],
    ['a loop too small for the head', 'infinity', { size: 'child', measurements: { length: 36, head: 20 } }, ['scarfHead']],
  ] as const)('warns for %s', (_n, kind, input, warnings) => {
    const fill = garmentTemplate(kind)!.prefill(input.size);
    expect(codes(kind, { ...input, measurements: { ...fill, ...input.measurements } }).warnings).toEqual(warnings);
  });

  it.each([
    ['scarf', 'adult-m', ['worn-body', 'worn-end', 'fold']],
    ['wrap', 'adult-s', ['worn-body', 'worn-end', 'fold']],
    ['infinity', 'adult-l', ['joined-loop']],
  ] as const)('pictures the %s as worn, in inches from its finished width', (kind, size, ids) => {
    const input = defaults(kind, size);
    const { draft } = draftGarment(garmentTemplate(kind)!, input);
    const p = garmentIllustration(kind, input);
    if (p.status !== 'illustration' || 'layers' in p) throw new Error('no picture');
    expect(p.regions.map((r) => r.id)).toEqual(ids);
    const A = draft.finished.A!;
    if (kind === 'infinity') expect(p.bounds.maxY).toBeCloseTo(2 * (0.72 * A + 1.6), 2);
    else expect(p.regions[1]!.outline[1]![0] - p.regions[1]!.outline[0]![0]).toBeCloseTo(A, 2);
  });
});
