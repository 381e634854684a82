import { describe, expect, it } from 'vitest';
import { familyHelpers } from './family-helpers';
import { assemblyRecipe, draftGarment, writtenVersusDrafted, type GarmentInput } from '../../../src/garment';
import { kidsJacketGeometryOf, validateKidsJacket } from '../../../src/garment/kids/validate';
import { ribStripesFor } from '../../../src/garment/kids/jacket-geometry';

const { template: jacket, byId, defaults, codes } = familyHelpers('varsity-jacket-kids', validateKidsJacket);

const GATE: [string, GarmentInput][] = [
  ...jacket.sizes.map((size): [string, GarmentInput] => [`${size} defaults`, defaults(size)]),
  ['6M with pockets asked for', { size: '6M', smallPockets: true }],
  ['4 with plain ribs', { size: '4', plainRibs: true }],
  ['10 without pockets', { size: '10', pockets: false }],
  ['14 finest gauge, longer', { size: '14', gauge: { stitchesPer4in: 32, rowsPer4in: 40 }, lengthAdjust: 6, sleeveAdjust: 6 }],
  ['2T coarse gauge', { size: '2T', gauge: { stitchesPer4in: 12, rowsPer4in: 14 } }],
];

describe("children's jacket", () => {
  it.each(GATE)('%s: validates clean, charts every piece, and the written rows match the draft', (_name, input) => {
    expect(codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(jacket, input, {}, { exportMetadata: true });
    const pockets = kidsJacketGeometryOf(input).pocket !== null;
    expect(draft.pieces.map((p) => p.id)).toEqual(['back', 'front_left', 'front_right', 'sleeve', 'collar', 'cuff', 'waistband', 'snap_band', ...(pockets ? ['pocket_welt', 'pocket_pouch'] : [])]);
    expect(draft.fit).toBe('roomy');
    for (const { piece, pattern } of patterns.pieces) {
      expect(piece.cols <= 1000 && piece.rows <= 1000, piece.id).toBe(true);
      expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    }
    const recipe = assemblyRecipe(draft, undefined, true);
    const keys = recipe.steps.map((s) => s.key);
    expect(keys.includes('assembly.pockets')).toBe(pockets);
    expect(keys.slice(-3)).toEqual(['assembly.kidsJacketBands', 'assembly.kidsSnaps', 'assembly.kidsCheck']);
    const snaps = recipe.pieces.at(-1)!;
    expect(snaps.qty).toBe(byId(draft, 'snap_band').finished.snaps);
    expect(snaps.qty).toBeGreaterThanOrEqual(2);
  });

  it('gives pockets to toddlers and children, and to babies only when asked', () => {
    const has = (input: GarmentInput) => kidsJacketGeometryOf(input).pocket !== null;
    expect(['NB', '12M', '24M'].map((s) => has(defaults(s)))).toEqual([false, false, false]);
    expect(['2T', '4', '14'].map((s) => has(defaults(s)))).toEqual([true, true, true]);
    expect(has({ size: '12M', smallPockets: true })).toBe(true);
    const p = kidsJacketGeometryOf(defaults('8')).pocket!;
    expect(p.top).toBeCloseTo(kidsJacketGeometryOf(defaults('8')).yUa - 0.5, 9);
    expect(p.length % 0.5).toBe(0);
    expect(p.length).toBeGreaterThanOrEqual(3);
  });

  it('stripes each rib by its height, and plain ribs keep every column in the band', () => {
    expect(ribStripesFor(4)).toEqual(['MC', 'A', 'A', 'MC']);
    expect(ribStripesFor(7)).toEqual(['MC', 'A', 'MC', 'B', 'MC', 'A', 'MC']);
    expect(ribStripesFor(12)).toEqual(ribStripesFor(9));
    const striped = draftGarment(jacket, defaults('4')).draft;
    const cuff = byId(striped, 'cuff');
    expect(cuff.cols).toBe(9);
    expect(cuff.sectionByColumn).toEqual(['cuffs', 'cuffs', 'stripeA', 'cuffs', 'stripeB', 'cuffs', 'stripeA', 'cuffs', 'cuffs']);
    const collar = byId(striped, 'collar');
    expect(collar.sectionByColumn).toEqual(ribStripesFor(collar.cols).map((e) => (e === 'A' ? 'stripeA' : e === 'B' ? 'stripeB' : 'collar')));
    const plain = draftGarment(jacket, { ...defaults('4'), plainRibs: true }).draft;
    for (const id of ['collar', 'cuff', 'waistband']) expect(new Set(byId(plain, id).sectionByColumn), id).toEqual(new Set([byId(plain, id).section]));
  });

  it('spaces pressed snaps evenly from the bottom inset to the band less the top inset', () => {
    const geo = kidsJacketGeometryOf(defaults('6'));
    const s = geo.snaps;
    expect(s.positions[0]).toBeCloseTo(geo.waistbandHeight / 2, 2);
    expect(s.positions.at(-1)).toBeCloseTo(s.bandLength - 0.75, 2);
    const gaps = s.positions.slice(1).map((p, i) => p - s.positions[i]!);
    for (const g of gaps) expect(Math.abs(g - gaps[0]!)).toBeLessThanOrEqual(0.011);
    expect(kidsJacketGeometryOf({ size: '6', childClosure: { count: 3 } }).snaps.positions).toHaveLength(3);
  });

  it("places a child pocket where it is given, its pouch as wide and tall as asked", () => {
    const childPocket = { openingLength: 3.5, bottom: 2, centreFromFrontEdge: 3, weltWidth: 1, pouchWidth: 5, pouchHeight: 5, angleDegrees: 10 };
    expect(codes({ size: '8', childPocket }).errors).toEqual([]);
    const { draft } = draftGarment(jacket, { size: '8', childPocket });
    const pouch = byId(draft, 'pocket_pouch');
    expect([pouch.cols, pouch.rows]).toEqual([Math.floor(5 * 4 + 0.5), Math.floor(5 * 4.5 + 0.5)]);
    const front = byId(draft, 'front_left');
    expect(front.counts.slit_first_row).toBe(Math.floor(2 * 4.5 + 0.5) + 1);
  });

  it.each([
    ['a fit not ready', { size: '4', fit: 'classic' }, ['kidsFitUnavailable']],
    ['a malformed pocket', { size: '4', childPocket: { openingLength: -1 } }, ['kidsPocketInvalid']],
    ['a pocket beyond the front', { size: '4', childPocket: { openingLength: 4, bottom: 2, centreFromFrontEdge: 30, weltWidth: 1, pouchWidth: 5, pouchHeight: 5, angleDegrees: 10 } }, ['kidsPocketInvalid']],
    ['a pocket above the underarm', { size: '4', childPocket: { openingLength: 4, bottom: 40, centreFromFrontEdge: 3, weltWidth: 1, pouchWidth: 5, pouchHeight: 5, angleDegrees: 10 } }, ['kidsPocketInvalid']],
    ['snaps wider than the band', { size: '4', childClosure: { snapDiameter: 3 } }, ['kidsClosureInvalid']],
    ['snaps out of order', { size: '4', childClosure: { positionsFromBottom: [5, 2] } }, ['kidsClosureInvalid']],
    ['a count that does not match the positions', { size: '4', childClosure: { count: 3, positionsFromBottom: [2, 5] } }, ['kidsClosureInvalid']],
    ['a neck cord', { size: '4', neckCord: true }, ['kidsNeckCord']],
  ])('refuses %s', (_name, input, expected) => {
    expect(codes(input).errors).toEqual(expected);
  });
});
