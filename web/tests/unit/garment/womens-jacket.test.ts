import { describe, expect, it } from 'vitest';
import {
  assemblyRecipe, draftGarment, garmentTemplate, passIntervals, validateWomensJacket, writtenVersusDrafted, type BustShaping, type GarmentDraft, type GarmentInput,
} from '../../../src/garment';

const womens = garmentTemplate('varsity-jacket-womens')!;
const byId = (d: GarmentDraft, id: string) => d.pieces.find((p) => p.id === id)!;
const defaults = (size: string, extra: Partial<GarmentInput> = {}): GarmentInput => ({ size, measurements: womens.prefill(size), ...extra });
const codes = (input: unknown) => {
  const a = validateWomensJacket(input);
  return { errors: a.errors.map((e) => e.code), warnings: a.warnings.map((w) => w.code) };
};
const width = ([a, b]: [number, number]) => b - a;

const GATE: [string, GarmentInput][] = [
  ...womens.sizes.flatMap((size) => ['B', 'C', 'D'].map((cup): [string, GarmentInput] => [`${size} cup ${cup}`, defaults(size, { cup })])),
  ['M cup D plain, finest usual gauge', defaults('M', { cup: 'D', stripes: 'plain', gauge: { stitchesPer4in: 24, rowsPer4in: 30 } })],
  ['XS cup C coarse gauge, longer', defaults('XS', { cup: 'C', gauge: { stitchesPer4in: 8, rowsPer4in: 9 }, lengthAdjust: 4 })],
];

