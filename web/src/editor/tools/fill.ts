/** The bucket: fills regions of one value with the current colour, as one edit. */
import { cellsWithMarks32, extensionEdit, hasNoStitchMarks, selectionContains, setCellRuns, SquareRuns, walkRegion } from '../../core';
import type { ToolHost, ToolUnit } from './tool-host';
import { backgroundKeyOf, PLAIN_FILL_KEY } from '../paint-colors';
import type { PointerSession, SquareHit } from '../canvas/session';
import { mirrorImages } from '../canvas/stroke-collector';

/** Marked squares read as this plus the colour kept under the mark. */
export const MARKED_BASE = 65536;

/**
 * The squares a fill at (col, row) takes, as runs of the chart core's region
 * walk; empty when no seed may be filled.
 */
export function fillRegion(ctl: ToolHost, col: number, row: number, everywhere: boolean): SquareRuns {
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  const state = ctl.store.get();
  const current = state.currentKey;
  const background = backgroundKeyOf(pattern);
  const values: ArrayLike<number> = hasNoStitchMarks(pattern) ? cellsWithMarks32(pattern) : pattern.cells;
  const selection = ctl.doc.selection;
  const into = new SquareRuns(cols, rows);
  const options = { everywhere, diagonals: ctl.advanced && state.fillDiagonals, limit: selection };
  for (const [c, r] of mirrorImages(col, row, cols, rows, state.mirror)) {
    if (c < 0 || r < 0 || c >= cols || r >= rows) continue;
    if (selection && !selectionContains(selection, c, r)) continue;
    const v = values[r * cols + c]!;
    const fillable = (v !== current && v !== MARKED_BASE + current) || (current === background && v === current);
    if (fillable) walkRegion(values, c, r, options, into);
  }
  return into;
}

/** The squares a fill at (col, row) takes, ascending; empty when no seed may be filled. */
export function fillSquares(ctl: ToolHost, col: number, row: number, everywhere: boolean): Uint32Array {
  return fillRegion(ctl, col, row, everywhere).indices();
}

/** Fills at a square; answers whether the chart changed. */
export function fillAt(ctl: ToolHost, col: number, row: number, everywhere: boolean): boolean {
  const key = ctl.store.get().currentKey;
  if (!key) return false;
  if (ctl.blockedEdit()) return false;
  const region = fillRegion(ctl, col, row, everywhere);
  if (region.size === 0) return false;
  const label = ctl.t('editor.history.filled', { cells: ctl.cellsText(region.size), color: ctl.colorName(key) });
  const background = backgroundKeyOf(ctl.doc.pattern);
  const runs = region.sorted();
  return ctl.applyInStep(label, 'floodFill', () => {
    if (!ctl.routeForPainting()) return;
    if (ctl.doc.execute(setCellRuns(runs, key, 'floodFill', label))) return;
    if (key !== background) return;
    // Filling a chart of only background with the background: remember that plain was meant.
    if (ctl.doc.execute(extensionEdit('setPlainFillIntent', label, () => ({ [PLAIN_FILL_KEY]: true })))) {
      ctl.doc.retitleTransaction(label, 'setPlainFillIntent');
    }
  });
}

/** A fill happens on release at the press square; a drag off that square cancels it. */
export function startFill(ctl: ToolHost, press: SquareHit, options: { shift: boolean }): PointerSession | null {
  if (!ctl.store.get().currentKey) return null;
  let offSquare = false;
  let done = false;
  return {
    sample(col, row, _fx, _fy, _inside, predicted) {
      if (!predicted && (col !== press.col || row !== press.row)) offSquare = true;
    },
    flush() {},
    end() {
      if (done) return;
      done = true;
      if (offSquare) return;
      fillAt(ctl, press.col, press.row, options.shift || ctl.store.get().fillEverywhere);
    },
    cancel() {
      done = true;
    },
  };
}

export const fillTool: ToolUnit = {
  ids: ['fill'],
  install: (host) => ({
    start: (_tool, contact, hit) => startFill(host, hit, { shift: contact.shift }),
    at: (_tool, col, row, how) => fillAt(host, col, row, how.everywhere),
  }),
};
