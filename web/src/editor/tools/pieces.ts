/**
 * The clipboard and the pieces made from it: copy, cut, clear, paste an area
 * (as a piece on a new layer, or on the current layer at the layer limit),
 * reopening a pasted layer as a piece, and removing a piece with a way back.
 */
import {
  copyBlock, deleteLayer, layerAsBlock, layerLimit, layerStackOf, selectionIndices, setCells, signedAngle, snapAngle, validateBlock,
  type ChartBlock,
} from '../../core';
import type { ToolHost, ToolUnit } from './tool-host';
import { clearColorOf } from '../paint-colors';
import { bringBackRemoved, clearFractionalAt, floatOf, PieceFloat, pieceOf, placeKeepingSelection, PLACED_OFF_CHART, type PieceMemory } from './floats';

export { bringBackRemoved };

function note(ctl: ToolHost, block: ChartBlock): void {
  const text = ctl.t('tools.clipboard.note', { cols: block.cols, rows: block.rows, cellsPlural: ctl.t(`noun.cellsPlural.${ctl.doc.pattern.craft}`) });
  void ctl.writeSystemText(text).then((ok) => {
    if (ok && ctl.clipboard.get() === block) ctl.clipboard.noted = true;
  });
}

/** Copies the floating piece's shaped block, else the selection's squares. */
export function copy(ctl: ToolHost): boolean {
  const piece = pieceOf(ctl);
  const sel = ctl.doc.selection;
  const block = piece ? piece.shaped : sel ? copyBlock(ctl.doc.pattern, sel) : null;
  if (!block) {
    ctl.toast(ctl.t('editor.selectFirst'));
    return false;
  }
  ctl.clipboard.set(block);
  note(ctl, block);
  return true;
}

export function cut(ctl: ToolHost): boolean {
  if (ctl.blockedEdit()) return false;
  const piece = pieceOf(ctl);
  if (piece) {
    copy(ctl);
    const reopened = piece.reopenedLayer;
    const origin = piece.options.reopened?.clear ?? [];
    piece.cancel();
    if (reopened && origin.length) clearSquares(ctl, origin, 'tools.history.cut', reopened);
    return true;
  }
  const sel = ctl.doc.selection;
  if (!sel || !copy(ctl)) return false;
  const current = placeKeepingSelection(ctl);
  if (!current) return true;
  const { cols, rows } = ctl.doc.pattern.grid;
  return clearSquares(ctl, selectionIndices(current, cols, rows), 'tools.history.cut');
}

function clearSquares(ctl: ToolHost, squares: number[], labelKey: string, layerId?: string): boolean {
  const label = ctl.t(labelKey, { cells: ctl.cellsText(squares.length) });
  return ctl.run(label, 'setCells', () => {
    if (layerId) ctl.doc.setActiveLayer(layerId);
    if (!ctl.routeForPainting()) return;
    ctl.doc.execute(Object.freeze({ ...setCells(squares, clearColorOf(ctl.doc.pattern, ctl.doc.activeLayerId)), label }));
  });
}

/** Delete: a floating piece is removed; otherwise the selected squares are cleared in one step. */
export function clearSelectionContents(ctl: ToolHost): boolean {
  if (ctl.blockedEdit()) return false;
  const float = floatOf(ctl);
  if (float instanceof PieceFloat) return removePiece(ctl, float);
  const sel = placeKeepingSelection(ctl);
  if (!sel) return false;
  const { cols, rows } = ctl.doc.pattern.grid;
  const squares = selectionIndices(sel, cols, rows);
  const label = ctl.t('tools.history.cleared', { cells: ctl.cellsText(squares.length) });
  const changed = ctl.run(label, 'setCells', () => {
    if (!ctl.routeForPainting()) return;
    ctl.doc.execute(Object.freeze({ ...setCells(squares, clearColorOf(ctl.doc.pattern, ctl.doc.activeLayerId)), label }));
    clearFractionalAt(ctl, squares);
  });
  ctl.doc.setSelection(null);
  return changed;
}

function removePiece(ctl: ToolHost, piece: PieceFloat): boolean {
  if (piece.reopenedLayer) {
    const id = piece.reopenedLayer;
    piece.cancel();
    return ctl.perform(deleteLayer(id), ctl.t('tools.history.removedLayer', { name: piece.name }));
  }
  const memory = piece.remember();
  piece.cancel();
  memory.revision = ctl.doc.revision;
  ctl.removedPiece = memory;
  const message = piece.plain ? ctl.t('tools.toast.removedPaste') : ctl.t('tools.toast.removedPiece', { name: piece.name });
  ctl.toast(message, { label: ctl.t('editor.action.undo'), run: () => void bringBackRemoved(ctl) });
  return true;
}