describe("women's varsity jacket", () => {
  it.each(GATE)('%s: validates clean, charts every piece and pass, and the written rows match', (_name, input) => {
    expect(codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(womens, input, {}, { exportMetadata: true });
    expect(draft.pieces.map((p) => p.id)).toEqual(['back', 'front_left', 'front_right', 'sleeve', 'collar', 'cuff', 'waistband', 'snap_band', 'pocket_welt', 'pocket_pouch']);
    for (const { piece, pattern, bust } of patterns.pieces) {
      expect(piece.cols <= 1000 && piece.rows <= 1000, piece.id).toBe(true);
      expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
      if (bust) expect(writtenVersusDrafted(bust.piece, bust.pattern), bust.piece.id).toEqual([]);
    }
    const right = patterns.pieces.find((p) => p.piece.id === 'front_right')!;
    expect(right.piece.noteCodes).toContain('note.womensMirror');
    expect(right.pattern.instructions).toMatchObject({ startCorner: 'bottomLeft', leftHanded: true });
  });

  it.each([
    ['B', 0, 0, 0],
    ['C', 2, 1, 3],
    ['D', 4, 2, 5],
  ] as const)('cup %s: %i short rows, %i levels, %i passes, mirrored on the right front', (cup, shortRows, levels, passes) => {
    const { draft, patterns } = draftGarment(womens, defaults('M', { cup }));
    const left = byId(draft, 'front_left');
    const right = byId(draft, 'front_right');
    const charts = patterns.pieces.filter((p) => p.bust).map((p) => p.bust!.piece.id);
    if (shortRows === 0) {
      expect(left.bustShaping).toBeUndefined();
      expect(charts).toEqual([]);
      return;
    }
    const b = left.bustShaping as BustShaping;
    expect([b.shortRows, b.levels.length, b.detour.length]).toEqual([shortRows, levels, passes]);
    const row = left.rowCounts[b.rowsAfter]!;
    const widest = b.detour[0]!.interval;
    expect(b.leadStitches + width(widest) + b.tailStitches).toBe(row);
    expect(b.extraStitches).toBe(b.detour.reduce((s, p) => s + width(p.interval), 0) - width(widest));
    expect(b.detour.map((p, i) => p.direction === b.detour[0]!.direction ? i % 2 : 1 - (i % 2))).toEqual(b.detour.map(() => 0));
    expect(b.detour[0]!.interval).toEqual(b.detour[b.detour.length - 1]!.interval);
    const r = right.bustShaping as BustShaping;
    expect(r.detour).toEqual(b.detour.map((p) => ({
      interval: [left.cols - p.interval[1], left.cols - p.interval[0]], direction: p.direction === 'leftToRight' ? 'rightToLeft' : 'leftToRight',
    })));
    for (const p of [left, right]) {
      expect(p.landmarks).toContainEqual({ id: 'bustShortRows', row: b.rowsAfter + 1 });
      expect(p.noteCodes).toContain('note.bustShortRows');
    }
    expect(charts).toEqual(['front_left_bust', 'front_right_bust']);
    const pass = patterns.pieces.find((p) => p.piece.id === 'front_left')!.bust!;
    expect(pass.pattern.grid.rows).toBe(passes);
    expect(pass.pattern.meta.notes).toBe('');
    expect(pass.pattern.instructions.startCorner).toBe(b.firstDirection === 'leftToRight' ? 'bottomLeft' : 'bottomRight');
    expect(pass.pattern.meta.title).toContain('Left front: bust short rows');
  });

  it('builds passes widest first, turning in to each level and back out', () => {
    expect(passIntervals([[2, 16], [5, 13]])).toEqual([[2, 16], [5, 16], [5, 13], [2, 13], [2, 16]]);
    expect(passIntervals([[4, 9]])).toEqual([[4, 9], [4, 9], [4, 9]]);
  });

  it('drafts the M by the women’s formulas with its own stripes and recipe', () => {
    const { draft, patterns } = draftGarment(womens, defaults('M'), {}, { exportMetadata: true });
    expect(draft.finished).toMatchObject({ D: 21.5, E: 21, A: 7, B: 2.25, H: 2.5, K: 1.5, L: 6, J: 24 });
    expect(byId(draft, 'collar').cols).toBe(8);
    expect(byId(draft, 'waistband').sectionByColumn.slice(0, 9)).toEqual(['waistband', 'waistband', 'stripeA', 'waistband', 'stripeB', 'waistband', 'stripeA', 'waistband', 'waistband']);
    expect(draft.noteCodes).toContain('note.womensDraft');
    expect(patterns.assembly.steps.map((s) => s.key).slice(0, 3)).toEqual(['assembly.block', 'assembly.womensPockets', 'assembly.jacketShoulderPairs']);
    expect(assemblyRecipe(draft).pieces.at(-1)).toEqual({ name: 'Snap pairs', qty: 7 });
  });

  it.each([
    ['a cup beyond D', defaults('M', { cup: 'E' }), ['womensCupUnavailable'], []],
    ['an empty stripe order', defaults('M', { stripeOrder: [] }), ['stripeOrderInvalid'], []],
    ['a stripe outside MC, A, B', { size: 'M', stripeOrder: ['MC', 'C'] }, ['stripeOrderInvalid'], []],
    ['a gauge it cannot chart', { size: 'M', gauge: { stitchesPer4in: 7, rowsPer4in: 16 } }, ['gaugeUnsupported'], []],
    ['an unusual gauge', { size: 'M', gauge: { stitchesPer4in: 30, rowsPer4in: 16 } }, [], ['gaugeUnlikely']],
    ['a bust over 100', { size: 'M', measurements: { bust: 101 } }, ['absurd'], []],
    ['a shoulder narrower than the neck', { size: 'M', measurements: { crossBack: 2, neckToWrist: 2 } }, ['shoulderWiderThanChest'], ['unlikelyAbsolute', 'unlikelyAbsolute']],
    ['an arm the sleeve cannot hold', { size: 'M', measurements: { upperArm: 26 } }, ['womensGeometryInvalid'], ['unlikelyAbsolute']],
    ['bust points beyond the front', { size: 'M', cup: 'D', measurements: { bustPointSpacing: 30 } }, ['bustWedgeInvalid'], []],
    ['bust points beyond the front, cup B', { size: 'M', cup: 'B', measurements: { bustPointSpacing: 30 } }, [], []],
    ['an unknown size', { size: '5X' }, ['unknownSize'], []],
  ] as const)('%s', (_name, input, errors, warnings) => {
    expect(codes(input)).toEqual({ errors, warnings });
  });

  it('gives its own shoulder text', () => {
    const [issue] = validateWomensJacket({ size: 'M', measurements: { crossBack: 2, neckToWrist: 2 } }).errors;
    expect(issue!.message).toBe('Check the bust and cross-back measurements; the shoulder leaves no usable armhole.');
  });
});
