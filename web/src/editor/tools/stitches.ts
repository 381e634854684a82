/** Fractional stitches and backstitch lines of cross stitch, by pointer and at the keyboard cursor. */
import {
  addBackstitch, backstitchOf, clearFractional, hitBackstitch, relabelEdit, removeBackstitch, setFractional, snapToLattice,
  type BackstitchLine, type FractionalKind,
} from '../../core';
import type { ToolHost, ToolUnit } from './tool-host';
import type { Contact, PointerSession, SquareHit } from '../canvas/session';

/** Top-left 0, top-right 1, bottom-right 2, bottom-left 3. */
export function quadrantOf(fx: number, fy: number): number {
  const right = fx >= 0.5, bottom = fy >= 0.5;
  return bottom ? (right ? 2 : 3) : right ? 1 : 0;
}

const erasing = (contact: Contact) => contact.alt || (contact.type === 'pen' && contact.eraser);

export function startFractional(ctl: ToolHost, contact: Contact, press: SquareHit): PointerSession | null {
  const remove = erasing(contact);
  const s = ctl.store.get();
  const key = remove ? 0 : s.currentKey;
  if (!remove && !key) return null;
  const kind = s.fractionalKind;
  const merge = s.fractionalMerge && !remove;
  const { cols, rows } = ctl.doc.pattern.grid;
  ctl.doc.beginTransaction(ctl.t(remove ? 'tools.history.removedFractional' : 'tools.history.addedFractional'), 'setFractional');
  let last = '';
  let closed = false;
  const pending: { index: number; quadrant: number }[] = [];
  const take = (col: number, row: number, fx: number, fy: number) => {
    if (col < 0 || row < 0 || col >= cols || row >= rows) return;
    const quadrant = quadrantOf(fx, fy);
    const id = `${col},${row},${quadrant}`;
    if (id === last) return;
    last = id;
    pending.push({ index: row * cols + col, quadrant });
  };
  take(press.col, press.row, press.fx, press.fy);
  return {
    sample(col, row, fx, fy, _inside, predicted) {
      if (!predicted && !closed) take(col, row, fx, fy);
    },
    flush() {
      for (const p of pending.splice(0)) ctl.doc.execute(setFractional(p.index, kind, p.quadrant, key, { merge }));
    },
    end() {
      if (closed) return;
      closed = true;
      this.flush();
      ctl.doc.commit();
    },
    cancel() {
      if (closed) return;
      closed = true;
      ctl.doc.cancel();
    },
  };
}

/** Enter at the cursor: a stitch of the chosen kind in the top-left quadrant. */
export function fractionalAtCursor(ctl: ToolHost, col: number, row: number): boolean {
  const s = ctl.store.get();
  if (!s.currentKey) return false;
  const { cols } = ctl.doc.pattern.grid;
  const label = ctl.t('tools.history.addedOneFractional', { kind: ctl.t(`tools.fractional.${s.fractionalKind}`).toLowerCase(), color: ctl.colorName(s.currentKey) });
  return ctl.perform(setFractional(row * cols + col, s.fractionalKind as FractionalKind, 0, s.currentKey, { merge: s.fractionalMerge }), label);
}

export function clearFractionalCells(ctl: ToolHost, indices: number[]): boolean {
  return ctl.perform(clearFractional(indices), ctl.t('tools.history.removedFractional'));
}

// ---------------------------------------------------------------------------
// Backstitch

export function addBackstitchLines(ctl: ToolHost, lines: BackstitchLine[], label?: string): boolean {
  const key = lines[0]?.key ?? 0;
  return ctl.perform(addBackstitch(lines), label ?? ctl.t('tools.history.backstitched', { color: ctl.colorName(key) }));
}

/** Removes the line nearest the point within 0.35 squares as a step of its own; nothing there, no step. */
export function eraseBackstitchAt(ctl: ToolHost, col: number, row: number, fx: number, fy: number): boolean {
  const lines = backstitchOf(ctl.doc.pattern).lines();
  const hit = hitBackstitch(lines, col + fx, row + fy);
  if (hit < 0) return false;
  return ctl.doc.execute(relabelEdit(removeBackstitch([hit]), ctl.t('tools.history.removedBackstitch')));
}

export function endBackstitchChain(ctl: ToolHost): void {
  ctl.store.set({ backstitchAnchor: null });
  ctl.renderer?.setStroke(null);
}

