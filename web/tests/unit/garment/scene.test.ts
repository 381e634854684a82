import { describe, expect, it } from 'vitest';
import {
  buildGarmentScene, layoutViews, pieceAt, renderGarmentScene, setPieceList, settingsOutOfRange, type GarmentScene, type GarmentSetRef,
} from '../../../src/garment/scene';
import { madeGarment } from './made-garment';

const shownIds = (scene: GarmentScene, view: 'front' | 'back') => new Set(scene.views[view]!.placements.filter((p) => !p.hidden).map((p) => p.pieceId));

describe('the garment scene', () => {
  it.each([
    ['beanie-hat', false],
    ['zip-hood-hoodie', true],
  ])('a made %s places every piece, present, in a view', async (engineId, withBack) => {
    const { ref, charts } = await madeGarment(engineId);
    const answer = buildGarmentScene(ref, charts)!;
    expect(answer.missing).toEqual([]);
    expect(answer.approximate).toBe(false);
    const { scene } = answer;
    expect(scene.pieces.map((p) => p.id).sort()).toEqual(Object.keys(charts).sort());
    expect(scene.pieces.every((p) => p.present)).toBe(true);
    expect(Boolean(scene.views.back)).toBe(withBack);
    for (const view of [scene.views.front, ...(scene.views.back ? [scene.views.back] : [])]) {
      // Every piece has a placement in every view: seen, or listed as hidden.
      expect(new Set(view.placements.map((p) => p.pieceId))).toEqual(new Set(Object.keys(charts)));
      for (const p of view.placements.filter((q) => !q.hidden)) {
        expect(p.ring.length).toBeGreaterThanOrEqual(3);
        expect(p.rowEnds).toHaveLength(charts[p.pieceId]!.grid.rows);
        expect(p.frame.width).toBeGreaterThan(0);
      }
    }
    if (engineId === 'zip-hood-hoodie') {
      for (const id of ['back', 'front_left', 'front_right', 'sleeve', 'cuff', 'hem_rib', 'hood_left', 'hood_right']) expect(shownIds(scene, 'front').has(id) || shownIds(scene, 'back').has(id)).toBe(true);
      // The back view shows the back, never the fronts' pockets.
      expect(shownIds(scene, 'back').has('back')).toBe(true);
      expect(shownIds(scene, 'back').has('kangaroo_left')).toBe(false);
    }
  });

  it('leaves out a chart whose cells do not fill its grid, one drawn as worn without its direction, and one of another set', async () => {
    const { ref, charts } = await madeGarment('beanie-hat');
    const short = { ...charts.hat_body!, cells: charts.hat_body!.cells.slice(1) };
    const rec = charts.hat_brim!.extensions['quillora.patternMaker'] as Record<string, unknown>;
    const noDirection = { ...charts.hat_brim!, extensions: { ...charts.hat_brim!.extensions, 'quillora.patternMaker': { ...rec, constructionDirection: undefined } } };
    for (const [bad, id] of [[short, 'hat_body'], [noDirection, 'hat_brim']] as const) {
      const answer = buildGarmentScene(ref, { ...charts, [id]: bad })!;
      expect(answer.missing).toEqual([id]);
      const placed = answer.scene.views.front.placements.filter((p) => p.pieceId === id);
      expect(placed.every((p) => p.missing)).toBe(true);
      expect(answer.scene.pieces.find((p) => p.id === id)!.present).toBe(false);
    }
    const otherSet = { ...charts.hat_brim!, extensions: { ...charts.hat_brim!.extensions, 'quillora.patternMaker': { ...rec, setId: 'pm-other' } } };
    expect(buildGarmentScene(ref, { ...charts, hat_brim: otherSet })!.missing).toEqual(['hat_brim']);
  });

  it('without a stored request drafts from the size alone and says so', async () => {
    const { ref, charts } = await madeGarment('beanie-hat');
    const answer = buildGarmentScene({ ...ref, input: null }, charts)!;
    expect(answer.approximate).toBe(true);
    expect(answer.missing).toEqual([]);
    expect(buildGarmentScene({ ...ref, garmentId: 'no-such-garment' }, charts)).toBeNull();
  });
});

