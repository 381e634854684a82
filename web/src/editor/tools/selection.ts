/**
 * The select tool: box, lasso and same-colour selections combined with the
 * selection there was by mode, the click rules, dragging a selection or a
 * floating piece, and the commands on the selection.
 */
import {
  extensionEdit, flipH, flipV, invertSelection, lassoSelection, layerStackOf, magicWand, paletteEntry, rotate90,
  selectAll, selectionContains, selectionFromIndices, selectionIndices, selectRect, setCells,
} from '../../core';
import type { ToolHost, ToolUnit } from './tool-host';
import { backgroundKeyOf, PLAIN_FILL_KEY } from '../paint-colors';
import type { Contact, PointerSession, SquareHit } from '../canvas/session';
import { EditorFloat, floatOf, MoveFloat, pieceOf, placeKeepingSelection, type PieceTransform } from './floats';
import { reopenLayerAsPiece } from './pieces';
import { combineSelection, type SelectMode } from './select-mode';
import { installThing, thingClick } from './thing-select';

export { combineSelection, type SelectMode } from './select-mode';

const clamp = (v: number, max: number) => Math.min(max - 1, Math.max(0, v));

/** A drag that moves a float by whole squares; the step is recorded when it first moves. */
function dragFloat(float: EditorFloat, press: SquareHit): PointerSession {
  const from = { dx: float.dx, dy: float.dy };
  let target = { ...from };
  let recorded = false;
  return {
    sample(col, row, _fx, _fy, _inside, predicted) {
      if (!predicted) target = { dx: from.dx + col - press.col, dy: from.dy + row - press.row };
    },
    flush() {
      if (target.dx === float.dx && target.dy === float.dy) return;
      if (!recorded) {
        float.recordStep();
        recorded = true;
      }
      float.moveTo(target.dx, target.dy);
    },
    end() {},
    cancel() {
      if (recorded) float.undoStep();
    },
  };
}

/** A press inside the selection: the selection lifts once the pointer leaves the pressed square. */
function liftOnDrag(ctl: ToolHost, press: SquareHit): PointerSession {
  let inner: PointerSession | null = null;
  let refused = false;
  return {
    sample(col, row, fx, fy, inside, predicted) {
      if (predicted || refused) return;
      if (!inner && (col !== press.col || row !== press.row)) {
        const float = MoveFloat.lift(ctl);
        if (!float) {
          refused = true;
          return;
        }
        inner = dragFloat(float, press);
      }
      inner?.sample(col, row, fx, fy, inside, predicted);
    },
    flush() {
      inner?.flush();
    },
    end() {
      inner?.end();
    },
    cancel() {
      inner?.cancel();
    },
  };
}

/** The unlocked, visible stitch layer made by pasting that shows at a square, if any. */
function pastedLayerAt(ctl: ToolHost, col: number, row: number): string | null {
  const stack = layerStackOf(ctl.doc.pattern);
  if (!stack) return null;
  const at = stack.sourceIndexAt(row * stack.cols + col);
  const layer = at >= 0 ? stack.layers[at] : undefined;
  return layer && layer.kind === 'stitch' && layer.pasted && !layer.locked && layer.visible ? layer.id : null;
}

/** A click with the select tool at a square. */
function selectClick(ctl: ToolHost, square: { col: number; row: number }, mode: SelectMode, placedPiece: boolean): void {
  const { cols, rows } = ctl.doc.pattern.grid;
  const sel = ctl.doc.selection;
  const one = selectRect(square.col, square.row, square.col, square.row, cols, rows);
  if (mode === 'new') {
    if (sel && selectionContains(sel, square.col, square.row)) return;
    const pasted = placedPiece ? null : pastedLayerAt(ctl, square.col, square.row);
    if (pasted && ctl.canEdit()) {
      reopenLayerAsPiece(ctl, pasted);
      return;
    }
    ctl.doc.setSelection(null);
    return;
  }
  ctl.doc.setSelection(combineSelection(sel, one, mode));
}

