import { describe, expect, it } from 'vitest';
import {
  PONCHO_IDS, circleCounts, draftGarment, garmentIllustration, garmentTemplate, neckGap, ponchoGeometry, renderAssembly, validatePoncho, writtenVersusDrafted, type GarmentDraft, type GarmentInput,
} from '../../../src/garment';

const byId = (d: GarmentDraft, id: string) => d.pieces.find((p) => p.id === id)!;
const codes = (id: string, input: unknown) => {
  const a = validatePoncho(id)(input);
  return { errors: a.errors.map((e) => e.code), warnings: a.warnings.map((w) => w.code) };
};
const defaults = (id: string, size: string, extra: Partial<GarmentInput> = {}): GarmentInput => ({ size, measurements: garmentTemplate(id)!.prefill(size), ...extra });

/**
 * Sizes whose own defaults the drafting rules refuse or warn about: the smallest
 * child circle leaves under 1 in of shoulder beside its neck, and the two largest
 * women's circles pass the 2500 sq in weight warning.
 */
const DEFAULTS_FLAGGED: Readonly<Record<string, readonly string[]>> = {
  'poncho-circular-kids 2': ['ponchoNeckLimits'], 'poncho-circular-womens 4X': ['ponchoHeavy'], 'poncho-circular-womens 5X': ['ponchoHeavy'],
};

const GATE: [string, string, GarmentInput][] = PONCHO_IDS.flatMap((id) =>
  garmentTemplate(id)!.sizes.flatMap((size) => {
    const name = `${id} ${size}`;
    if (Object.hasOwn(DEFAULTS_FLAGGED, name)) return [];
    const cases: [string, string, GarmentInput][] = [[name, id, defaults(id, size)]];
    if (id.includes('circular')) cases.push([`${name} without band`, id, defaults(id, size, { neckBand: false })]);
    return cases;
  }));

