/**
 * The no-stitch tool: brushes that mark and unmark squares nobody stitches,
 * a box, and a click that marks a whole area; and the commands around marks.
 * Every action is one step, and none when no square changes state.
 */
import {
  allowsNoStitchMarks, blankUnmarkedCount, floodRegion, noStitchClearUnder, noStitchMark, noStitchMarkBlanks, noStitchOf, noStitchUnmark,
  selectionContains, selectionIndices, selectRect, type Edit,
} from '../../core';
import type { ToolHost, ToolUnit } from './tool-host';
import type { Contact, PointerSession, SquareHit } from '../canvas/session';
import { StrokeCollector } from '../canvas/stroke-collector';

export const NO_STITCH_MODES = ['highlight', 'box', 'fillArea', 'unmark'] as const;
export type NoStitchMode = (typeof NO_STITCH_MODES)[number];
export const NO_STITCH_SIZES = [1, 2, 3, 5] as const;

/** Of the squares, those whose state marking (or unmarking) would change. */
function changingSquares(ctl: ToolHost, squares: ArrayLike<number>, unmark: boolean): number[] {
  const m = noStitchOf(ctl.doc.pattern);
  const out: number[] = [];
  for (let k = 0; k < squares.length; k++) {
    const i = squares[k]!;
    const marked = !!m && m.isMarked(i);
    if (marked === unmark) out.push(i);
  }
  return out;
}

/** Applies a mark or unmark of the squares as one step labelled with the number that change. */
function applyMarks(ctl: ToolHost, squares: ArrayLike<number>, unmark: boolean): boolean {
  const todo = changingSquares(ctl, squares, unmark);
  if (todo.length === 0) return false;
  const cells = ctl.cellsText(todo.length);
  const label = ctl.t(unmark ? 'tools.history.unmarked' : 'tools.history.marked', { cells });
  const edit: Edit = unmark ? noStitchUnmark(todo) : noStitchMark(todo);
  return ctl.run(label, edit.type, () => void ctl.doc.execute(Object.freeze({ ...edit, label })));
}

/** The region a fill-area click takes: unmarked squares of the colour, or marked squares of any colour. */
export function noStitchArea(ctl: ToolHost, col: number, row: number, unmark: boolean): Uint32Array {
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  const m = noStitchOf(pattern);
  const index = row * cols + col;
  const marked = !!m && m.isMarked(index);
  if (marked !== unmark) return new Uint32Array(0);
  let values: ArrayLike<number>;
  if (unmark) values = m!.mask;
  else {
    const v = new Int32Array(pattern.cells.length);
    for (let i = 0; i < v.length; i++) v[i] = m && m.isMarked(i) ? -1 : pattern.cells[i]!;
    values = v;
  }
  return floodRegion(values, cols, rows, col, row) ?? new Uint32Array(0);
}

export function startNoStitch(ctl: ToolHost, contact: Contact, press: SquareHit): PointerSession | null {
  const s = ctl.store.get();
  const mode = s.noStitchMode as NoStitchMode;
  const unmark = mode === 'unmark' || contact.alt || (contact.type === 'pen' && contact.eraser);
  const { cols, rows } = ctl.doc.pattern.grid;
  const type = unmark ? 'noStitch.unmark' : 'noStitch.mark';
  const live = (squares: ArrayLike<number>) => {
    const todo = changingSquares(ctl, squares, unmark);
    if (todo.length) ctl.doc.execute(unmark ? noStitchUnmark(todo) : noStitchMark(todo));
  };
  if (mode === 'fillArea') {
    let away = false;
    return {
      sample(col, row, _fx, _fy, _inside, predicted) {
        if (!predicted && (col !== press.col || row !== press.row)) away = true;
      },
      flush() {},
      end() {
        if (!away) applyMarks(ctl, noStitchArea(ctl, press.col, press.row, unmark), unmark);
      },
      cancel() {},
    };
  }
  ctl.doc.beginTransaction(ctl.t(unmark ? 'tools.history.unmarked' : 'tools.history.marked', { cells: '' }), type);
  let closed = false;
  const finish = (squares: ArrayLike<number>) => {
    if (closed) return;
    closed = true;
    ctl.doc.cancel();
    applyMarks(ctl, squares, unmark);
  };
  if (mode === 'box') {
    let end = { col: press.col, row: press.row };
    let dirty = true;
    const boxSquares = () => {
      const box = selectRect(press.col, press.row, end.col, end.row, cols, rows);
      return selectionIndices(box, cols, rows);
    };
    return {
      sample(col, row, _fx, _fy, _inside, predicted) {
        if (predicted) return;
        const next = { col: Math.min(cols - 1, Math.max(0, col)), row: Math.min(rows - 1, Math.max(0, row)) };
        if (next.col !== end.col || next.row !== end.row) {
          end = next;
          dirty = true;
        }
      },
      flush() {
        if (closed || !dirty) return;
        dirty = false;
        ctl.doc.rollback();
        live(boxSquares());
      },
      end() {
        finish(boxSquares());
      },
      cancel() {
        if (!closed) {
          closed = true;
          ctl.doc.cancel();
        }
      },
    };
  }
  const size = (NO_STITCH_SIZES as readonly number[]).includes(s.noStitchSize) ? s.noStitchSize : 2;
  const collector = new StrokeCollector(cols, rows, size, 'off');
  collector.add(press.col, press.row, press.fx, press.fy);
  return {
    sample(col, row, fx, fy, _inside, predicted) {
      if (!predicted && !closed) collector.add(col, row, fx, fy);
    },
    flush() {
      if (!closed) live(collector.takePending());
    },
    end() {
      finish(collector.all().slice());
    },
    cancel() {
      if (!closed) {
        closed = true;
        ctl.doc.cancel();
      }
    },
  };
}

