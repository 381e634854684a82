/**
 * Draw and erase strokes: squares are applied live each frame inside a
 * transaction of their own; at the end that transaction is cancelled and the
 * whole stroke is applied again as one labelled edit.
 */
import { clearFractional, fractionalOf, relabelEdit, setCells } from '../../core';
import type { ToolHost, ToolUnit } from './tool-host';
import { eraseColorOf } from '../paint-colors';
import type { PointerSession, SquareHit } from '../canvas/session';
import { bresenham, mirrorImages, StrokeCollector } from '../canvas/stroke-collector';
import { paintTargetReader } from './paint-target';

export type StrokeMode = 'draw' | 'erase';

/** The end of a Shift line from the press point: horizontal, vertical or 45°. */
export function snapLineEnd(c0: number, r0: number, c1: number, r1: number): { col: number; row: number } {
  const dx = c1 - c0, dy = r1 - r0;
  if (Math.abs(dx) > 2 * Math.abs(dy)) return { col: c1, row: r0 };
  if (Math.abs(dy) > 2 * Math.abs(dx)) return { col: c0, row: r1 };
  const m = Math.max(Math.abs(dx), Math.abs(dy));
  return { col: c0 + Math.sign(dx) * m, row: r0 + Math.sign(dy) * m };
}

interface StrokePlan {
  key: number;
  onlyKey: number | null;
  label: (count: number) => string;
  /** The label with empty values, for the live transaction until the stroke is counted. */
  draft: string;
}

function planStroke(ctl: ToolHost, mode: StrokeMode): StrokePlan | null {
  const state = ctl.store.get();
  const pattern = ctl.doc.pattern;
  if (mode === 'draw') {
    if (!state.currentKey) return null;
    const key = state.currentKey;
    return {
      key, onlyKey: null,
      label: (n) => ctl.t('editor.history.drew', { cells: ctl.cellsText(n), color: ctl.colorName(key) }),
      draft: ctl.t('editor.history.drew', { cells: '', color: '' }),
    };
  }
  const key = eraseColorOf(pattern, { eraseTo: state.eraseTo, advanced: ctl.advanced, activeLayerId: ctl.doc.activeLayerId });
  return {
    key,
    onlyKey: state.eraseOnlyCurrent ? state.currentKey : null,
    label: (n) => ctl.t('editor.history.erased', { cells: ctl.cellsText(n) }),
    draft: ctl.t('editor.history.erased', { cells: '' }),
  };
}

/** The squares of a stroke that the edit would change. */
function changing(ctl: ToolHost, plan: StrokePlan, squares: ArrayLike<number>): Uint32Array {
  const read = paintTargetReader(ctl.doc);
  const out = new Uint32Array(squares.length);
  let n = 0;
  for (let k = 0; k < squares.length; k++) {
    const i = squares[k]!;
    const v = read(i);
    if (v === plan.key) continue;
    if (plan.onlyKey !== null && v !== plan.onlyKey) continue;
    out[n++] = i;
  }
  return out.subarray(0, n);
}

/** Applies a finished stroke's squares as one labelled edit (erase also drops fractional stitches there). */
export function applyStrokeSquares(ctl: ToolHost, mode: StrokeMode, plan: StrokePlan, squares: ArrayLike<number>): string | null {
  const remaining = changing(ctl, plan, squares);
  const fractional = mode === 'erase' && !fractionalOf(ctl.doc.pattern).isEmpty();
  const touchesFractional = fractional && Array.prototype.some.call(squares, (i: number) => fractionalOf(ctl.doc.pattern).has(i));
  if (remaining.length === 0 && !touchesFractional) return null;
  const label = plan.label(remaining.length);
  if (remaining.length > 0) ctl.doc.execute(relabelEdit(setCells(remaining.slice(), plan.key), label));
  if (touchesFractional) ctl.doc.execute(relabelEdit(clearFractional(Array.from(squares)), label));
  return label;
}

