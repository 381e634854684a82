import { describe, expect, it } from 'vitest';
import {
  cardiganBandOf, cardiganGeometryOf, draftGarment, garmentTemplate, validateCardigan, writtenVersusDrafted, type GarmentDraft, type GarmentInput,
} from '../../../src/garment';

const cardigan = garmentTemplate('cardigan-mens')!;
const byId = (d: GarmentDraft, id: string) => d.pieces.find((p) => p.id === id)!;
const defaults = (size: string, extra: Partial<GarmentInput> = {}): GarmentInput => ({ size, measurements: cardigan.prefill(size), ...extra });
const codes = (input: unknown) => {
  const a = validateCardigan(input);
  return { errors: a.errors.map((e) => e.code), warnings: a.warnings.map((w) => w.code) };
};

const GATE: [string, GarmentInput][] = [
  ...cardigan.sizes.map((size): [string, GarmentInput] => [`${size} defaults`, defaults(size)]),
  ['M without pockets', defaults('M', { pockets: false })],
  ['L finest gauge', { size: 'L', gauge: { stitchesPer4in: 24, rowsPer4in: 30 } }],
  ['XS coarsest gauge, longer', { size: 'XS', gauge: { stitchesPer4in: 8, rowsPer4in: 8 }, lengthAdjust: 3 }],
];

describe("men's cardigan", () => {
  it.each(GATE)('%s: validates clean, charts every piece, and the written rows match', (_name, input) => {
    expect(codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(cardigan, input, {}, { exportMetadata: true });
    const pocket = input.pockets === false ? [] : ['patch_pocket'];
    expect(draft.pieces.map((p) => p.id)).toEqual(['back', 'front_left', 'front_right', 'sleeve', 'hem_rib', 'cuff', 'front_neck_band', ...pocket]);
    for (const { piece, pattern } of patterns.pieces) {
      expect(piece.cols <= 1000 && piece.rows <= 1000, piece.id).toBe(true);
      expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    }
    const back = byId(draft, 'back');
    const left = byId(draft, 'front_left');
    const top = back.profile[back.rows - 1]!;
    expect(top).toHaveLength(2);
    // Both shoulders of the back are the same width, and the back's seam matches the front's.
    expect(top[0]![1] - top[0]![0]).toBe(top[1]![1] - top[1]![0]);
    expect(left.profile[left.rows - 1]!).toHaveLength(1);
    expect(draft.noteCodes).toContain('note.cardiganDraft');
  });

  it('counts the six-row band: P, P − 2, P, P − 2, P, P − 2, its sections, and holes inside the straight edge', () => {
    const geo = cardiganGeometryOf(defaults('M'));
    const { band, buttons, straight, v, backNeck, total } = cardiganBandOf(geo);
    expect(band.counts).toEqual([total, total - 2, total, total - 2, total, total - 2]);
    expect(band.pickupSections).toEqual([straight, v, Math.floor(backNeck / 2), backNeck - Math.floor(backNeck / 2), v, straight]);
    expect(band.pickupSections.reduce((s, n) => s + n, 0)).toBe(total);
    expect(band.holeStarts).toHaveLength(buttons);
    expect(buttons).toBeGreaterThanOrEqual(5);
    for (const start of band.holeStarts) expect(start >= 0 && start + band.holeStitches <= straight - 3).toBe(true);
    expect([...band.holeStarts].sort((a, b) => a - b)).toEqual(band.holeStarts);
    const { draft, patterns } = draftGarment(cardigan, defaults('M'), {}, { exportMetadata: true });
    expect(byId(draft, 'front_neck_band').counts).toEqual({ pickup_sts: total, straight_each_side: straight, v_each_side: v, back_neck: backNeck, buttons });
    const record = patterns.pieces.find((p) => p.piece.id === 'front_neck_band')!.pattern.extensions['quillora.patternMaker'] as Record<string, unknown>;
    expect(record.cardiganBand).toEqual(band);
  });

  it('works the patch pocket through the back loop from its band row', () => {
    const { draft } = draftGarment(cardigan, defaults('L'));
    const pocket = byId(draft, 'patch_pocket');
    expect(pocket.qty).toBe(2);
    expect(pocket.backLoopFromRow).toBeGreaterThan(1);
    expect(pocket.backLoopFromRow).toBeLessThanOrEqual(pocket.rows);
    expect(pocket.noteCodes).toEqual(['note.cardiganPocket']);
  });

  it('deepens the armhole for a typed upper arm the size cannot hold', () => {
    const plain = cardiganGeometryOf(defaults('M'));
    const bigger = cardiganGeometryOf({ size: 'M', measurements: { upperArm: 18.5 } });
    expect(bigger.armholeRows).toBeGreaterThan(plain.armholeRows);
    expect(2 * bigger.halfBicep).toBeGreaterThanOrEqual(20.5);
    // The first row count that gives the room: one row less does not.
    expect(2 * cardiganGeometryOf({ size: 'M', measurements: { upperArm: 17 } }).halfBicep).toBe(2 * plain.halfBicep);
  });

  it('gives the recipe with pockets, shoulders, band and buttons', () => {
    const { draft, patterns } = draftGarment(cardigan, defaults('M'));
    const band = byId(draft, 'front_neck_band');
    expect(patterns.assembly.steps.map((s) => s.key)).toEqual([
      'assembly.block', 'assembly.cardiganPockets', 'assembly.cardiganShoulders', 'assembly.sleeves', 'assembly.jacketSeams', 'assembly.cuffs', 'assembly.cardiganHem',
      'assembly.cardiganBand', 'assembly.cardiganButtons',
    ]);
    expect(patterns.assembly.steps[7]!.params).toEqual({ pickup: band.baseStitches, buttons: band.counts.buttons });
    expect(patterns.assembly.pieces.at(-1)).toEqual({ name: '5/8 in (16 mm) buttons', qty: band.counts.buttons });
    const none = draftGarment(cardigan, defaults('M', { pockets: false })).patterns.assembly.steps.map((s) => s.key);
    expect(none).not.toContain('assembly.cardiganPockets');
  });

  it.each([
    ['a gauge outside 8–24 × 8–30', { size: 'M', gauge: { stitchesPer4in: 25, rowsPer4in: 16 } }, ['cardiganGaugeLimit'], []],
    ['a measurement over 100', { size: 'M', measurements: { chest: 101 } }, ['absurd'], []],
    ['an arm the sleeve cannot hold', { size: 'M', measurements: { upperArm: 45 }, pockets: false }, ['cardiganArmLimit'], ['unlikelyHigh']],
    ['an armhole deeper than the body', { size: 'M', measurements: { armholeDepth: 25 }, lengthAdjust: -6 }, ['cardiganBodyLimit'], ['unlikelyHigh']],
    ['pockets that reach the armhole', { size: 'XS', lengthAdjust: -6 }, ['cardiganPocketLimit'], []],
    ['the same without pockets', { size: 'XS', lengthAdjust: -6, pockets: false }, [], []],
    ['a chest narrower than the cross back', { size: 'M', measurements: { chest: 29 } }, ['shoulderWiderThanChest'], ['unlikelyAbsolute', 'unlikelyHigh', 'unlikelyHigh', 'unlikelyHigh']],
  ] as const)('%s', (_name, input, errors, warnings) => {
    expect(codes(input)).toEqual({ errors, warnings });
  });
});
