import { describe, expect, it } from 'vitest';
import { draftGarment, garmentTemplate, PATTERN_MAKER_KEY, type ConstructionDirection } from '../../../src/garment';
import { asWornDirection, constructionLabelPlan, placeConstructionLabels } from '../../../src/editor/canvas/construction-labels';
import { t } from './harness';

const bottomUp = { kind: 'bottomUp', rowsFrom: 'bottom', startLabel: 'hem', endLabel: 'end' } as const;
const folded: ConstructionDirection = {
  kind: 'sidewaysBand', rowsFrom: 'left', attachEdge: 'left', stitchesFrom: 'bottom', startLabel: 'start', endLabel: 'end', bandAxis: 'vertical',
  fold: { axis: 'columns', at: 0.5, visible: 'last', turn: true },
};

/** Each label as "text @ edge fraction", in the plan's order. */
function described(direction: ConstructionDirection, cols = 10, rows = 20) {
  const plan = constructionLabelPlan(direction, cols, rows);
  const at = (l: { key: string; edge: string; at: number }) => `${t(l.key)} @ ${l.edge} ${+l.at.toFixed(4)}`;
  return {
    edges: plan.edgeLabels.map(at),
    face: plan.visibleFace && at(plan.visibleFace),
    fold: plan.fold && `${plan.fold.axis} ${plan.fold.at}`,
    name: plan.keys.map((k) => t(k)).join('. '),
  };
}

describe('construction labels: which edge each names', () => {
  it.each([
    {
      what: 'no fold, attach edge on the bottom, rows from the bottom: start and attach share the bottom at thirds',
      direction: { ...bottomUp, attachEdge: 'bottom' },
      edges: ['Start here — hem @ bottom 0.3333', 'End @ top 0.3333', 'Attach edge @ bottom 0.6667', 'Free edge @ top 0.6667'],
      name: 'Start here — hem. End. Attach edge. Free edge',
    },
    {
      what: 'worked from the crown down: start on top, the end named on the bottom',
      direction: { kind: 'inRound', rowsFrom: 'top', startLabel: 'crown', endLabel: 'brim' },
      edges: ['Start here — crown @ top 0.5', 'Brim @ bottom 0.5'],
      name: 'Start here — crown. Brim',
    },
    {
      what: 'an edging worked up from its attach edge names both ends by their edge',
      direction: { kind: 'inRound', rowsFrom: 'bottom', startLabel: 'attach', endLabel: 'free' },
      edges: ['Start here — attach edge @ bottom 0.5', 'Free edge @ top 0.5'],
      name: 'Start here — attach edge. Free edge',
    },
    {
      what: 'a sideways band: rows from the left end on the right; attach below, free above',
      direction: { kind: 'sidewaysBand', rowsFrom: 'left', attachEdge: 'bottom', startLabel: 'start', endLabel: 'end' },
      edges: ['Start here @ left 0.5', 'End @ right 0.5', 'Attach edge @ bottom 0.5', 'Free edge @ top 0.5'],
      name: 'Start here. End. Attach edge. Free edge',
    },
  ] as { what: string; direction: ConstructionDirection; edges: string[]; name: string }[])('$what', ({ direction, edges, name }) => {
    const d = described(direction);
    expect(d.edges).toEqual(edges);
    expect(d.face).toBeNull();
    expect(d.fold).toBeNull();
    expect(d.name).toBe(name);
  });

  it.each([
    {
      what: 'a fold across columns, last part visible: no end label; the face on the bottom halfway from the fold to the far end',
      direction: folded, cols: 10, rows: 20,
      edges: ['Start here @ left 0.3333', 'Attach edge @ left 0.6667', 'Free edge @ right 0.5'],
      face: 'Visible face @ bottom 0.75', fold: 'columns 5',
      name: 'Start here. Attach edge. Free edge. Visible face. Fold here — visible face',
    },
    {
      what: 'a fold across rows, first part visible: the face on the right at half the fold',
      direction: { ...bottomUp, fold: { axis: 'rows', at: 0.3, visible: 'first', turn: false } }, cols: 10, rows: 20,
      edges: ['Start here — hem @ bottom 0.5'],
      face: 'Visible face @ right 0.15', fold: 'rows 6',
      name: 'Start here — hem. Visible face. Fold here — visible face',
    },
    {
      what: 'a fold between squares on an odd width lies on the boundary the instructions fold at',
      direction: folded, cols: 11, rows: 4,
      edges: ['Start here @ left 0.3333', 'Attach edge @ left 0.6667', 'Free edge @ right 0.5'],
      face: 'Visible face @ bottom 0.7727', fold: 'columns 6',
      name: 'Start here. Attach edge. Free edge. Visible face. Fold here — visible face',
    },
  ])('$what', ({ direction, cols, rows, edges, face, fold, name }) => {
    const d = described(direction as ConstructionDirection, cols, rows);
    expect(d).toEqual({ edges, face, fold, name });
  });
});

