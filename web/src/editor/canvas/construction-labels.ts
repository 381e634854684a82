/**
 * Where the construction labels of a garment piece drawn as worn go: which
 * edge each label names, how labels sharing an edge are spread along it, the
 * fold line, and their places on screen for the current view. Pure functions;
 * the overlay only draws what these answer.
 */
import { PATTERN_MAKER_KEY, readPatternMakerRecord, type ConstructionDirection, type DirectionLabel, type Edge } from '../../garment';
import type { ViewBox } from './surroundings';

const STRINGS = 'editor.garmentLabels';

/** One label along an edge of the piece; `at` is the fraction of the edge (from the left, or from the top). */
export interface PlannedLabel {
  key: string;
  edge: Edge;
  at: number;
}

export interface LabelPlan {
  /** Start, end, attach and free labels, spread along their edges. */
  edgeLabels: PlannedLabel[];
  /** Where the visible face of a folded piece lies; not spread with the others. */
  visibleFace: PlannedLabel | null;
  /** The fold: across rows (a horizontal line) or across columns (a vertical one), `at` squares from the top or left. */
  fold: { axis: 'rows' | 'columns'; at: number; key: string } | null;
  /** Every label's string key, in the order the group's accessible name reads them. */
  keys: string[];
}

const OPPOSITE: Record<Edge, Edge> = { top: 'bottom', bottom: 'top', left: 'right', right: 'left' };
const START_EDGE: Record<ConstructionDirection['rowsFrom'], Edge> = { bottom: 'bottom', top: 'top', left: 'left' };

const startKey = (label: DirectionLabel) => `${STRINGS}.start.${label}`;
const endKey = (label: DirectionLabel) => `${STRINGS}.end.${label}`;

/**
 * The labels of a piece worked in the given direction on a chart of cols × rows
 * squares. The fold lies on the square boundary nearest its fraction, where the
 * written instructions fold the chart too.
 */
export function constructionLabelPlan(direction: ConstructionDirection, cols: number, rows: number): LabelPlan {
  const startEdge = START_EDGE[direction.rowsFrom];
  const sharing: { key: string; edge: Edge }[] = [{ key: startKey(direction.startLabel), edge: startEdge }];
  let visibleFace: PlannedLabel | null = null;
  let fold: LabelPlan['fold'] = null;
  if (direction.fold) {
    const { axis, visible } = direction.fold;
    const size = axis === 'rows' ? rows : cols;
    const at = Math.min(size, Math.max(0, Math.round(direction.fold.at * size)));
    const middle = visible === 'first' ? at / 2 : (at + size) / 2;
    visibleFace = { key: `${STRINGS}.visibleFace`, edge: axis === 'rows' ? 'right' : 'bottom', at: size > 0 ? middle / size : 0.5 };
    fold = { axis, at, key: `${STRINGS}.foldHere` };
  } else {
    sharing.push({ key: endKey(direction.endLabel), edge: OPPOSITE[startEdge] });
  }
  if (direction.attachEdge) {
    sharing.push({ key: `${STRINGS}.attachEdge`, edge: direction.attachEdge });
    sharing.push({ key: `${STRINGS}.freeEdge`, edge: OPPOSITE[direction.attachEdge] });
  }
  const edgeLabels = sharing.map((label) => {
    const group = sharing.filter((other) => other.edge === label.edge);
    return { ...label, at: (group.indexOf(label) + 1) / (group.length + 1) };
  });
  const keys = [...sharing.map((l) => l.key), ...(visibleFace ? [visibleFace.key] : []), ...(fold ? [fold.key] : [])];
  return { edgeLabels, visibleFace, fold, keys };
}

/** The construction direction of a chart drawn as worn, read strictly from its pattern-maker record; else null. */
export function asWornDirection(extensions: Record<string, unknown> | undefined): ConstructionDirection | null {
  const record = readPatternMakerRecord(extensions?.[PATTERN_MAKER_KEY]);
  if (!record || record.chartOrientation !== 'asWorn') return null;
  return (record.constructionDirection as ConstructionDirection | undefined) ?? null;
}

// ---------------------------------------------------------------------------
// On screen

/** A label's anchor: the point on the chart's edge it stands beside, outside the chart. */
export interface PlacedLabel {
  key: string;
  edge: Edge;
  x: number;
  y: number;
}

export interface PlacedLabels {
  edgeLabels: PlacedLabel[];
  visibleFace: PlacedLabel | null;
  /** The line across the chart and its caption's bottom-left corner. */
  fold: { x1: number; y1: number; x2: number; y2: number; labelX: number; labelY: number; key: string } | null;
}

const FOLD_LABEL_DX = 6;
const FOLD_LABEL_DY = 5;

/**
 * The plan on screen, following the view's pan and zoom; null without a usable
 * view. A turned view shows no labels, as it shows no row gutter.
 */
export function placeConstructionLabels(plan: LabelPlan, chart: { cols: number; rows: number; aspect: number }, view: ViewBox): PlacedLabels | null {
  const z = view.zoom;
  if (!(z > 0) || !Number.isFinite(z) || view.rotation % 4 !== 0) return null;
  const squareW = z * (chart.aspect > 0 ? chart.aspect : 1);
  const left = view.originX;
  const top = view.originY;
  const width = chart.cols * squareW;
  const height = chart.rows * z;
  const place = (l: PlannedLabel): PlacedLabel => {
    switch (l.edge) {
      case 'top': return { key: l.key, edge: l.edge, x: left + l.at * width, y: top };
      case 'bottom': return { key: l.key, edge: l.edge, x: left + l.at * width, y: top + height };
      case 'left': return { key: l.key, edge: l.edge, x: left, y: top + l.at * height };
      case 'right': return { key: l.key, edge: l.edge, x: left + width, y: top + l.at * height };
    }
  };
  let fold: PlacedLabels['fold'] = null;
  if (plan.fold) {
    const line = plan.fold.axis === 'columns'
      ? { x1: left + plan.fold.at * squareW, y1: top, x2: left + plan.fold.at * squareW, y2: top + height }
      : { x1: left, y1: top + plan.fold.at * z, x2: left + width, y2: top + plan.fold.at * z };
    fold = { ...line, labelX: line.x1 + FOLD_LABEL_DX, labelY: line.y1 - FOLD_LABEL_DY, key: plan.fold.key };
  }
  return { edgeLabels: plan.edgeLabels.map(place), visibleFace: plan.visibleFace ? place(plan.visibleFace) : null, fold };
}
