/** The shapes tool: lines, rectangles and ovals between two squares, drawn live and applied as one step. */
import { relabelEdit, setCells, stampCells, type Edit } from '../../core';
import { effectsOn, readEffects, stampWithEffects } from '../../lettering';
import type { ToolHost, ToolUnit } from './tool-host';
import type { Contact, PointerSession, SquareHit } from '../canvas/session';
import { bresenham, mirrorImages } from '../canvas/stroke-collector';
import type { MirrorMode } from '../ui-store';
import { snapLineEnd } from './stroke';

export type ShapeKind = 'line' | 'rectangle' | 'oval';
export const SHAPE_KINDS: readonly ShapeKind[] = ['line', 'rectangle', 'oval'];

export interface ShapeOptions {
  kind: ShapeKind;
  keepEven: boolean;
  fromCenter: boolean;
  filled: boolean;
  cols: number;
  rows: number;
  mirror?: MirrorMode;
}

type Square = { col: number; row: number };

/** The ellipse inscribed in the box from (x0, y0) to (x1, y1), by the integer midpoint method. */
function ovalOutline(x0: number, y0: number, x1: number, y1: number, visit: (c: number, r: number) => void): void {
  let a = Math.abs(x1 - x0);
  const b = Math.abs(y1 - y0);
  let b1 = b & 1;
  let dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a;
  let err = dx + dy + b1 * a * a;
  if (x0 > x1) { x0 = x1; x1 += a; }
  if (y0 > y1) y0 = y1;
  y0 += Math.floor((b + 1) / 2);
  y1 = y0 - b1;
  a = 8 * a * a;
  b1 = 8 * b * b;
  do {
    visit(x1, y0); visit(x0, y0); visit(x0, y1); visit(x1, y1);
    const e2 = 2 * err;
    if (e2 <= dy) { y0++; y1--; err += dy += a; }
    if (e2 >= dx || 2 * err > dy) { x0++; x1--; err += dx += b1; }
  } while (x0 <= x1);
  // Flat ellipses stop early: finish their tips.
  while (y0 - y1 <= b) {
    visit(x0 - 1, y0); visit(x1 + 1, y0++);
    visit(x0 - 1, y1); visit(x1 + 1, y1--);
  }
}

/** The squares of a shape from start to end, inside the chart, with mirror images; sorted chart indices. */
export function shapeCells(start: Square, end: Square, options: ShapeOptions): number[] {
  const { kind, cols, rows } = options;
  let e = { ...end };
  const s = start;
  if (options.keepEven) {
    if (kind === 'line') e = snapLineEnd(s.col, s.row, e.col, e.row);
    else {
      const dx = e.col - s.col, dy = e.row - s.row;
      const side = Math.max(Math.abs(dx), Math.abs(dy));
      e = { col: s.col + (dx < 0 ? -side : side), row: s.row + (dy < 0 ? -side : side) };
    }
  }
  let a = s;
  if (options.fromCenter && kind !== 'line') a = { col: 2 * s.col - e.col, row: 2 * s.row - e.row };
  const raw = new Set<string>();
  const picked: Square[] = [];
  const visit = (c: number, r: number) => {
    const k = `${c},${r}`;
    if (raw.has(k)) return;
    raw.add(k);
    picked.push({ col: c, row: r });
  };
  const c0 = Math.min(a.col, e.col), c1 = Math.max(a.col, e.col), r0 = Math.min(a.row, e.row), r1 = Math.max(a.row, e.row);
  const w = c1 - c0 + 1, h = r1 - r0 + 1;
  if (kind === 'line') bresenham(a.col, a.row, e.col, e.row, visit);
  else if (kind === 'rectangle') {
    const whole = options.filled || w <= 2 || h <= 2;
    for (let r = r0; r <= r1; r++) for (let c = c0; c <= c1; c++) if (whole || r === r0 || r === r1 || c === c0 || c === c1) visit(c, r);
  } else if (w === 1 || h === 1) {
    for (let r = r0; r <= r1; r++) for (let c = c0; c <= c1; c++) visit(c, r);
  } else {
    ovalOutline(c0, r0, c1, r1, visit);
    if (options.filled) {
      const spans = new Map<number, [number, number]>();
      for (const p of picked) {
        const span = spans.get(p.row);
        spans.set(p.row, span ? [Math.min(span[0], p.col), Math.max(span[1], p.col)] : [p.col, p.col]);
      }
      for (const [r, [from, to]] of spans) for (let c = from; c <= to; c++) visit(c, r);
    }
  }
  const out = new Set<number>();
  for (const p of picked) {
    for (const [mc, mr] of mirrorImages(p.col, p.row, cols, rows, options.mirror ?? 'off')) {
      if (mc >= 0 && mr >= 0 && mc < cols && mr < rows) out.add(mr * cols + mc);
    }
  }
  return [...out].sort((x, y) => x - y);
}

const kindOf = (v: string): ShapeKind => ((SHAPE_KINDS as readonly string[]).includes(v) ? (v as ShapeKind) : 'line');

