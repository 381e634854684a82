import { describe, expect, it } from 'vitest';
import { SKIRT_IDS, draftGarment, garmentIllustration, garmentTemplate, renderAssembly, skirtGeometry, validateSkirt, writtenVersusDrafted, type GarmentDraft, type GarmentInput } from '../../../src/garment';

const byId = (d: GarmentDraft, id: string) => d.pieces.find((p) => p.id === id)!;
const codes = (id: string, input: unknown) => {
  const a = validateSkirt(id)(input);
  return { errors: a.errors.map((e) => e.code), warnings: a.warnings.map((w) => w.code) };
};
const STYLES = [{ skirtStyle: 'aLine' }, { skirtStyle: 'tiered' }, { skirtStyle: 'pencil' }, { skirtStyle: 'aLine', skirtLength: 'maxi' }];
const GATE: [string, string, GarmentInput][] = SKIRT_IDS.flatMap((id) =>
  garmentTemplate(id)!.sizes.flatMap((size) => STYLES.map((o): [string, string, GarmentInput] => [`${id} ${size} ${JSON.stringify(o)}`, id, { size, measurements: garmentTemplate(id)!.prefill(size), ...o }])));

describe('skirts', () => {
  it.each(GATE)('%s: validates clean, charts every piece, and the written rows match the draft', (_n, id, input) => {
    expect(codes(id, input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(garmentTemplate(id)!, input, {}, { exportMetadata: true });
    for (const { piece, pattern } of patterns.pieces) expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    const front = byId(draft, 'skirt_front');
    expect(front.rowCounts[front.rows - 1]).toBe(front.counts.waist_sts);
    expect(byId(draft, 'skirt_back').notches[0]!.meets).toBe('skirt_front_hip');
    const geo = skirtGeometry(id, input);
    if (input.skirtStyle === 'tiered') {
      expect(geo.topRows).toBeGreaterThanOrEqual(geo.hipRows + 2);
      expect(geo.topRows + geo.tierRows![0] + geo.tierRows![1]).toBe(geo.bodyRows);
      expect(draft.pieces.map((p) => p.id)).toEqual(['skirt_front', 'skirt_back', 'skirt_tier2', 'skirt_tier3', 'skirt_waistband']);
    }
    if (input.skirtStyle === 'pencil') expect(byId(draft, 'skirt_back').matchPoints.slit_from_bottom_rows).toBeGreaterThanOrEqual(2);
  });

  it('a tiered skirt gathers each tier onto the one above and the body onto the waist', () => {
    const t = garmentTemplate('skirt-womens')!;
    const { draft, patterns } = draftGarment(t, { size: 'M', measurements: t.prefill('M'), skirtStyle: 'tiered' });
    const tier2 = byId(draft, 'skirt_tier2');
    const schedule = tier2.matchPoints.gather_schedule as number[];
    expect(schedule).toHaveLength(tier2.matchPoints.gather_to as number);
    expect(schedule.reduce((a, b) => a + b, 0)).toBe(tier2.cols);
    expect(patterns.assembly.steps.map((s) => s.key)).toEqual([
      'assembly.block', 'assembly.skirtSeams', 'assembly.skirtTier', 'assembly.skirtTier', 'assembly.skirtWaistGather', 'assembly.skirtBand', 'assembly.skirtZip', 'assembly.skirtFinish',
    ]);
    expect(renderAssembly(patterns.assembly)).toContain('For Middle tier panel, join the two panels into a ring.');
  });

  it.each([
    ['an unknown style', { skirtStyle: 'bubble' }, ['skirtStyle']],
    ['a style named like an inherited field', { skirtStyle: 'constructor' }, ['skirtStyle']],
    ['a size named like an inherited field', { size: '__proto__' }, ['unknownSize']],
    ['an unknown length', { skirtLength: 'ankle' }, ['skirtLength']],
    ['an absurd hip depth', { measurements: { hipDepth: 21 } }, ['absurd']],
    ['a gauge outside 8-40', { gauge: { stitchesPer4in: 41, rowsPer4in: 16 } }, ['skirtGauge']],
    ['a hip depth past the length', { skirtLength: 'mini', measurements: { hipDepth: 19 } }, ['skirtGeometry']],
    ['a chart over 1000 rows', { skirtLength: 'maxi', lengthAdjust: 6, gauge: { stitchesPer4in: 40, rowsPer4in: 40 }, measurements: { waist: 80, hip: 80 } }, ['skirtGrid']],
  ])('refuses %s', (_n, extra, errors) => {
    expect(codes('skirt-womens', { size: 'M', ...extra }).errors).toEqual(errors);
  });

  it('pictures the skirt front and back in inches, with its landmarks and, from the back, the slit top', () => {
    const input = { size: 'M', skirtStyle: 'pencil' };
    const { draft } = draftGarment(garmentTemplate('skirt-womens')!, input);
    const front = garmentIllustration('skirt-womens', input);
    const back = garmentIllustration('skirt-womens', input, { view: 'back' });
    if (!('regions' in front) || !('regions' in back) || front.status !== 'illustration' || back.status !== 'illustration') throw new Error('no picture');
    expect(front.regions.map((r) => [r.id, r.pieceId])).toEqual([['body', 'skirt_front'], ['waistband', 'skirt_waistband']]);
    expect(back.regions[0]!.pieceId).toBe('skirt_back');
    expect(front.bounds.maxY).toBeCloseTo(draft.finished.length!, 9);
    expect(front.bounds.maxX).toBeCloseTo(draft.finished.hipCircumference! / 4, 3);
    expect(front.landmarks!.map((l) => l.id)).toEqual(['waist', 'hip', 'bandBottom']);
    expect(back.landmarks!.map((l) => l.id)).toEqual(['waist', 'hip', 'bandBottom', 'slitTop']);
  });

  it('warns when the hip is below the waist', () => {
    expect(codes('skirt-womens', { size: 'M', measurements: { waist: 40, hip: 38 } }).warnings).toEqual(['skirtRatio']);
  });
});
