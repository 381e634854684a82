import { describe, expect, it } from 'vitest';
import {
  draftJacket, geometryCacheSize, jacketGeometry, jacketGeometrySummary, garmentTemplate, labelFromKey, snapPositions, ribJoin, stripeColumns, type GarmentDraft, type GarmentInput,
} from '../../../src/garment';

const sizes = garmentTemplate('varsity-jacket-mens')!.sizes;
const byId = (d: GarmentDraft, id: string) => d.pieces.find((p) => p.id === id)!;

/** Requests across sizes, measurement sweeps and gauges that pass validation. */
const REQUESTS: GarmentInput[] = [
  ...sizes.map((size) => ({ size })),
  ...[30, 45, 62].map((chest) => ({ size: 'L', measurements: { chest } })),
  { size: 'M', measurements: { crossBack: 14, armholeDepth: 11 } },
  { size: '5X', gauge: { stitchesPer4in: 40, rowsPer4in: 48 } },
  { size: 'XS', gauge: { stitchesPer4in: 6, rowsPer4in: 6 }, lengthAdjust: 6, sleeveAdjust: -6 },
  { size: 'M', gauge: { stitchesPer4in: 19, rowsPer4in: 23 }, lengthAdjust: -4.5, stripes: 'plain' },
];

describe("men's varsity jacket draft", () => {
  it.each(REQUESTS.map((r) => [JSON.stringify(r), r]))('keeps its invariants for %s', (_name, input) => {
    const draft = draftJacket(input);
    expect(draft.pieces.map((p) => p.id)).toEqual(['back', 'front_left', 'front_right', 'sleeve', 'collar', 'cuff', 'waistband', 'snap_band', 'pocket_welt', 'pocket_pouch']);
    expect(draft.pieceCount).toBe(15);
    for (const p of draft.pieces) {
      expect(p.cols, p.id).toBeLessThanOrEqual(1000);
      expect(p.rows, p.id).toBeLessThanOrEqual(1000);
      expect(p.profile).toHaveLength(p.rows);
      for (const runs of p.profile) {
        for (const [a, b] of runs) expect(a >= 0 && b <= p.cols && b > a, `${p.id} run ${a}-${b}`).toBe(true);
        for (let i = 1; i < runs.length; i++) expect(runs[i]![0]).toBeGreaterThanOrEqual(runs[i - 1]![1]);
      }
      expect(Math.min(...p.profile.map((runs) => runs[0]![0]))).toBe(0);
      expect(Math.max(...p.profile.map((runs) => runs[runs.length - 1]![1]))).toBe(p.cols);
      for (const n of p.notches) expect(n.row >= 1 && n.row <= p.rows && n.col >= 0 && n.col < p.cols, `${p.id} ${n.id}`).toBe(true);
      if (p.join) {
        expect(p.join.advances!.reduce((s, a) => s + a, 0)).toBe(p.join.edgeStitches);
        expect(p.join.advance1 + p.join.advance2 + p.join.advance3plus).toBeLessThanOrEqual(p.join.rowPairs);
        expect(p.rows % 2).toBe(0);
      }
    }
    const left = byId(draft, 'front_left');
    const right = byId(draft, 'front_right');
    expect(right.cols).toBe(left.cols);
    left.profile.forEach((runs, r) => expect(right.profile[r]).toEqual(runs.map(([a, b]) => [left.cols - b, left.cols - a]).reverse()));
    const [first, last] = left.slitRows!;
    expect(left.dividers.map((d) => d.row)).toEqual(Array.from({ length: last - first + 1 }, (_, i) => first + i));
    for (const d of left.dividers) expect(left.profile[d.row - 1]![1]![0]).toBe(d.col);
    expect(right.dividers).toHaveLength(left.dividers.length);
    expect(byId(draft, 'waistband').join!.edgeStitches).toBe(byId(draft, 'back').baseStitches + 2 * left.baseStitches);
    expect(byId(draft, 'cuff').join!.edgeStitches).toBe(byId(draft, 'sleeve').baseStitches);
  });

  it('finishes the M jacket by the formulas', () => {
    const d = draftJacket({ size: 'M' });
    expect(d.finished).toMatchObject({ A: 7.5, B: 2.5, D: 24, E: 23.5, H: 2.75, J: 26.5, K: 1.5, L: 6.5, chestCircumference: 48, shoulderDropCap: 4 });
    expect(d.finished.C).toBe(24);
    expect(d.finished.G).toBe(33.5 + 1 - 12);
    expect(d.finished.F).toBe(19);
    expect(d.gauge).toEqual({ stitchesPer4in: 14, rowsPer4in: 16 });
    expect(d.ribGauge).toEqual({ stitchesPer4in: 14, rowsPer4in: 20 });
    const back = byId(d, 'back');
    expect(back.landmarks).toEqual([{ id: 'underarm', row: 96 - 6 - 40 }, { id: 'armholeTop', row: 90 }]);
    expect(back.parts.map((p) => p.id)).toEqual(['leftShoulder', 'rightShoulder']);
    expect(back.notches.map((n) => [n.id, n.kind, n.meets])).toEqual([['armhole_back_left', 'double', 'cap_back'], ['armhole_back_right', 'double', 'cap_back']]);
    expect(byId(d, 'front_right').parts.map((p) => p.id)).toEqual(['frontCenterSection', 'frontSideSection', 'frontAbovePocket']);
    expect(byId(d, 'front_right').noteCodes).toContain('note.mirror');
    expect(d.noteCodes).toEqual(['note.chTurn', 'note.rowSides', 'note.counts']);
    expect(byId(d, 'snap_band').finished.snaps).toBe(7);
  });

  it('sets the seven snaps from the bottom of the waistband, ascending', () => {
    const geo = jacketGeometry({ size: 'M', m: { chest: 39, waist: 34, hips: 41, crossBack: 16.75, upperArm: 13, armholeDepth: 9.5, neckToWrist: 33.5 }, ease: 9, gauge: undefined, lengthAdjust: 0, sleeveAdjust: 0 });
    const positions = snapPositions(geo);
    expect(positions).toHaveLength(7);
    expect(positions.slice(0, 2)).toEqual([0.75, 1.75]);
    expect(positions[2]).toBe(3.5);
    expect(positions[6]).toBe(2.5 + Math.round((geo.cfEdge - 0.75) * 100) / 100);
    expect([...positions].sort((a, b) => a - b)).toEqual(positions);
  });

  it('makes the rib join schedule and its gather note', () => {
    expect(ribJoin(10, 8)).toMatchObject({ rowPairs: 4, advances: [2, 3, 3, 2], advance1: 0, advance2: 2, advance3plus: 2, ratio: 2.5 });
    expect(ribJoin(7, 1)).toMatchObject({ rowPairs: 0, advances: [], ratio: 7 });
    const d = draftJacket({ size: 'M' });
    expect(byId(d, 'waistband').noteCodes).toContain('note.joinOnGather');
    expect(byId(d, 'waistband').noteValues!.pct).toBeGreaterThan(12);
  });

  it('colours rib columns by the stripe order, padded with the band colour', () => {
    expect(stripeColumns('collar', 11, {})).toEqual(['collar', 'stripeB', 'stripeA', 'stripeB', 'collar', 'stripeB', 'stripeA', 'stripeB', 'collar', 'collar', 'collar']);
    expect(stripeColumns('cuffs', 3, { stripeOrder: ['A', 'A', 'B', 'B'] })).toEqual(['stripeA', 'stripeA', 'stripeB']);
    expect(stripeColumns('cuffs', 2, { stripes: 'plain', stripeOrder: ['A'] })).toEqual(['cuffs', 'cuffs']);
  });

  it('drafts alike twice and keeps at most 16 geometries', () => {
    expect(JSON.stringify(draftJacket({ size: 'XL' }))).toBe(JSON.stringify(draftJacket({ size: 'XL' })));
    for (let i = 0; i < 40; i++) draftJacket({ size: 'M', measurements: { chest: 35 + i / 4 } });
    expect(geometryCacheSize()).toBeLessThanOrEqual(16);
  });

  it('lists finished measurements for export once per meaning, drafting-only keys marked', () => {
    const d = draftJacket({ size: 'M', exportMetadata: true });
    const fields = Object.fromEntries(d.measurementFields!.map((f) => [f.field, f]));
    expect(fields.A).toEqual({ field: 'A', meaning: 'neckWidth', label: 'Neck width', labelKey: 'print.sizes.finished.A', visibility: 'finished', value: 7.5 });
    expect(fields.centreBackNeckToCuff).toMatchObject({ labelKey: 'print.sizes.finished.cbnToCuff', visibility: 'finished' });
    expect(fields.chestCircumference).toMatchObject({ meaning: 'chest', label: 'Chest circumference' });
    expect(fields.shoulderDrop!.visibility).toBe('drafting');
    expect(draftJacket({ size: 'M' }).measurementFields).toBeUndefined();
    expect(labelFromKey('waistband_closed-circumferenceIn')).toBe('Waistband closed circumference in');
  });

  it('summarises the geometry for the wizard, or answers null for a request it cannot draft', () => {
    const summary = jacketGeometrySummary({ size: 'M' })!;
    expect(summary).toMatchObject({ D2: 12, E2: 11.75, A2: 3.75, band: 1.25, waistbandHeight: 2.5, cuffHeight: 2.75, collarHeight: 2.5, F: 19 });
    expect((summary.armholeCurve as unknown[]).length).toBe(201);
    expect(summary.stripeOrder).toEqual(['MC', 'B', 'A', 'B', 'MC', 'B', 'A', 'B', 'MC']);
    expect(jacketGeometrySummary({ size: 'M', measurements: { crossBack: 30, chest: 31 } })).toBeNull();
    expect(jacketGeometrySummary({ size: 'nope' })).toBeNull();
    expect(jacketGeometrySummary(null)).toBeNull();
  });
});