describe('construction labels on screen', () => {
  const view = { zoom: 10, originX: 100, originY: 50, width: 800, height: 600, rotation: 0 };

  it('stand on the chart edges at their fractions and move with a pan and a zoom', () => {
    const plan = constructionLabelPlan({ ...bottomUp, attachEdge: 'bottom' }, 30, 20);
    const at = (v: typeof view) => placeConstructionLabels(plan, { cols: 30, rows: 20, aspect: 1 }, v)!.edgeLabels.map((l) => [l.edge, l.x, l.y]);
    expect(at(view)).toEqual([['bottom', 200, 250], ['top', 200, 50], ['bottom', 300, 250], ['top', 300, 50]]);
    expect(at({ ...view, originX: 60, originY: 90 })).toEqual([['bottom', 160, 290], ['top', 160, 90], ['bottom', 260, 290], ['top', 260, 90]]);
    expect(at({ ...view, zoom: 20 })[2]).toEqual(['bottom', 500, 450]);
  });

  it('draw the fold line across the chart with its caption 6 px right of and 5 px above its start; wide squares widen the chart', () => {
    const down = placeConstructionLabels(constructionLabelPlan(folded, 10, 20), { cols: 10, rows: 20, aspect: 1.5 }, view)!;
    expect(down.fold).toMatchObject({ x1: 175, y1: 50, x2: 175, y2: 250, labelX: 181, labelY: 45 });
    expect(down.visibleFace).toMatchObject({ edge: 'bottom', x: 100 + 0.75 * 150, y: 250 });
    const across = placeConstructionLabels(constructionLabelPlan({ ...bottomUp, fold: { axis: 'rows', at: 0.5, visible: 'last', turn: false } }, 10, 20), { cols: 10, rows: 20, aspect: 1 }, view)!;
    expect(across.fold).toMatchObject({ x1: 100, y1: 150, x2: 200, y2: 150, labelX: 106, labelY: 145 });
    expect(across.visibleFace).toMatchObject({ edge: 'right', x: 200, y: 200 });
  });

  it('show nothing in a turned view or without a usable zoom', () => {
    const plan = constructionLabelPlan(folded, 10, 20);
    for (const v of [{ ...view, rotation: 1 }, { ...view, zoom: 0 }, { ...view, zoom: Number.NaN }]) {
      expect(placeConstructionLabels(plan, { cols: 10, rows: 20, aspect: 1 }, v)).toBeNull();
    }
  });
});

describe('which charts get construction labels', () => {
  it('a garment drafted as worn gives each piece its direction; a flat one gives none', () => {
    const jacket = garmentTemplate('varsity-jacket-mens')!;
    const asWorn = draftGarment(jacket, { size: 'M' }, {}, { asWorn: true }).patterns.pieces;
    const band = asWorn.find((p) => p.pattern.meta.title.endsWith('Snap band'))!;
    expect(asWornDirection(band.pattern.extensions)).toMatchObject({ rowsFrom: 'left', fold: { axis: 'columns' } });
    expect(asWorn.every((p) => asWornDirection(p.pattern.extensions) !== null)).toBe(true);
    const flat = draftGarment(jacket, { size: 'M' }).patterns.pieces;
    expect(flat.map((p) => asWornDirection(p.pattern.extensions))).toEqual(flat.map(() => null));
  });

  it.each([
    ['no record', {}],
    ['a record of another version', { [PATTERN_MAKER_KEY]: { version: 2, chartOrientation: 'asWorn', constructionDirection: bottomUp } }],
    ['not drawn as worn', { [PATTERN_MAKER_KEY]: { version: 1, constructionDirection: bottomUp } }],
    ['a direction at odds with itself', { [PATTERN_MAKER_KEY]: { version: 1, chartOrientation: 'asWorn', constructionDirection: { ...bottomUp, rowsFrom: 'top' } } }],
    ['a fold outside the piece', { [PATTERN_MAKER_KEY]: { version: 1, chartOrientation: 'asWorn', constructionDirection: { ...folded, fold: { ...folded.fold, at: 1 } } } }],
    ['an inherited name among its fields', { [PATTERN_MAKER_KEY]: JSON.parse(`{"version":1,"chartOrientation":"asWorn","constructionDirection":{"__proto__":{"x":1},"kind":"bottomUp","rowsFrom":"bottom","startLabel":"hem","endLabel":"end"}}`) }],
    ['a label that is not one of the names', { [PATTERN_MAKER_KEY]: { version: 1, chartOrientation: 'asWorn', constructionDirection: { ...bottomUp, startLabel: 'constructor' } } }],
  ])('%s: no labels', (_what, extensions) => {
    expect(asWornDirection(extensions as Record<string, unknown>)).toBeNull();
  });
});
