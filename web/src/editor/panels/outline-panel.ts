/**
 * What the outline panel says about a draft: the lede with the number of
 * shapes, the background, the real-size line, the result of the plan with
 * its warnings, and whether the outline can be added.
 */
import { countParts, designShape, outlineLimits, paletteEntry, type OutlinePlan } from '../../core';
import type { EditorController } from '../canvas/controller';
import { planningSquares, planOutline, unevenBand, type OutlineDraft } from '../tools/outline';

/** Shape counts stop here: past it the lede says the same. */
export const MAX_COUNTED_SHAPES = 99;

/** Groups of marked squares joined through their eight neighbours, counted up to a cap. */
export function countShapes(mask: ArrayLike<number>, cols: number, rows: number, cap = MAX_COUNTED_SHAPES): number {
  return countParts(mask, cols, rows, { cap });
}

export interface Line {
  key: string;
  vars?: Record<string, string | number>;
}

export interface OutlineReview {
  lede: Line;
  shapes: number;
  /** The result line, then the warnings that apply. */
  result: Line[];
  /** The real-size line, when the squares are not square and the band differs across and down. */
  realSize: Line | null;
  /** The link that switches real size, when the squares are not square. */
  realSizeLink: Line | null;
  canApply: boolean;
  maxWidth: number;
}

const offSquare = (aspect: number) => aspect > 0 && Math.abs(aspect - 1) > 0.05;

/** Reviews a draft against the chart as it is now. */
export function reviewOutline(ctl: EditorController, draft: OutlineDraft): OutlineReview {
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  const maxWidth = outlineLimits(ctl.props.outline).maxWidth;
  let shapes = 0;
  let hasDesign = false;
  if (draft.scope !== 'shapes') {
    const grid = { cols, rows, cells: planningSquares(pattern, draft.layerId) };
    hasDesign = grid.cells.some((v) => v !== 0 && v !== draft.background);
    const shape = designShape(grid, {
      selection: draft.scope === 'selection' ? draft.selection : null, backgroundKey: draft.background, scope: draft.scope, offset: pattern.grid.offset ?? 'none',
    });
    shapes = countShapes(shape, cols, rows);
  }
  const lede: Line = draft.scope === 'shapes'
    ? { key: 'opt.outline.lede.shapes' }
    : draft.scope === 'selection'
      ? shapes === 1 ? { key: 'opt.outline.lede.oneSelected' } : { key: 'opt.outline.lede.selected', vars: { count: shapes } }
      : { key: 'opt.outline.lede.everything' };
  let plan: OutlinePlan | null = null;
  try {
    plan = planOutline(ctl, draft);
  } catch {
    plan = null;
  }
  const color = paletteEntry(pattern, draft.key)?.name ?? '';
  const result = plan ? resultLines(ctl, draft, plan, color, hasDesign) : [{ key: 'opt.outline.nothing' }];
  const aspect = pattern.grid.cellAspect;
  const uneven = offSquare(aspect) ? unevenBand(pattern, draft) : null;
  const realSize = uneven && draft.craftReal
    ? { key: 'tools.outline.uneven', vars: { stitches: ctl.cellsText(uneven.stitches), rows: ctl.t('opt.outline.rows', { count: uneven.rows }) } }
    : null;
  const realSizeLink = offSquare(aspect) ? { key: draft.craftReal ? 'opt.outline.countBlocks' : 'opt.outline.countReal' } : null;
  const canApply = !!plan && plan.changes.length > 0 && draft.key !== 0 && paletteEntry(pattern, draft.key) !== undefined;
  return { lede, shapes, result, realSize, realSizeLink, canApply, maxWidth };
}

/**
 * The result line and its warnings. A chart filled to its edges has no shape
 * left once the parts touching the edge are set aside: that is the solid
 * chart, told as such rather than as an empty selection.
 */
function resultLines(ctl: EditorController, draft: OutlineDraft, plan: OutlinePlan, color: string, hasDesign: boolean): Line[] {
  const n = plan.changes.length;
  const cells = ctl.cellsText(n);
  if (draft.scope === 'shapes') {
    if (n === 0) return [{ key: 'opt.outline.nothingShapes' }];
    return [{ key: 'opt.outline.drawsWhere', vars: { cells, color } }];
  }
  const solid = draft.side === 'outside' && draft.scope !== 'selection' && n === 0 && (plan.blocked.length > 0 || hasDesign);
  if (solid) return [{ key: 'opt.outline.solid' }];
  if (plan.shapeCells === 0) return [{ key: 'opt.outline.nothing' }];
  const lines: Line[] = [
    draft.side === 'outside' ? { key: 'opt.outline.adds', vars: { cells, color } } : { key: 'opt.outline.recolors', vars: { cells, color } },
  ];
  if (plan.blocked.length > 0) lines.push({ key: 'opt.outline.blocked', vars: { count: plan.blocked.length } });
  if (draft.side === 'outside' && plan.offChart) lines.push({ key: 'opt.outline.offChart' });
  if (plan.touchesSameColor) lines.push({ key: 'opt.outline.sameColor' });
  return lines;
}

/** A thickness typed or stepped: a whole number from 1 to the maximum. */
export function clampThickness(value: number, maxWidth: number): number {
  if (!Number.isFinite(value)) return 1;
  return Math.min(maxWidth, Math.max(1, Math.round(value)));
}