export function startStroke(ctl: ToolHost, mode: StrokeMode, press: SquareHit, options: { shift: boolean }): PointerSession | null {
  const plan = planStroke(ctl, mode);
  if (!plan) return null;
  const state = ctl.store.get();
  const { cols, rows } = ctl.doc.pattern.grid;
  const collector = new StrokeCollector(cols, rows, state.brushSize, state.mirror);
  const last = ctl.lastPainted;
  // Line mode: from the last painted square (Shift), snapped from the press (Shift, nothing painted yet), or plain from the press.
  let lineFrom: { col: number; row: number } | null = null;
  let snap = false;
  if (options.shift && last) lineFrom = last;
  else if (options.shift) { lineFrom = { col: press.col, row: press.row }; snap = true; }
  else if (state.straightLines) lineFrom = { col: press.col, row: press.row };
  let lineTo = { col: press.col, row: press.row };
  let lineDirty = lineFrom !== null;
  let closed = false;

  ctl.doc.beginTransaction(plan.draft, 'setCells');
  if (!lineFrom) collector.add(press.col, press.row, press.fx, press.fy);

  const lineEnd = () => (snap && lineFrom ? snapLineEnd(lineFrom.col, lineFrom.row, lineTo.col, lineTo.row) : lineTo);
  const showStroke = (predicted: number[] | null) => {
    ctl.renderer?.setStroke(predicted && predicted.length ? { key: plan.key, cells: [], predicted } : null);
  };
  const close = () => {
    closed = true;
    showStroke(null);
  };

  return {
    sample(col, row, fx, fy, _inside, predicted) {
      if (closed) return;
      if (predicted) {
        const anchor = collector.last;
        if (lineFrom || !anchor) return;
        const cells: number[] = [];
        bresenham(anchor.col, anchor.row, col, row, (c, r) => {
          for (const [mc, mr] of mirrorImages(c, r, cols, rows, state.mirror)) {
            if (mc >= 0 && mr >= 0 && mc < cols && mr < rows) cells.push(mr * cols + mc);
          }
        });
        showStroke(cells);
        return;
      }
      if (lineFrom) {
        if (col !== lineTo.col || row !== lineTo.row) { lineTo = { col, row }; lineDirty = true; }
      } else {
        collector.add(col, row, fx, fy);
      }
    },
    flush() {
      if (closed) return;
      if (lineFrom) {
        if (!lineDirty) return;
        lineDirty = false;
        ctl.doc.rollback();
        collector.reset();
        const end = lineEnd();
        collector.addLine(lineFrom.col, lineFrom.row, end.col, end.row);
        const squares = changing(ctl, plan, collector.all());
        if (squares.length) ctl.doc.execute(setCells(squares.slice(), plan.key));
        return;
      }
      const pending = changing(ctl, plan, collector.takePending());
      if (pending.length) ctl.doc.execute(setCells(pending, plan.key));
    },
    end() {
      if (closed) return;
      close();
      if (lineFrom) {
        const end = lineEnd();
        collector.reset();
        collector.addLine(lineFrom.col, lineFrom.row, end.col, end.row);
      }
      ctl.doc.cancel();
      const label = applyStrokeSquares(ctl, mode, plan, collector.all());
      if (label) ctl.doc.retitleTransaction(label);
      const tail = lineFrom ? lineEnd() : collector.last;
      if (tail && tail.col >= 0 && tail.row >= 0 && tail.col < cols && tail.row < rows) ctl.lastPainted = tail;
    },
    cancel() {
      if (closed) return;
      close();
      ctl.doc.cancel();
    },
  };
}

/** Enter at the keyboard cursor: the square and its mirror images, like a one-square stroke. */
export function paintAtSquare(ctl: ToolHost, mode: StrokeMode, col: number, row: number): boolean {
  const plan = planStroke(ctl, mode);
  if (!plan) return false;
  const { cols, rows } = ctl.doc.pattern.grid;
  const squares = mirrorImages(col, row, cols, rows, ctl.store.get().mirror).map(([c, r]) => r * cols + c);
  let changed = false;
  ctl.run(plan.draft, 'setCells', () => {
    if (!ctl.routeForPainting()) return;
    const label = applyStrokeSquares(ctl, mode, plan, squares);
    if (label) {
      ctl.doc.retitleTransaction(label);
      changed = true;
      ctl.lastPainted = { col, row };
    }
  });
  return changed;
}

/** The pencil and the eraser (a pen's eraser end erases with any painting tool). */
export const strokeTool: ToolUnit = {
  ids: ['draw', 'erase'],
  install: (host) => ({
    start: (tool, contact, hit) => startStroke(host, tool === 'erase' ? 'erase' : 'draw', hit, { shift: contact.shift }),
    at: (tool, col, row) => {
      if (host.blockedEdit()) return;
      paintAtSquare(host, tool === 'erase' ? 'erase' : 'draw', col, row);
    },
  }),
};
