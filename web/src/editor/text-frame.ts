/**
 * The frame round a text draft on the chart: the words' box in squares (their
 * stamp, or before any words the empty box the size gives) grown by a square
 * on every side, and that frame on screen, where it and its corner handles
 * are drawn.
 */
import { angleOfTurn, caretGeometry, cornerHandleAt, emptyTextBox, wordAt, sizeFromCornerDrag, turnByKey, turnFromAngle, type FrameCorner } from '../lettering';
import type { Contact, PointerSession, SquareHit } from './canvas/session';
import { currentDraft, draftIsEmpty, draftOutlineFace, setTurnPivot, stitchFontById, turnPivot } from './drafts';
import { outlineCaretLines, PLAIN_LETTERING } from '../fonts';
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
    sample(col, row, fx, fy, _inside, predicted) {
      if (predicted) return;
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

// ---------------------------------------------------------------------------
// The caret under a press

/** Whether a square lies on the words themselves (their stamp's box), where a press moves the caret. */
export function onTextWords(host: ToolHost, col: number, row: number): boolean {
  const draft = currentDraft(host);
  if (!draft || draft.spec.kind !== 'text' || draftIsEmpty(draft)) return false;
  return col >= draft.col && row >= draft.row && col < draft.col + draft.stamp.cols && row < draft.row + draft.stamp.rows;
}

/** A point turned back by `degrees` about the origin (the engine turns clockwise on screen, y growing downward). */
function turnBack(x: number, y: number, degrees: number): { x: number; y: number } {
  const quarters = degrees / 90;
  if (Number.isInteger(quarters)) {
    const q = ((quarters % 4) + 4) % 4;
    return [{ x, y }, { x: y, y: -x }, { x: -x, y: -y }, { x: -y, y: x }][q]!;
  }
  const r = (-degrees * Math.PI) / 180;
  return { x: x * Math.cos(r) - y * Math.sin(r), y: x * Math.sin(r) + y * Math.cos(r) };
}

/** The stop nearest an upright point: on the line whose band is nearest, the stop nearest along it. */
export function nearestStop(lines: readonly { top: number; bottom: number; stops: readonly { index: number; x: number }[] }[], x: number, y: number): number | null {
  const away = (l: { top: number; bottom: number }) => (y < l.top ? l.top - y : y > l.bottom ? y - l.bottom : 0);
  let line: (typeof lines)[number] | null = null;
  for (const l of lines) if (l.stops.length > 0 && (!line || away(l) < away(line))) line = l;
  let best: { index: number; gap: number } | null = null;
  for (const stop of line?.stops ?? []) {
    const gap = Math.abs(stop.x - x);
    if (!best || gap < best.gap) best = { index: stop.index, gap };
  }
  return best?.index ?? null;
}

/**
 * The caret stop nearest a chart point on the words: the point is turned back
 * about the words' anchor into the upright layout the lettering engine made
 * (a stitch font in its cells, turned by quarter turns; an outline font in
 * true proportions, turned by any angle), then the line under it and the
 * stop nearest along it. Null where that cannot be told.
 */
export function caretAtPoint(host: ToolHost, x: number, y: number): number | null {
  const draft = currentDraft(host);
  if (!draft || draft.spec.kind !== 'text' || draftIsEmpty(draft)) return null;
  const spec = textSpecOf(host);
  const anchor = draft.anchor ?? { col: draft.col, row: draft.row };
  const font = stitchFontById(host, spec.alphabetId);
  if (font) {
    const scale = Math.max(1, Math.round(spec.sizeRows / font.height));
    const geometry = caretGeometry(font, scale, { text: spec.text, letterSpacing: spec.letterSpacing, lineSpacing: spec.lineSpacing, align: spec.align });
    // Stitch letters turn by quarter turns only, cell for cell.
    const at = turnBack(x - anchor.col, y - anchor.row, Math.round(spec.quarterTurns || 0) * 90);
    const lines = geometry.lines.map((l, i) => ({
      top: l.row, bottom: l.row + l.rows, stops: geometry.carets.filter((c) => c.line === i).map((c) => ({ index: c.index, x: c.col })),
    }));
    return nearestStop(lines, at.x, at.y);
  }
  const face = draftOutlineFace(host, spec.alphabetId, spec.italic === true);
  if (!face) return null;
  const aspect = host.doc.pattern.grid.cellAspect || 1;
  let lines;
  try {
    lines = outlineCaretLines(face, {
      ...PLAIN_LETTERING, key: 1, text: spec.text, sizeRows: spec.sizeRows > 0 ? spec.sizeRows : 7, bold: spec.bold,
      letterSpacing: spec.letterSpacing, lineSpacing: spec.lineSpacing, align: spec.align,
    }, aspect);
  } catch {
    return null;
  }
  // Cells to rows in true proportions, then turned back by the words' whole turn.
  const at = turnBack((x - anchor.col) * aspect, y - anchor.row, Math.round(spec.quarterTurns || 0) * 90 + (spec.angle || 0));
  return nearestStop(lines, at.x, at.y);
}

/** A press on the words: a drag moves the draft; a press that stays puts the caret there, a second one selects the word. */
export function wordsPressSession(host: ToolHost, press: SquareHit, drag: PointerSession, double: boolean): PointerSession {
  let moved = false;
  return {
    ...drag,
    sample(col, row, fx, fy, inside, predicted) {
      if (!predicted && (col !== press.col || row !== press.row)) moved = true;
      drag.sample(col, row, fx, fy, inside, predicted);
    },
    end() {
      drag.end();
      if (!moved) {
        const at = caretAtPoint(host, press.col + press.fx, press.row + press.fy);
        if (at !== null) {
          const [start, end] = double ? wordAt(textSpecOf(host).text, at) : [at, at];
          host.store.set({ textCaret: { start, end } });
        }
      }
      host.store.set({ textTyping: true });
    },
  };
}