export function startSelect(ctl: ToolHost, contact: Contact, hit: SquareHit): PointerSession | null {
  const s = ctl.store.get();
  const mode: SelectMode = contact.shift ? 'add' : contact.alt ? 'remove' : s.selectMode;
  const float = floatOf(ctl);
  if (float && float.contains(hit.col, hit.row)) return ctl.canEdit() ? dragFloat(float, hit) : null;
  const sel = ctl.doc.selection;
  if (mode === 'new' && sel && selectionContains(sel, hit.col, hit.row) && !float && ctl.canEdit()) return liftOnDrag(ctl, hit);
  const placedPiece = pieceOf(ctl) !== null;
  ctl.placeFloat();
  const base = ctl.doc.selection;
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  let shape = s.selectShape;
  // Simple mode offers only the box and, where smart selection is offered, "A thing".
  if (!ctl.advanced && shape !== 'box' && shape !== 'thing') shape = 'box';
  if (shape === 'thing') {
    const square = { col: hit.col, row: hit.row };
    return { sample() {}, flush() {}, end: () => void thingClick(ctl, square, mode), cancel() {} };
  }
  if (shape === 'wandTouching' || shape === 'wandEverywhere') {
    const wand = magicWand(pattern.cells, cols, rows, hit.col, hit.row, { contiguous: shape === 'wandTouching' });
    ctl.doc.setSelection(combineSelection(base, wand, mode));
    return null;
  }
  const press = { col: hit.col, row: hit.row };
  const click = () => selectClick(ctl, press, mode, placedPiece);
  if (shape === 'lasso') {
    const points = [{ x: hit.col + hit.fx, y: hit.row + hit.fy }];
    let dirty = false;
    return {
      sample(col, row, fx, fy, _inside, predicted) {
        if (predicted) return;
        points.push({ x: col + fx, y: row + fy });
        dirty = true;
      },
      flush() {
        if (!dirty || points.length < 3) return;
        dirty = false;
        ctl.doc.setSelection(combineSelection(base, lassoSelection(points, cols, rows), mode));
      },
      end() {
        if (points.length < 3) click();
      },
      cancel() {
        ctl.doc.setSelection(base);
      },
    };
  }
  let current = press;
  let moved = false;
  let dirty = false;
  return {
    sample(col, row, _fx, _fy, _inside, predicted) {
      if (predicted) return;
      const next = { col: clamp(col, cols), row: clamp(row, rows) };
      if (next.col === current.col && next.row === current.row) return;
      current = next;
      moved = moved || next.col !== press.col || next.row !== press.row;
      dirty = true;
    },
    flush() {
      if (!dirty) return;
      dirty = false;
      ctl.doc.setSelection(combineSelection(base, selectRect(press.col, press.row, current.col, current.row, cols, rows), mode));
    },
    end() {
      if (!moved) click();
    },
    cancel() {
      ctl.doc.setSelection(base);
    },
  };
}

// ---------------------------------------------------------------------------
// Commands on the selection

export function selectAllCells(ctl: ToolHost): void {
  ctl.placeFloat();
  const { cols, rows } = ctl.doc.pattern.grid;
  ctl.doc.setSelection(selectAll(cols, rows));
}

export function deselect(ctl: ToolHost): void {
  ctl.placeFloat();
  ctl.doc.setSelection(null);
}

export function invertTheSelection(ctl: ToolHost): void {
  ctl.placeFloat();
  const { cols, rows } = ctl.doc.pattern.grid;
  ctl.doc.setSelection(invertSelection(ctl.doc.selection, cols, rows));
}

export function selectAllOfColor(ctl: ToolHost, key: number): void {
  if (!Number.isInteger(key) || !paletteEntry(ctl.doc.pattern, key)) return;
  ctl.placeFloat();
  const { cells, grid } = ctl.doc.pattern;
  const picked: number[] = [];
  for (let i = 0; i < cells.length; i++) if (cells[i] === key) picked.push(i);
  ctl.doc.setSelection(picked.length ? selectionFromIndices(picked, grid.cols) : null);
  ctl.setTool('select', { keepPanel: true });
}

export function selectLine(ctl: ToolHost, kind: 'row' | 'col', index: number): void {
  const { cols, rows } = ctl.doc.pattern.grid;
  const limit = kind === 'row' ? rows : cols;
  if (!Number.isInteger(index) || index < 0 || index >= limit) return;
  ctl.placeFloat();
  ctl.doc.setSelection(kind === 'row' ? selectRect(0, index, cols - 1, index, cols, rows) : selectRect(index, 0, index, rows - 1, cols, rows));
  ctl.setTool('select', { keepPanel: true });
}