// ---------------------------------------------------------------------------
// Commands

const marksAllowed = (ctl: ToolHost) => allowsNoStitchMarks(ctl.doc.pattern.craft);

export function noStitchCount(ctl: ToolHost): number {
  return noStitchOf(ctl.doc.pattern)?.count() ?? 0;
}

/** Marks the selected squares (or every square outside the selection) and says how many marks were added. */
function markBySelection(ctl: ToolHost, outside: boolean): boolean {
  const sel = ctl.doc.selection;
  if (!marksAllowed(ctl)) return false;
  if (!sel) {
    ctl.toast(ctl.t('editor.selectFirst'));
    return false;
  }
  const { cols, rows } = ctl.doc.pattern.grid;
  let squares: number[];
  if (outside) {
    squares = [];
    for (let r = 0; r < rows; r++) for (let c = 0; c < cols; c++) if (!selectionContains(sel, c, r)) squares.push(r * cols + c);
  } else squares = selectionIndices(sel, cols, rows);
  const before = noStitchCount(ctl);
  const label = ctl.t('tools.history.markedSelection');
  const changed = ctl.run(label, 'noStitch.mark', () => void ctl.doc.execute(Object.freeze({ ...noStitchMark(squares), label })));
  if (changed) ctl.toast(ctl.t('tools.toast.marked', { cells: ctl.cellsText(noStitchCount(ctl) - before) }));
  return changed;
}

export const markSelectionNoStitch = (ctl: ToolHost): boolean => markBySelection(ctl, false);
export const markOutsideSelectionNoStitch = (ctl: ToolHost): boolean => markBySelection(ctl, true);

export function clearColorsUnderMarks(ctl: ToolHost): boolean {
  if (!marksAllowed(ctl)) return false;
  return ctl.perform(noStitchClearUnder(), ctl.t('tools.history.clearedUnder'));
}

/** Blank unmarked squares, counted once per document revision. */
export function blankSquaresCount(ctl: ToolHost, cache: { revision: number; count: number }): number {
  if (cache.revision !== ctl.doc.revision) {
    cache.revision = ctl.doc.revision;
    cache.count = blankUnmarkedCount(ctl.doc.pattern, ctl.doc.census);
  }
  return cache.count;
}

export function markBlankSquares(ctl: ToolHost): boolean {
  if (!marksAllowed(ctl)) return false;
  const n = blankUnmarkedCount(ctl.doc.pattern, ctl.doc.census);
  if (n === 0) return false;
  return ctl.perform(noStitchMarkBlanks(), ctl.t('tools.history.marked', { cells: ctl.cellsText(n) }));
}

export const noStitchTool: ToolUnit = {
  ids: ['noStitch'],
  install: (host) => {
    // A craft without marks takes the no-stitch tool away.
    host.hooks.notices.push((notices) => {
      if (!notices.some((n) => n.kind === 'settings' || n.kind === 'grid')) return;
      if (host.store.get().tool === 'noStitch' && !allowsNoStitchMarks(host.doc.pattern.craft)) host.setTool('draw', { keepPanel: true });
    });
    return { start: (_tool, contact, hit) => startNoStitch(host, contact, hit) };
  },
};
