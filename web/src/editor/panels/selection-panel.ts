/**
 * What the selection panel shows: the selection's size, its actions (with the
 * few a read-only chart still allows) and the colours found in the selected
 * squares.
 */
import { allowsNoStitchMarks, type CraftId, type Pattern, type Selection } from '../../core';

export interface SelectionAction {
  command: string;
  labelKey: string;
  /** Allowed while the chart cannot be edited. */
  readOnly?: boolean;
  /** Only on crafts with no-stitch marks. */
  marks?: boolean;
  /** Shown only where the command exists (tools that arrive with their own features). */
  optional?: boolean;
}

/** The actions in the order the panel lays them out: the grid first, then the list. */
export const SELECTION_GRID: readonly SelectionAction[] = [
  { command: 'edit.copy', labelKey: 'opt.sel.copy', readOnly: true },
  { command: 'edit.cut', labelKey: 'opt.sel.cut' },
  { command: 'edit.paste', labelKey: 'opt.sel.paste' },
  { command: 'edit.clear', labelKey: 'opt.sel.clear' },
  { command: 'edit.flipH', labelKey: 'opt.sel.flipH' },
  { command: 'edit.flipV', labelKey: 'opt.sel.flipV' },
  { command: 'edit.rotateLeft', labelKey: 'opt.sel.rotateLeft' },
  { command: 'edit.rotateRight', labelKey: 'opt.sel.rotateRight' },
  { command: 'chart.closeLines', labelKey: 'opt.sel.closeLines', optional: true },
  { command: 'chart.shade', labelKey: 'opt.sel.enhance', optional: true },
];

export const SELECTION_LIST: readonly SelectionAction[] = [
  { command: 'noStitch.markSelection', labelKey: 'opt.sel.markNoStitch', marks: true },
  { command: 'noStitch.markOutsideSelection', labelKey: 'opt.sel.leaveOutRest', marks: true },
  { command: 'edit.fillSelection', labelKey: 'opt.sel.fill' },
  { command: 'chart.cropToSelection', labelKey: 'opt.sel.crop' },
  { command: 'view.zoomSelection', labelKey: 'opt.sel.zoom', readOnly: true },
  { command: 'chart.enhance', labelKey: 'opt.sel.tidy', optional: true },
  { command: 'edit.outline', labelKey: 'opt.sel.outline' },
  { command: 'edit.deselect', labelKey: 'opt.sel.deselect', readOnly: true },
];

/** The actions shown for a craft, of those whose commands exist. */
export function shownActions(list: readonly SelectionAction[], craft: CraftId, exists: (command: string) => boolean): SelectionAction[] {
  return list.filter((a) => (!a.marks || allowsNoStitchMarks(craft)) && (!a.optional || exists(a.command)));
}

/** Whether an action can be pressed: its command must be enabled, and while the chart is not editable only the read-only ones. */
export function actionEnabled(action: SelectionAction, canEdit: boolean, commandEnabled: (command: string) => boolean): boolean {
  return (canEdit || action.readOnly === true) && commandEnabled(action.command);
}

export interface AreaColor {
  /** The palette key; 0 for squares with no stitch. */
  key: number;
  count: number;
}

/** The colours of the selected squares with their counts, most first (on a tie, by key with No stitch last); empty squares count under key 0. */
export function colorsInArea(pattern: Pattern, selection: Selection | null): AreaColor[] {
  if (!selection) return [];
  const { cols, rows } = pattern.grid;
  const cells = pattern.cells;
  const mask = selection.mask;
  // One slot per 16-bit key: a table, not a map, so a whole-chart selection is one pass.
  const counts = new Uint32Array(0x10000);
  const c0 = Math.max(0, -selection.col), c1 = Math.min(selection.cols, cols - selection.col);
  for (let r = 0; r < selection.rows; r++) {
    const y = selection.row + r;
    if (y < 0 || y >= rows) continue;
    const m = r * selection.cols, at = y * cols + selection.col;
    for (let c = c0; c < c1; c++) if (mask[m + c]) counts[cells[at + c]!]!++;
  }
  const found: AreaColor[] = [];
  for (let key = 0; key < counts.length; key++) if (counts[key]) found.push({ key, count: counts[key]! });
  return found.sort((a, b) => b.count - a.count || Number(a.key === 0) - Number(b.key === 0) || a.key - b.key);
}