/** The lowest n for which no layer is called "Pasted n". */
function pastedName(ctl: ToolHost): string {
  const names = new Set((layerStackOf(ctl.doc.pattern)?.layers ?? []).map((l) => l.name));
  let n = 1;
  while (names.has(ctl.t('tools.piece.pastedName', { n }))) n++;
  return ctl.t('tools.piece.pastedName', { n });
}

function layerCount(ctl: ToolHost): number {
  return layerStackOf(ctl.doc.pattern)?.layers.length ?? 1;
}

/** Pastes the clipboard's block as a floating piece at a square, the hovered square, or the view's centre. */
export function pasteArea(ctl: ToolHost, at?: { col: number; row: number }): boolean {
  const block = ctl.clipboard.get() as ChartBlock | null;
  if (!block) {
    ctl.toast(ctl.t('tools.toast.nothingToPaste'));
    return false;
  }
  if (ctl.blockedEdit()) return false;
  try {
    validateBlock(block);
  } catch {
    ctl.toast(ctl.t('tools.toast.nothingToPaste'));
    return false;
  }
  const previous = pieceOf(ctl);
  let place: { col: number; row: number };
  if (at && Number.isInteger(at.col) && Number.isInteger(at.row)) place = { col: at.col, row: at.row };
  else if (previous) place = { col: previous.position.col + 2, row: previous.position.row + 2 };
  else place = pasteSpot(ctl, block);
  ctl.placeFloat();
  const max = layerLimit((ctl.props.layers as { maxLayers?: unknown } | undefined)?.maxLayers);
  if (layerCount(ctl) >= max) {
    ctl.toast(ctl.t('tools.toast.layerLimit', { max }));
    return PieceFloat.start(ctl, { block, name: ctl.t('tools.piece.plainName'), at: place, label: ctl.t('tools.history.pasted'), plain: true }) !== null;
  }
  const name = pastedName(ctl);
  return PieceFloat.start(ctl, { block, name, at: place, label: ctl.t('tools.history.pastedOnLayer', { name }) }) !== null;
}

/** Reopens a stitch layer (not the bottom one) as a piece that can be moved, turned or flipped again. */
export function reopenLayerAsPiece(ctl: ToolHost, layerId: string): boolean {
  if (ctl.blockedEdit()) return false;
  const stack = layerStackOf(ctl.doc.pattern);
  const layer = stack?.get(layerId);
  if (!stack || !layer) return false;
  if (layer.kind !== 'stitch') {
    ctl.toast(ctl.t('tools.reopen.notStitches'));
    return false;
  }
  if (stack.layers.find((l) => l.kind === 'stitch') === layer) {
    ctl.toast(ctl.t('tools.reopen.bottom'));
    return false;
  }
  if (layer.locked || !layer.visible) {
    ctl.showPaintHint({ reason: layer.locked ? 'locked' : 'hidden', layerId: layer.id, layerName: layer.name });
    return false;
  }
  const lifted = layerAsBlock(ctl.doc.pattern, layerId);
  if (!lifted) {
    ctl.toast(ctl.t('tools.reopen.empty'));
    return false;
  }
  return PieceFloat.start(ctl, {
    block: lifted.block, name: layer.name, at: { col: lifted.col, row: lifted.row },
    label: ctl.t('tools.history.reopened', { name: layer.name }), reopened: { layerId, clear: lifted.indices },
  }) !== null;
}

export function reopenActiveLayer(ctl: ToolHost): boolean {
  const id = ctl.doc.activeLayerId;
  return id ? reopenLayerAsPiece(ctl, id) : false;
}

/** Why the active layer cannot be reopened as a piece (a string key), or null when it can. */
export function reopenRefusalKey(ctl: ToolHost): string | null {
  const stack = layerStackOf(ctl.doc.pattern);
  const id = ctl.doc.activeLayerId;
  const layer = stack && id ? stack.get(id) : undefined;
  if (!stack || !layer) return 'tools.reopen.bottom';
  if (layer.kind !== 'stitch') return 'tools.reopen.notStitches';
  if (stack.layers.find((l) => l.kind === 'stitch') === layer) return 'tools.reopen.bottom';
  if (!layer.cells.some((v) => v !== 0)) return 'tools.reopen.empty';
  return null;
}

