/** Which way each piece is worked: defaults by how it is worked, and the strict reading of a stored record. */
import type { ConstructionDirection, DirectionLabel, Edge, Worked } from './model';

export function defaultDirection(worked: Worked): ConstructionDirection {
  switch (worked) {
    case 'bottomUp':
      return { kind: 'bottomUp', rowsFrom: 'bottom', startLabel: 'hem', endLabel: 'end' };
    case 'sideways':
      return { kind: 'sidewaysBand', rowsFrom: 'left', attachEdge: 'bottom', stitchesFrom: 'bottom', startLabel: 'start', endLabel: 'end', bandAxis: 'horizontal' };
    case 'folded':
      return {
        kind: 'sidewaysBand',
        rowsFrom: 'left',
        attachEdge: 'left',
        stitchesFrom: 'bottom',
        startLabel: 'start',
        endLabel: 'end',
        bandAxis: 'vertical',
        fold: { axis: 'columns', at: 0.5, visible: 'last', turn: true },
      };
    case 'rounds':
      return { kind: 'inRound', rowsFrom: 'top', startLabel: 'crown', endLabel: 'brim' };
    case 'attachedRows':
      return { kind: 'topDown', rowsFrom: 'top', startLabel: 'attach', endLabel: 'end' };
    case 'edging':
    case 'inRound':
    case 'round':
      return { kind: 'inRound', rowsFrom: 'bottom', startLabel: 'attach', endLabel: 'free' };
  }
}

/** A sideways band attached at a named edge. */
export function sidewaysAt(edge: Edge, bandAxis: 'horizontal' | 'vertical' = 'horizontal'): ConstructionDirection {
  return { kind: 'sidewaysBand', rowsFrom: 'left', attachEdge: edge, stitchesFrom: edge === 'top' ? 'top' : 'bottom', startLabel: 'start', endLabel: 'end', bandAxis };
}

/** Pocket welts: worked up from the slit, the rail along the rows. */
export const weltDirection = (): ConstructionDirection => ({
  kind: 'bottomUp',
  rowsFrom: 'bottom',
  startLabel: 'start',
  endLabel: 'end',
  attachEdge: 'left',
  railAxis: 'rows',
});

const KINDS = ['bottomUp', 'topDown', 'sidewaysBand', 'inRound'] as const;
const ROWS_FROM = ['bottom', 'top', 'left'] as const;
const LABELS: readonly DirectionLabel[] = ['crown', 'neck', 'brim', 'hem', 'attach', 'free', 'start', 'end'];
const EDGES: readonly Edge[] = ['top', 'bottom', 'left', 'right'];
const KNOWN_FIELDS = new Set(['kind', 'rowsFrom', 'startLabel', 'endLabel', 'attachEdge', 'stitchesFrom', 'bandAxis', 'fold', 'railAxis', 'railStart', 'railReverse']);

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const oneOf = <T extends string>(v: unknown, values: readonly T[]): v is T => typeof v === 'string' && (values as readonly string[]).includes(v);

/**
 * A stored construction direction, accepted only when every field holds one of
 * its values and the kind agrees with where the rows start; else null.
 */
export function readDirection(value: unknown): ConstructionDirection | null {
  if (!isRecord(value)) return null;
  for (const key of Object.keys(value)) if (!KNOWN_FIELDS.has(key)) return null;
  const { kind, rowsFrom, startLabel, endLabel } = value;
  if (!oneOf(kind, KINDS) || !oneOf(rowsFrom, ROWS_FROM) || !oneOf(startLabel, LABELS) || !oneOf(endLabel, LABELS)) return null;
  if ((kind === 'bottomUp' && rowsFrom !== 'bottom') || (kind === 'topDown' && rowsFrom !== 'top') || (kind === 'sidewaysBand' && rowsFrom !== 'left')) return null;
  const out: ConstructionDirection = { kind, rowsFrom, startLabel, endLabel };
  const optional = <K extends keyof ConstructionDirection>(key: K, values: readonly string[]): boolean => {
    const v = value[key];
    if (v === undefined) return true;
    if (!oneOf(v, values)) return false;
    (out as unknown as Record<string, unknown>)[key] = v;
    return true;
  };
  if (!optional('attachEdge', EDGES) || !optional('stitchesFrom', ['top', 'bottom']) || !optional('bandAxis', ['horizontal', 'vertical'])) return null;
  if (!optional('railAxis', ['rows', 'columns']) || !optional('railStart', EDGES)) return null;
  if (value.railReverse !== undefined) {
    if (typeof value.railReverse !== 'boolean') return null;
    out.railReverse = value.railReverse;
  }
  if (value.fold !== undefined) {
    const f = value.fold;
    if (!isRecord(f) || !oneOf(f.axis, ['rows', 'columns'] as const) || !oneOf(f.visible, ['first', 'last'] as const) || typeof f.turn !== 'boolean') return null;
    if (typeof f.at !== 'number' || !(f.at > 0 && f.at < 1)) return null;
    out.fold = { axis: f.axis, at: f.at, visible: f.visible, turn: f.turn };
  }
  return out;
}