describe('painting the scene', () => {
  it('keeps the margin and the gap between front and back, and paints the pieces from their own stitches', async () => {
    const { ref, charts } = await madeGarment('zip-hood-hoodie');
    const { scene } = buildGarmentScene(ref, charts)!;
    const o = { view: 'both' as const, width: 700, height: 600 };
    const [front, back] = layoutViews(scene, o);
    const margin = 0.07 * 600;
    const f = scene.views.front.bounds;
    const b = scene.views.back!.bounds;
    const px = (at: typeof front, x: number) => at!.offX + x * at!.scale;
    expect(px(front, f.minX)).toBeGreaterThanOrEqual(margin - 1e-6);
    expect(px(back, b.maxX)).toBeLessThanOrEqual(700 - margin + 1e-6);
    expect((px(back, b.minX) - px(front, f.maxX)) / front!.scale).toBeCloseTo(3, 6);
    const r = renderGarmentScene(scene, charts, { ...o, background: { r: 255, g: 255, b: 255 } });
    // Nothing is painted inside the margin.
    const painted = (x: number, y: number) => { const i = (y * 700 + x) * 4; return r.data[i] !== 255 || r.data[i + 1] !== 255 || r.data[i + 2] !== 255; };
    for (let y = 0; y < 600; y += 5) for (const x of [0, 20, 41, 680, 699]) expect(painted(x, y)).toBe(false);
    // The back's middle carries a colour of the back chart.
    const [bx, by] = [Math.round(px(back, 0)), Math.round(back!.offY - ((b.minY + b.maxY) / 2) * back!.scale)];
    const i = (by * 700 + bx) * 4;
    const colours = charts.back!.palette.map((e) => [e.rgb.r, e.rgb.g, e.rgb.b].join());
    expect(colours).toContain([r.data[i], r.data[i + 1], r.data[i + 2]].join());
    expect(pieceAt(scene, r.views, bx, by)?.pieceId).toBe('back');
  });

  it('outlines missing pieces in ink and refuses a picture too large to paint', async () => {
    const { ref, charts } = await madeGarment('beanie-hat');
    const { hat_brim: _gone, ...rest } = charts;
    const { scene } = buildGarmentScene(ref, rest)!;
    const r = renderGarmentScene(scene, rest, { view: 'front', width: 300, height: 300 });
    let ink = 0;
    for (let i = 0; i < r.data.length; i += 4) if (r.data[i] === 128 && r.data[i + 1] === 122 && r.data[i + 2] === 116) ink++;
    expect(ink).toBeGreaterThan(50);
    for (const [width, height] of [[100_000, 100_000], [Number.NaN, 10], [0, 10], [10, -1]]) {
      expect(() => renderGarmentScene(scene, rest, { view: 'front', width: width!, height: height! })).toThrow(RangeError);
    }
  });
});

describe('a set of pieces', () => {
  it('lists its pieces, split right sleeve included, and tells stored settings out of range', () => {
    const ref = { key: 'k', garmentId: 'pullover-sweater-mens', size: 'M', setId: null, input: { size: 'M' } };
    expect(setPieceList(ref)!.pieces.map((p) => p.id)).not.toContain('sleeve_right');
    expect(setPieceList(ref, true)!.pieces.map((p) => p.id)).toContain('sleeve_right');
    expect(setPieceList({ ...ref, input: null })!.inferred).toBe(true);
    expect(setPieceList({ ...ref, garmentId: 'nope' })).toBeNull();
    const cases: [unknown, boolean][] = [
      [null, false],
      [{ size: 'M' }, false],
      [{ size: 'M', lengthAdjust: 99 }, true],
      [{ size: 'M', measurements: { chest: 400 } }, true],
      [{ size: 'M', gauge: { stitchesPer4in: 0.001, rowsPer4in: 0.001 } }, true],
    ];
    for (const [input, out] of cases) expect(settingsOutOfRange({ garmentId: ref.garmentId, input: input as GarmentSetRef['input'] })).toBe(out);
    expect(setPieceList({ ...ref, input: { size: 'M', lengthAdjust: 99 } })).toBeNull();
  });
});