/** Fills the selected squares with a colour; when nothing changes because all is background, plain was meant. */
export function fillSelection(ctl: ToolHost, key = ctl.store.get().currentKey): boolean {
  const sel = ctl.doc.selection;
  if (!sel) {
    ctl.toast(ctl.t('editor.selectFirst'));
    return false;
  }
  if (!key || !paletteEntry(ctl.doc.pattern, key)) return false;
  const { cols, rows } = ctl.doc.pattern.grid;
  const squares = selectionIndices(sel, cols, rows);
  const label = ctl.t('tools.history.filledSelection', { color: ctl.colorName(key) });
  return ctl.run(label, 'setCells', () => {
    if (!ctl.routeForPainting()) return;
    if (ctl.doc.execute(Object.freeze({ ...setCells(squares, key), label }))) return;
    if (key !== backgroundKeyOf(ctl.doc.pattern)) return;
    if (ctl.doc.execute(extensionEdit('setPlainFillIntent', label, () => ({ [PLAIN_FILL_KEY]: true })))) {
      ctl.doc.retitleTransaction(label, 'setPlainFillIntent');
    }
  });
}

export function fillSelectionWithNewColor(ctl: ToolHost): void {
  const sel = ctl.doc.selection;
  if (!sel) {
    ctl.toast(ctl.t('editor.selectFirst'));
    return;
  }
  if (ctl.blockedEdit()) return;
  const { cols, rows } = ctl.doc.pattern.grid;
  ctl.fillWithAddedColor(selectionIndices(sel, cols, rows));
}

const ACTION_KEYS: Record<PieceTransform, string> = {
  flipH: 'tools.action.flipH', flipV: 'tools.action.flipV', rotateLeft: 'tools.action.rotateLeft', rotateRight: 'tools.action.rotateRight',
};

/** Flips or turns the floating piece, else the selection, else the whole chart. */
export function transform(ctl: ToolHost, action: PieceTransform): boolean {
  const piece = pieceOf(ctl);
  if (piece) {
    if (ctl.blockedEdit()) return false;
    piece.transform(action);
    ctl.announce(ctl.t('tools.announce.pieceAction', { action: ctl.t(ACTION_KEYS[action]), name: piece.name }));
    return true;
  }
  if (ctl.blockedEdit()) return false;
  const sel = placeKeepingSelection(ctl);
  const flip = action === 'flipH' || action === 'flipV';
  const label = ctl.t(flip ? (sel ? 'tools.history.flippedSelection' : 'tools.history.flippedChart') : sel ? 'tools.history.rotatedSelection' : 'tools.history.rotatedChart');
  const edit = action === 'flipH' ? flipH(sel) : action === 'flipV' ? flipV(sel) : rotate90(action === 'rotateRight' ? 'cw' : 'ccw', sel);
  if (sel && !ctl.routeForPainting()) return false;
  return ctl.perform(edit, label);
}

/** Arrow keys: a float moves; with the select tool a selection is lifted and moved. Answers whether it acted. */
export function nudge(ctl: ToolHost, dx: number, dy: number): boolean {
  const float = floatOf(ctl);
  if (float) {
    if (ctl.blockedEdit()) return true;
    float.nudge(dx, dy);
    return true;
  }
  if (ctl.store.get().tool !== 'select' || !ctl.doc.selection || !ctl.canEdit()) return false;
  const lifted = MoveFloat.lift(ctl);
  if (lifted) lifted.nudge(dx, dy);
  return true;
}

export const selectTool: ToolUnit = {
  ids: ['select'],
  install: (host) => {
    installThing(host);
    host.hooks.arrow.push((dx, dy, shift, extending) => {
      if (floatOf(host)) return nudge(host, dx, dy);
      if (shift && (extending || !host.doc.selection)) return false;
      return nudge(host, dx, dy);
    });
    return {
      start: (_tool, contact, hit) => startSelect(host, contact, hit),
      // Enter at the keyboard cursor picks the thing there, as a click does.
      at: (_tool, col, row) => {
        if (host.store.get().selectShape !== 'thing') return false;
        host.placeFloat();
        void thingClick(host, { col, row }, host.store.get().selectMode);
        return true;
      },
    };
  },
};