export function startBackstitch(ctl: ToolHost, contact: Contact, press: SquareHit): PointerSession | null {
  if (erasing(contact)) {
    let square = `${press.col},${press.row}`;
    eraseBackstitchAt(ctl, press.col, press.row, press.fx, press.fy);
    return {
      sample(col, row, fx, fy, _inside, predicted) {
        if (predicted || `${col},${row}` === square) return;
        square = `${col},${row}`;
        eraseBackstitchAt(ctl, col, row, fx, fy);
      },
      flush() {},
      end() {},
      cancel() {},
    };
  }
  const s = ctl.store.get();
  const key = s.currentKey;
  if (!key) return null;
  const { cols, rows } = ctl.doc.pattern.grid;
  const snap = (col: number, row: number, fx: number, fy: number) => snapToLattice(col + fx, row + fy, cols, rows);
  const start = (s.backstitchChain && s.backstitchAnchor) || snap(press.col, press.row, press.fx, press.fy);
  let current = snap(press.col, press.row, press.fx, press.fy);
  return {
    sample(col, row, fx, fy, _inside, predicted) {
      if (!predicted) current = snap(col, row, fx, fy);
    },
    flush() {
      const same = current.x === start.x && current.y === start.y;
      ctl.renderer?.setBackstitchPreview?.(same ? null : { x0: start.x, y0: start.y, x1: current.x, y1: current.y, key });
    },
    end() {
      ctl.renderer?.setBackstitchPreview?.(null);
      const chain = ctl.store.get().backstitchChain;
      if (current.x === start.x && current.y === start.y) {
        if (chain) ctl.store.set({ backstitchAnchor: start });
        return;
      }
      addBackstitchLines(ctl, [{ x0: start.x, y0: start.y, x1: current.x, y1: current.y, key }]);
      ctl.store.set({ backstitchAnchor: chain ? current : null });
    },
    cancel() {
      ctl.renderer?.setBackstitchPreview?.(null);
    },
  };
}

/** Enter at the cursor: the first sets the anchor at the square's top-left point, each further one draws to it. */
export function backstitchAtCursor(ctl: ToolHost, col: number, row: number): void {
  const point = { x: 2 * col, y: 2 * row };
  const s = ctl.store.get();
  const anchor = s.backstitchAnchor;
  if (!anchor) {
    ctl.store.set({ backstitchAnchor: point });
    return;
  }
  if (!s.currentKey || (anchor.x === point.x && anchor.y === point.y)) return;
  addBackstitchLines(ctl, [{ x0: anchor.x, y0: anchor.y, x1: point.x, y1: point.y, key: s.currentKey }]);
  ctl.store.set({ backstitchAnchor: point });
}

export const fractionalTool: ToolUnit = {
  ids: ['fractional'],
  install: (host) => ({
    start: (_tool, contact, hit) => startFractional(host, contact, hit),
    at: (_tool, col, row) => void fractionalAtCursor(host, col, row),
  }),
};

export const backstitchTool: ToolUnit = {
  ids: ['backstitch'],
  install: (host) => {
    host.hooks.escape.push(() => {
      if (host.store.get().backstitchAnchor === null) return false;
      endBackstitchChain(host);
      return true;
    });
    // Hovering shows the point a press would start from.
    host.hooks.hover.push((hit) => {
      const s = host.store.get();
      if (s.tool !== 'backstitch' || !hit) {
        host.renderer?.setLatticeSnap?.(null);
        return;
      }
      const { cols, rows } = host.doc.pattern.grid;
      host.renderer?.setLatticeSnap?.((s.backstitchChain && s.backstitchAnchor) || snapToLattice(hit.col + hit.fx, hit.row + hit.fy, cols, rows));
    });
    // A change of tool ends a backstitch chain.
    host.store.subscribe((next, prev) => {
      if (next.tool === prev.tool || prev.tool !== 'backstitch') return;
      host.renderer?.setLatticeSnap?.(null);
      if (next.backstitchAnchor) host.store.set({ backstitchAnchor: null });
    });
    return {
      start: (_tool, contact, hit) => startBackstitch(host, contact, hit),
      at: (_tool, col, row) => {
        if (!host.blockedEdit()) backstitchAtCursor(host, col, row);
      },
    };
  },
};
