/**
 * The frame round a text draft on the chart: the words' box in squares (their
 * stamp, or before any words the empty box the size gives) grown by a square
 * on every side, and that frame on screen, where it and its corner handles
 * are drawn.
 */
import { angleOfTurn, cornerHandleAt, emptyTextBox, sizeFromCornerDrag, turnByKey, turnFromAngle, type FrameCorner } from '../lettering';
import type { Contact, PointerSession, SquareHit } from './canvas/session';
import { currentDraft, draftIsEmpty, setTurnPivot, stitchFontById, turnPivot } from './drafts';
import { textSpecOf, updateTextSpec } from './text-place';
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

/** A square's width and height in pixels at the view's zoom, before the view's quarter turn. */
function squarePixels(host: ToolHost): { w: number; h: number } | null {
  const vp = host.renderer?.getViewport();
  if (!vp || !(vp.zoom > 0)) return null;
  return { w: vp.zoom * (host.doc.pattern.grid.cellAspect || 1), h: vp.zoom };
}

const pixelsOf = (px: { w: number; h: number }, col: number, row: number) => ({ x: col * px.w, y: row * px.h });

/** The corner handle of the text frame a press takes (within 12 pixels, 22 for touch), if any. */
export function textCornerAt(host: ToolHost, contact: Contact, hit: SquareHit): FrameCorner | null {
  const box = textFrameBox(host), px = squarePixels(host);
  if (!box || !px) return null;
  const a = pixelsOf(px, box.col, box.row), b = pixelsOf(px, box.col + box.cols, box.row + box.rows);
  return cornerHandleAt(pixelsOf(px, hit.col + hit.fx, hit.row + hit.fy), { left: a.x, top: a.y, right: b.x, bottom: b.y }, contact.type === 'touch');
}

/**
 * A corner handle dragged: the size follows the pointer's distance from the
 * box's centre as it was at the press, one step for the whole drag;
 * cancelling puts the size back.
 */
export function cornerDragSession(host: ToolHost, press: SquareHit): PointerSession | null {
  const box = textFrameBox(host), px = squarePixels(host);
  if (!box || !px) return null;
  const centre = pixelsOf(px, box.col + box.cols / 2, box.row + box.rows / 2);
  const distance = (col: number, row: number) => {
    const p = pixelsOf(px, col, row);
    return Math.hypot(p.x - centre.x, p.y - centre.y);
  };
  const startSize = textSpecOf(host).sizeRows;
  const startDistance = distance(press.col + press.fx, press.row + press.fy);
  let wanted = startSize;
  let stepped = false;
  const apply = (size: number) => {
    if (size === textSpecOf(host).sizeRows) return;
    updateTextSpec(host, { sizeRows: size }, { step: !stepped });
    stepped = true;
  };
  return {
    sample(col, row, fx, fy) {
      const stitch = stitchFontById(host, textSpecOf(host).alphabetId);
      wanted = sizeFromCornerDrag(startSize, startDistance, distance(col + fx, row + fy), stitch ? stitch.height : null);
    },
    flush() {
      apply(wanted);
    },
    end() {
      apply(wanted);
    },
    cancel() {
      if (textSpecOf(host).sizeRows !== startSize) updateTextSpec(host, { sizeRows: startSize }, { step: false });
    },
  };
}

// ---------------------------------------------------------------------------
// Turning the words

/** Turns the words to an angle about the middle of their stamp as it was when the turn began. */
export function turnTextTo(host: ToolHost, degrees: number, options: { step?: boolean } = {}): void {
  const draft = currentDraft(host);
  if (!draft || draft.spec.kind !== 'text' || !host.canEdit()) return;
  if (!turnPivot(host) && !draftIsEmpty(draft)) setTurnPivot(host, { col: draft.col + draft.stamp.cols / 2, row: draft.row + draft.stamp.rows / 2 });
  const turn = turnFromAngle(degrees);
  const spec = textSpecOf(host);
  if (turn.quarterTurns === spec.quarterTurns && turn.angle === (spec.angle || 0)) return;
  updateTextSpec(host, turn, options);
}

/** The handle's arrow keys: a degree a press, 15° with Shift; answers whether the key turned. */
export function turnTextByKey(host: ToolHost, key: string, shift: boolean): boolean {
  const next = turnByKey(textSpecOf(host), key, shift);
  if (!next) return false;
  turnTextTo(host, angleOfTurn(next));
  return true;
}

/** A drag of the turn handle: one step for the whole turn; cancelling puts the angle back. */
export function textTurnSession(host: ToolHost): { to(degrees: number): void; cancel(): void } {
  const start = angleOfTurn(textSpecOf(host));
  let stepped = false;
  return {
    to(degrees) {
      turnTextTo(host, degrees, { step: !stepped });
      stepped = true;
    },
    cancel() {
      if (stepped) turnTextTo(host, start, { step: false });
    },
  };
}