function optionsOf(ctl: ToolHost, shift: boolean): ShapeOptions {
  const s = ctl.store.get();
  const { cols, rows } = ctl.doc.pattern.grid;
  return { kind: kindOf(s.shapeKind), keepEven: s.shapeKeepEven || shift, fromCenter: s.shapeFromCenter, filled: s.shapeFilled, cols, rows, mirror: s.mirror };
}

function shapeLabel(ctl: ToolHost, kind: ShapeKind, key: number): string {
  return ctl.t('tools.history.drewShape', { shape: ctl.t(`tools.shape.${kind}`), color: ctl.colorName(key) });
}

/**
 * The finished shape as one edit: with object effects chosen (and switched on
 * for this build) the shape and its effects are one stamp, else plain squares.
 */
export function shapeEdit(ctl: ToolHost, squares: readonly number[], key: number, label: string): Edit {
  const effects = ctl.props.objectEffectsEnabled ? readEffects(ctl.store.get().shapeEffects) : null;
  if (!effects || !effectsOn(effects)) return relabelEdit(setCells([...squares], key), label);
  const { cols, cellAspect } = ctl.doc.pattern.grid;
  let c0 = Infinity, r0 = Infinity, c1 = -1, r1 = -1;
  for (const i of squares) {
    const c = i % cols, r = Math.floor(i / cols);
    c0 = Math.min(c0, c); c1 = Math.max(c1, c); r0 = Math.min(r0, r); r1 = Math.max(r1, r);
  }
  const block = { cols: c1 - c0 + 1, rows: r1 - r0 + 1, cells: new Uint16Array((c1 - c0 + 1) * (r1 - r0 + 1)) };
  for (const i of squares) block.cells[(Math.floor(i / cols) - r0) * block.cols + (i % cols) - c0] = key;
  const { stamp, dx, dy } = stampWithEffects(block, effects, { cellAspect: cellAspect || 1 });
  // An effect whose colour has left the palette since it was chosen draws the plain shape.
  const known = new Set(ctl.doc.pattern.palette.map((e) => e.key));
  if (Array.from(stamp.cells).some((k) => k !== 0 && !known.has(k))) return relabelEdit(setCells([...squares], key), label);
  return stampCells(stamp, c0 + dx, r0 + dy, label);
}

/** Runs inside the paint transaction the controller opened for the press. */
export function startShape(ctl: ToolHost, contact: Contact, press: SquareHit): PointerSession | null {
  const key = ctl.store.get().currentKey;
  if (!key) return null;
  const start = { col: press.col, row: press.row };
  let end = start;
  let dirty = true;
  let closed = false;
  const options = optionsOf(ctl, contact.shift);
  ctl.doc.beginTransaction(shapeLabel(ctl, options.kind, key), 'setCells');
  return {
    sample(col, row, _fx, _fy, _inside, predicted) {
      if (predicted || closed || (col === end.col && row === end.row)) return;
      end = { col, row };
      dirty = true;
    },
    flush() {
      if (closed || !dirty) return;
      dirty = false;
      ctl.doc.rollback();
      const squares = shapeCells(start, end, options);
      if (squares.length) ctl.doc.execute(setCells(squares, key));
    },
    end() {
      if (closed) return;
      closed = true;
      ctl.doc.cancel();
      const squares = shapeCells(start, end, options);
      const label = shapeLabel(ctl, options.kind, key);
      if (squares.length) ctl.doc.execute(shapeEdit(ctl, squares, key, label));
      ctl.doc.retitleTransaction(label);
    },
    cancel() {
      if (closed) return;
      closed = true;
      ctl.doc.cancel();
    },
  };
}

/** Enter at the keyboard cursor: the first marks the start, the second draws to the cursor. */
export function shapeAtCursor(ctl: ToolHost, marked: { start: Square | null }, col: number, row: number): void {
  if (!marked.start) {
    marked.start = { col, row };
    return;
  }
  const start = marked.start;
  marked.start = null;
  const key = ctl.store.get().currentKey;
  if (!key) return;
  const options = optionsOf(ctl, false);
  const squares = shapeCells(start, { col, row }, options);
  const label = shapeLabel(ctl, options.kind, key);
  ctl.run(label, 'setCells', () => {
    if (ctl.routeForPainting() && squares.length) ctl.doc.execute(shapeEdit(ctl, squares, key, label));
  });
}

export const shapesTool: ToolUnit = {
  ids: ['shapes'],
  install: (host) => {
    // A keyboard shape's first corner, forgotten when the tool changes.
    const marked = { start: null as Square | null };
    host.store.subscribe((next, prev) => {
      if (next.tool !== prev.tool) marked.start = null;
    });
    return {
      start: (_tool, contact, hit) => startShape(host, contact, hit),
      at: (_tool, col, row) => {
        if (!host.blockedEdit()) shapeAtCursor(host, marked, col, row);
      },
    };
  },
};
