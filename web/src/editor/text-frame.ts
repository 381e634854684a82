/**
 * The frame round a text draft on the chart: the words' box in squares (their
 * stamp, or before any words the empty box the size gives) grown by a square
 * on every side, and that frame on screen, where it and its corner handles
 * are drawn.
 */
import { emptyTextBox } from '../lettering';
import { currentDraft, draftIsEmpty } from './drafts';
import { textSpecOf } from './text-place';
import type { ToolHost } from './tools/tool-host';

export interface SquareBox { col: number; row: number; cols: number; rows: number }
export interface ScreenFrame { left: number; top: number; right: number; bottom: number }

/** The text draft's box in squares; null without a text draft. */
export function textDraftBox(host: ToolHost): SquareBox | null {
  const draft = currentDraft(host);
  if (!draft || draft.spec.kind !== 'text') return null;
  if (!draftIsEmpty(draft)) return { col: draft.col, row: draft.row, cols: draft.stamp.cols, rows: draft.stamp.rows };
  const spec = textSpecOf(host);
  return { col: draft.col, row: draft.row, ...emptyTextBox(spec.sizeRows, host.doc.pattern.grid.cellAspect || 1, spec.quarterTurns) };
}

/** The frame round the words: their box with a square more on every side. */
export function textFrameBox(host: ToolHost): SquareBox | null {
  const box = textDraftBox(host);
  return box && { col: box.col - 1, row: box.row - 1, cols: box.cols + 2, rows: box.rows + 2 };
}

/** Whether a square lies inside the text draft's frame: a press there drags the draft. */
export function textDraftCovers(host: ToolHost, col: number, row: number): boolean {
  const box = textFrameBox(host);
  return !!box && col >= box.col && row >= box.row && col < box.col + box.cols && row < box.row + box.rows;
}

/** The box on screen, upright whatever the view's quarter turn, from a chart point's place on screen. */
export function frameOnScreen(box: SquareBox, pointOf: (col: number, row: number) => { x: number; y: number } | null): ScreenFrame | null {
  const corners = [
    pointOf(box.col, box.row), pointOf(box.col + box.cols, box.row),
    pointOf(box.col + box.cols, box.row + box.rows), pointOf(box.col, box.row + box.rows),
  ];
  if (corners.some((p) => !p || !Number.isFinite(p.x) || !Number.isFinite(p.y))) return null;
  const xs = corners.map((p) => p!.x), ys = corners.map((p) => p!.y);
  return { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) };
}
