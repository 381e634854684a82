/** The eyedropper: takes the colour shown at a square for the current colour or a colour action. */
import { paletteEntry, removePaletteEntry, replaceColor, updatePaletteEntry } from '../../core';
import type { ToolHost, ToolUnit } from './tool-host';
import type { PointerSession, SquareHit } from '../canvas/session';
import type { ToolId } from '../ui-store';

const RETURNS_TO_LAST_PAINT: readonly ToolId[] = ['pick', 'erase', 'select'];

export function pickAt(ctl: ToolHost, col: number, row: number, explicit: boolean): void {
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  if (col < 0 || row < 0 || col >= cols || row >= rows) return;
  const key = pattern.cells[row * cols + col]!;
  if (key === 0) {
    ctl.toast(ctl.t('editor.pick.noStitch'));
    return;
  }
  const state = ctl.store.get();
  const target = state.pickTarget;
  const picked = paletteEntry(pattern, key);
  switch (target.kind) {
    case 'add':
      ctl.store.set({ addColorOpen: true, addColorSeed: picked ? { ...picked.rgb } : null });
      break;
    case 'replace':
      if (target.key !== key) ctl.perform(replaceColor(target.key, key), ctl.t('editor.history.replaced', { old: ctl.colorName(target.key), new: ctl.colorName(key) }));
      break;
    case 'merge':
      if (target.key !== key) {
        ctl.run(ctl.t('editor.history.merged', { old: ctl.colorName(target.key), new: ctl.colorName(key) }), 'mergeColor', () => {
          ctl.doc.execute(replaceColor(target.key, key));
          ctl.doc.execute(removePaletteEntry(target.key, true));
        });
      }
      break;
    case 'recolor':
      if (target.key !== key && picked) ctl.perform(updatePaletteEntry(target.key, { rgb: { ...picked.rgb } }), ctl.t('editor.history.recolored', { color: ctl.colorName(target.key) }));
      break;
    default:
      ctl.store.set((s) => ({ currentKey: key, lastKey: s.currentKey !== 0 && s.currentKey !== key ? s.currentKey : s.lastKey }));
  }
  const targeted = target.kind !== 'current';
  if (targeted) ctl.store.set({ pickTarget: { kind: 'current' } });
  const now = ctl.store.get();
  if (now.tool === 'pick' && (explicit || targeted) && (now.pickReturn || targeted)) {
    const back = RETURNS_TO_LAST_PAINT.includes(now.toolBeforePick) ? now.lastPaintTool : now.toolBeforePick;
    ctl.setTool(back, { keepPanel: true });
  }
}

/** Picks the square under the pointer at release. */
export function startPick(ctl: ToolHost, press: SquareHit, explicit: boolean): PointerSession {
  let at: { col: number; row: number; inside: boolean } = { col: press.col, row: press.row, inside: true };
  let done = false;
  return {
    sample(col, row, _fx, _fy, inside, predicted) {
      if (!predicted) at = { col, row, inside };
    },
    flush() {},
    end() {
      if (done) return;
      done = true;
      if (at.inside) pickAt(ctl, at.col, at.row, explicit);
    },
    cancel() {
      done = true;
    },
  };
}

/** The colour picker; a painting tool with Alt held picks too, without leaving its tool. */
export const pickTool: ToolUnit = {
  ids: ['pick'],
  install: (host) => ({
    start: (_tool, _contact, hit) => startPick(host, hit, host.store.get().tool === 'pick'),
    at: (_tool, col, row, how) => pickAt(host, col, row, how.explicit),
  }),
};