/** Undo while a float is out: its last step, else it is cancelled; a removed piece comes back. */
export function undoFloatStep(ctl: ToolHost): boolean {
  const float = floatOf(ctl);
  if (float) {
    if (!float.undoStep()) ctl.cancelFloat();
    return true;
  }
  const placed = ctl.toolMemory.get(PLACED_OFF_CHART) as PieceMemory | undefined;
  if (placed) {
    ctl.toolMemory.delete(PLACED_OFF_CHART);
    if (placed.revision === ctl.doc.revision && ctl.doc.undo()) {
      PieceFloat.start(ctl, placed.options, placed.state);
      return true;
    }
  }
  return bringBackRemoved(ctl);
}

// ---------------------------------------------------------------------------
// Turning and placing a piece from the piece bar and the turn handle

/** Starts a piece from a block made elsewhere (a pasted picture, clip art), at a square or where a paste would go. */
export function startFloatingPiece(ctl: ToolHost, block: ChartBlock, name: string, at?: { col: number; row: number }, label?: string): boolean {
  validateBlock(block);
  // The piece needs a layer of its own: at the limit nothing changes.
  const max = layerLimit((ctl.props.layers as { maxLayers?: unknown } | undefined)?.maxLayers);
  if (layerCount(ctl) >= max) {
    ctl.toast(ctl.t('tools.toast.layerLimit', { max }));
    return false;
  }
  const place = at && Number.isInteger(at.col) && Number.isInteger(at.row) ? at : pasteSpot(ctl, block);
  return PieceFloat.start(ctl, { block, name, at: place, label: label ?? ctl.t('tools.history.pastedOnLayer', { name }) }) !== null;
}

function pasteSpot(ctl: ToolHost, block: ChartBlock): { col: number; row: number } {
  if (ctl.hovered) return { ...ctl.hovered };
  const c = ctl.viewCentre();
  return { col: c.col - Math.floor(block.cols / 2), row: c.row - Math.floor(block.rows / 2) };
}

/** The angle a turn started from, while the turn handle is held. */
const TURN_START = 'pieces.turnStart';

export function beginTurn(ctl: ToolHost): void {
  const piece = pieceOf(ctl);
  if (!piece || ctl.blockedEdit()) return;
  piece.recordStep();
  ctl.toolMemory.set(TURN_START, piece.angle);
}

/** Turns to an angle while the handle is held; Shift snaps to 15° steps. */
export function turnTo(ctl: ToolHost, degrees: number, options: { snap?: boolean } = {}): void {
  const piece = pieceOf(ctl);
  if (!piece || !ctl.toolMemory.has(TURN_START) || !Number.isFinite(degrees)) return;
  piece.setAngle(options.snap ? snapAngle(degrees) : degrees, { record: false });
}

export function endTurn(ctl: ToolHost): void {
  const piece = pieceOf(ctl);
  ctl.toolMemory.delete(TURN_START);
  if (piece) ctl.announce(ctl.t('tools.announce.turned', { name: piece.name, deg: signedAngle(piece.angle) }));
}

export function cancelTurn(ctl: ToolHost): void {
  const piece = pieceOf(ctl);
  const start = ctl.toolMemory.get(TURN_START);
  ctl.toolMemory.delete(TURN_START);
  if (piece && typeof start === 'number') piece.undoStep();
}

/** Arrow keys on the turn handle: a step of degrees, recorded. */
export function nudgeTurn(ctl: ToolHost, degrees: number): void {
  const piece = pieceOf(ctl);
  if (!piece || !Number.isFinite(degrees) || ctl.blockedEdit()) return;
  piece.setAngle(piece.angle + degrees);
  ctl.announce(ctl.t('tools.announce.turned', { name: piece.name, deg: signedAngle(piece.angle) }));
}

export function setPieceAngle(ctl: ToolHost, degrees: number): void {
  const piece = pieceOf(ctl);
  if (piece && Number.isFinite(degrees) && !ctl.blockedEdit()) piece.setAngle(degrees);
}

/** Moves the piece so that its top-left square is at a square. */
export function movePieceTo(ctl: ToolHost, square: { col: number; row: number }): void {
  const piece = pieceOf(ctl);
  if (!piece || !Number.isInteger(square?.col) || !Number.isInteger(square?.row) || ctl.blockedEdit()) return;
  piece.recordStep();
  piece.moveTo(square.col - piece.at.col, square.row - piece.at.row);
}

/** Undo first takes back a floating piece's last step (or brings back a removed piece). */
export const piecesTool: ToolUnit = {
  ids: [],
  install: (host) => {
    host.hooks.undo.push(() => undoFloatStep(host));
    return {};
  },
};