describe('ponchos', () => {
  it.each(GATE)('%s: validates clean, charts every piece, and the written rows match the draft', (_n, id, input) => {
    expect(codes(id, input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(garmentTemplate(id)!, input, {}, { exportMetadata: true });
    for (const { piece, pattern } of patterns.pieces) expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    expect(draft).toMatchObject({ fit: 'open', stitch: 'dc' });
    if (id.includes('circular')) {
      const body = byId(draft, 'circle_body');
      const grows = body.rowCounts.map((n, i) => n - (i === 0 ? body.counts.foundation_chain! : body.rowCounts[i - 1]!));
      expect(grows[0]).toBe(0);
      for (const g of grows) expect([0, 12]).toContain(g);
      expect(body.dividers).toHaveLength(3 * body.rows);
      const band = draft.pieces.find((p) => p.id === 'neck_band');
      expect(body.notches.length).toBe(band ? 4 : 0);
      if (band) {
        expect(band.notches.map((n) => n.meets)).toEqual(body.notches.map((n) => n.id));
        expect(band.counts.join_low! * band.counts.join_low_count! + band.counts.join_high! * band.counts.join_high_count!).toBe(body.counts.foundation_chain);
      }
    } else {
      const front = byId(draft, 'front_panel');
      const back = byId(draft, 'back_panel');
      expect(front.counts.gap_sts).toBeGreaterThan(0);
      expect(back.counts.notch_rows).toBe(1);
      expect(front.notches.map((n) => n.meets)).toEqual(back.notches.map((n) => n.id));
      expect(byId(draft, 'neck_edging').cols).toBe(2 * front.counts.gap_sts! + 4 * (front.counts.notch_rows! + 1));
    }
  });

  it('the neck-gap search takes the first even gap that passes the neck, and none (gap 0) on a panel too narrow', () => {
    // 13 sts and 7 rows per 4 in: gap 26 with 4 notch rows makes 2·26/3.25 + 8/1.75 = 20.57 in.
    expect(neckGap(80, 20, 3.25, 1.75)).toEqual({ gap: 26, notchRows: 4 });
    expect(neckGap(20, 30, 3.25, 1.75)).toEqual({ gap: 0, notchRows: 0 });
    expect(codes('poncho-two-rectangle-womens', { size: 'M', measurements: { crossBack: 6, neckToWrist: 3.5, chest: 10 } }).errors).toEqual(['ponchoNeckLimits']);
  });

  it('circle rounds keep their count or add 12, the first round never grows', () => {
    const counts = circleCounts(88, 88 / 3.25 / (2 * Math.PI), 30, 3.25, 1.75);
    expect(counts[0]).toBe(88);
    counts.forEach((n, i) => expect([0, 12]).toContain(n - (counts[i - 1] ?? 88)));
  });

  it('a typed head smaller than the size\'s never shrinks the neck', () => {
    const own = ponchoGeometry('poncho-circular-mens', defaults('poncho-circular-mens', 'L'));
    const small = ponchoGeometry('poncho-circular-mens', defaults('poncho-circular-mens', 'L', { measurements: { ...garmentTemplate('poncho-circular-mens')!.prefill('L'), head: 18 } }));
    expect(small.circle!.foundation).toBe(own.circle!.foundation);
    const big = ponchoGeometry('poncho-circular-mens', defaults('poncho-circular-mens', 'L', { measurements: { head: 26 } }));
    expect(big.circle!.foundation).toBeGreaterThan(own.circle!.foundation);
  });

  it('assembly: shoulders and edging for the panels, the band schedule for the circle', () => {
    const rect = draftGarment(garmentTemplate('poncho-two-rectangle-womens')!, defaults('poncho-two-rectangle-womens', 'M'));
    expect(rect.patterns.assembly.steps.map((s) => s.key)).toEqual(['assembly.block', 'assembly.ponchoShoulders', 'assembly.ponchoEdging', 'assembly.ponchoFinish']);
    const circ = draftGarment(garmentTemplate('poncho-circular-mens')!, defaults('poncho-circular-mens', 'L'), {}, { exportMetadata: true });
    expect(circ.patterns.assembly.steps.map((s) => s.key)).toEqual(['assembly.block', 'assembly.ponchoBand', 'assembly.ponchoFinish']);
    expect(circ.patterns.assembly.steps[1]!.pieceIds).toEqual(['circle_body', 'neck_band']);
    const band = byId(circ.draft, 'neck_band');
    expect(renderAssembly(circ.patterns.assembly)).toContain(`joins onto ${band.join!.edgeStitches} foundation-ring stitches in ${band.rows / 2} row-pair joins`);
    const bare = draftGarment(garmentTemplate('poncho-circular-mens')!, defaults('poncho-circular-mens', 'L', { neckBand: false }));
    expect(bare.patterns.assembly.steps.map((s) => s.key)).toEqual(['assembly.block', 'assembly.ponchoFinish']);
  });

  it.each([
    ['a fit other than open', { size: 'M', fit: 'classic' }, ['fitUnavailable']],
    ['a stitch other than dc', { size: 'M', stitch: 'sc' }, ['stitchUnavailable']],
    ['an absurd head', { size: 'M', measurements: { head: 37 } }, ['absurd']],
    ['a gauge outside the poncho range', { size: 'M', gauge: { stitchesPer4in: 13, rowsPer4in: 17 } }, ['ponchoGaugeLimit']],
    ['arms shorter than half the cross back', { size: 'M', measurements: { neckToWrist: 7, crossBack: 15 } }, ['ponchoArmLength']],
    ['an unknown size', { size: '7X' }, ['unknownSize']],
  ])('refuses %s', (_n, input, errors) => {
    expect(codes('poncho-two-rectangle-womens', input).errors).toEqual(errors);
  });

  it('warns for measurements outside the shape\'s sizes and for a heavy poncho', () => {
    expect(codes('poncho-circular-mens', defaults('poncho-circular-mens', 'L', { measurements: { ...garmentTemplate('poncho-circular-mens')!.prefill('L'), backWaistLength: 30 } })).warnings)
      .toEqual(['unlikelyAbsolute', 'ponchoHeavy']);
  });

  it.each([
    ['poncho-two-rectangle-womens', 'L', {}, 'neck_edging'],
    ['poncho-circular-mens', 'M', {}, 'neck_band'],
    ['poncho-circular-mens', 'M', { neckBand: false }, 'circle_body'],
  ] as const)('pictures %s %s %j as worn: the body, the back neck and the neck finish', (id, size, extra, finishPiece) => {
    const input = defaults(id, size, extra);
    const { draft } = draftGarment(garmentTemplate(id)!, input);
    const p = garmentIllustration(id, input);
    if (p.status !== 'illustration' || 'layers' in p) throw new Error('no picture');
    expect(p.regions.map((r) => r.id)).toEqual(['joined_body', 'back_neck', 'neck_finish']);
    expect(p.regions[2]!.pieceId).toBe(finishPiece);
    expect(p.bounds.maxX).toBeCloseTo(id.includes('circular') ? draft.finished.E! : draft.finished.E! / 2, 3);
  });
});
