/** Plugs the selection, piece, shape, stitch and no-stitch tools into an editor controller's hooks. */
import { allowsNoStitchMarks, snapToLattice } from '../../core';
import type { EditorController } from '../canvas/controller';
import { floatOf } from './floats';
import { startNoStitch } from './no-stitch';
import { cancelOutline, closeOutlineForTool, draftOf, showPreview } from './outline';
import { undoFloatStep } from './pieces';
import { nudge, startSelect } from './selection';
import { shapeAtCursor, startShape } from './shapes';
import { backstitchAtCursor, endBackstitchChain, fractionalAtCursor, startBackstitch, startFractional } from './stitches';

export function installEditorTools(ctl: EditorController): void {
  const { hooks } = ctl;
  hooks.sessions.select = (contact, hit) => startSelect(ctl, contact, hit);
  hooks.sessions.shapes = (contact, hit) => startShape(ctl, contact, hit);
  hooks.sessions.fractional = (contact, hit) => startFractional(ctl, contact, hit);
  hooks.sessions.backstitch = (contact, hit) => startBackstitch(ctl, contact, hit);
  hooks.sessions.noStitch = (contact, hit) => startNoStitch(ctl, contact, hit);

  const shapeStart = { start: null as { col: number; row: number } | null };
  hooks.enter.shapes = (col, row) => {
    if (!ctl.blockedEdit()) shapeAtCursor(ctl, shapeStart, col, row);
  };
  hooks.enter.fractional = (col, row) => void fractionalAtCursor(ctl, col, row);
  hooks.enter.backstitch = (col, row) => {
    if (!ctl.blockedEdit()) backstitchAtCursor(ctl, col, row);
  };

  hooks.undo.push(() => undoFloatStep(ctl));
  hooks.escape.push(() => {
    if (ctl.store.get().backstitchAnchor === null) return false;
    endBackstitchChain(ctl);
    return true;
  });
  hooks.arrow.push((dx, dy, shift, extending) => {
    if (floatOf(ctl)) return nudge(ctl, dx, dy);
    if (shift && (extending || !ctl.doc.selection)) return false;
    return nudge(ctl, dx, dy);
  });

  // With the backstitch tool, hovering shows the point a press would start from.
  hooks.hover.push((hit) => {
    const s = ctl.store.get();
    if (s.tool !== 'backstitch' || !hit) {
      ctl.renderer?.setLatticeSnap?.(null);
      return;
    }
    const { cols, rows } = ctl.doc.pattern.grid;
    ctl.renderer?.setLatticeSnap?.((s.backstitchChain && s.backstitchAnchor) || snapToLattice(hit.col + hit.fx, hit.row + hit.fy, cols, rows));
  });

  // A change of tool ends a backstitch chain and forgets a half-made keyboard shape;
  // a craft without marks takes the no-stitch tool away.
  ctl.store.subscribe((next, prev) => {
    if (next.tool === prev.tool) return;
    shapeStart.start = null;
    closeOutlineForTool(ctl);
    if (prev.tool === 'backstitch') {
      ctl.renderer?.setLatticeSnap?.(null);
      if (next.backstitchAnchor) ctl.store.set({ backstitchAnchor: null });
    }
  });
  hooks.notices.push((notices) => {
    if (draftOf(ctl)) {
      if (notices.some((n) => n.kind === 'grid')) cancelOutline(ctl);
      else if (notices.some((n) => n.kind === 'cells') && !ctl.doc.inTransaction) showPreview(ctl);
    }
    if (!notices.some((n) => n.kind === 'settings' || n.kind === 'grid')) return;
    if (ctl.store.get().tool === 'noStitch' && !allowsNoStitchMarks(ctl.doc.pattern.craft)) ctl.setTool('draw', { keepPanel: true });
  });
}
