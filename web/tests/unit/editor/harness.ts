import { ChartDocument, createPattern, type CraftId, type Pattern } from '../../../src/core';
import { createLookup, mergeTables, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { EditorController, type ControllerOptions } from '../../../src/editor/canvas/controller';
import type { EditorHostInputs, EditorStatus, HostToast } from '../../../src/editor/host';
import type { EditorRenderer } from '../../../src/editor/canvas/renderer-link';
import type { PieceOverlay } from '../../../src/render';
import { piecePatch } from '../../../src/render/piece-overlay';
import { manualClock, type ManualClock } from '../helpers/manual-clock';

export const SQUARE_PX = 10;

/** A renderer stand-in: squares of 10 px from the canvas corner at client (0, 0), a 200 × 200 view. */
export function fakeRenderer(): EditorRenderer & { calls: string[]; zoom: number; viewport: { width: number; height: number }; piece: PieceOverlay | null } {
  const state = { zoom: SQUARE_PX, originX: 0, originY: 0, width: 200, height: 200 };
  const calls: string[] = [];
  let piece: PieceOverlay | null = null;
  let cols = 0, rows = 0;
  const r = {
    calls,
    get zoom() { return state.zoom; },
    get piece() { return piece; },
    setPiece: (p: PieceOverlay | null) => { piece = p; },
    viewport: state,
    setSource: (s: { grid: { cols: number; rows: number } }) => { cols = s.grid.cols; rows = s.grid.rows; calls.push('setSource'); },
    invalidate: () => calls.push('invalidate'),
    invalidatePalette: () => calls.push('invalidatePalette'),
    setMode: () => {}, setDisplay: () => {},
    getViewport: () => ({ ...state, dpr: 1, rotation: 0 }),
    setViewport: (v: Partial<typeof state>) => Object.assign(state, v),
    panBy: (dx: number, dy: number) => { state.originX += dx; state.originY += dy; calls.push(`panBy ${dx} ${dy}`); },
    zoomAt: (f: number) => { state.zoom *= f; calls.push(`zoomAt ${f}`); },
    setZoom: (z: number) => { state.zoom = z; calls.push(`setZoom ${z}`); },
    zoomToFit: () => { state.zoom = SQUARE_PX; calls.push('zoomToFit'); },
    zoomToSelection: () => calls.push('zoomToSelection'),
    zoom100: () => calls.push('zoom100'),
    cellScreenSize: () => ({ width: state.zoom, height: state.zoom }),
    visibleRange: () => ({ col0: 0, row0: 0, col1: Math.min(cols, 20), row1: Math.min(rows, 20) }),
    cellAtClientPoint: (x: number, y: number) => {
      const cx = (x - state.originX) / state.zoom, cy = (y - state.originY) / state.zoom;
      const col = Math.floor(cx), row = Math.floor(cy);
      if (col < 0 || row < 0 || col >= cols || row >= rows) return null;
      return { col, row, fx: cx - col, fy: cy - row };
    },
    clientRectForCell: (col: number, row: number) => ({ left: state.originX + col * state.zoom, top: state.originY + row * state.zoom, width: state.zoom, height: state.zoom }),
    setSelection: () => {}, setHighlight: () => {}, flashColor: () => {}, setSpotlight: () => {},
    getSpotlightJoinCount: () => null,
    setStroke: (s: { predicted?: readonly number[] } | null) => calls.push(s ? `stroke ${JSON.stringify(s.predicted ?? [])}` : 'stroke off'),
    setCellCursor: () => {}, setHover: () => {},
    getZoomLimits: () => ({ min: 0.5, max: 400 }),
    resize: (w: number, h: number) => { state.width = w; state.height = h; calls.push(`resize ${w} ${h}`); },
    setInsertionPreview: (p: unknown) => calls.push(p ? `insertion ${JSON.stringify(p)}` : 'insertion off'), setGhost: () => {},
    setC2C: (c: unknown) => calls.push(c ? `c2c ${JSON.stringify(c)}` : 'c2c off'),
    setLineHighlight: (l: unknown) => calls.push(l ? `line ${JSON.stringify(l)}` : 'line off'),
  };
  return r as unknown as EditorRenderer & { calls: string[]; zoom: number; viewport: typeof state; piece: PieceOverlay | null };
}

export const t = createLookup(mergeTables(editorStrings, shellStrings));

export function chart(options: { craft?: CraftId; cols?: number; rows?: number; keys?: number[] } = {}): Pattern {
  return createPattern({
    craft: options.craft ?? 'graphghan',
    cols: options.cols ?? 10,
    rows: options.rows ?? 10,
    palette: (options.keys ?? [1, 2, 3]).map((key, order) => ({ key, name: `c${key}`, abbrev: '', rgb: { r: key * 40, g: 0, b: 0 }, symbolId: '', order })),
    id: 'chart',
    now: new Date(0),
  });
}

export interface Rig {
  ctl: EditorController;
  doc: ChartDocument;
  renderer: ReturnType<typeof fakeRenderer>;
  clock: ManualClock;
  toasts: HostToast[];
  statuses: EditorStatus[];
  /** Runs the queued controller frames. */
  frame(): void;
  /** A mouse press, moves and release through the controller, client px. */
  stroke(points: [number, number][], options?: { shift?: boolean; alt?: boolean }): void;
  labels(): string[];
}

export function rig(options: { pattern?: Pattern; props?: Partial<EditorHostInputs>; controller?: ControllerOptions } = {}): Rig {
  const doc = new ChartDocument(options.pattern ?? chart());
  const clock = manualClock();
  const toasts: HostToast[] = [];
  const statuses: EditorStatus[] = [];
  let frames: (() => void)[] = [];
  const props: EditorHostInputs = {
    doc, docId: 'chart', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: true,
    showToast: (toast) => toasts.push(toast), onStatus: (s) => statuses.push(s!), ...options.props,
  };
  const ctl = new EditorController(doc, props, {
    now: clock.now, setTimer: clock.setTimeout, clearTimer: clock.clearTimeout,
    requestFrame: (run) => frames.push(run), prefersReducedMotion: () => true, ...options.controller,
  });
  ctl.connect();
  const renderer = fakeRenderer();
  ctl.attachRenderer(renderer);
  const frame = () => {
    const due = frames;
    frames = [];
    for (const run of due) run();
  };
  frame();
  const contact = (x: number, y: number, shift = false, alt = false) => ({
    pointerId: 1, type: 'mouse' as const, clientX: x, clientY: y, button: 0, buttons: 1, eraser: false, shift, alt, ctrl: false, meta: false, tentative: false,
  });
  return {
    ctl, doc, renderer, clock, toasts, statuses, frame,
    stroke(points, o = {}) {
      const [first, ...rest] = points;
      if (!ctl.contactStart(contact(first![0], first![1], o.shift, o.alt))) return;
      for (const [x, y] of rest) {
        ctl.contactSample(x, y, false);
        ctl.contactFrame();
        frame();
      }
      ctl.contactEnd();
      frame();
    },
    labels: () => doc.history.entries.slice(0, doc.history.position).map((e) => e.label),
  };
}

/** Client point at the centre of a square. */
export const at = (col: number, row: number): [number, number] => [col * SQUARE_PX + 5, row * SQUARE_PX + 5];

export function cellsOf(doc: ChartDocument): number[] {
  return Array.from(doc.pattern.cells);
}

/**
 * The chart's squares as the window shows them: the chart, with the floating
 * piece the renderer was handed over it. A piece's colour counts as the
 * chart's key of the same colour and name (else its own key plus 100,000).
 */
export function shownOf(r: Pick<Rig, 'doc' | 'renderer'>): number[] {
  const out = cellsOf(r.doc);
  const piece = r.renderer.piece;
  const { cols, rows } = r.doc.pattern.grid;
  const patch = piece ? piecePatch(piece, { col0: 0, row0: 0, col1: cols, row1: rows }, cols, rows) : null;
  if (!piece || !patch) return out;
  const chartKey = new Map(piece.palette.map((e) => [e.key, r.doc.pattern.palette.find((c) => c.name === (e as { name?: string }).name && c.rgb.r === e.rgb.r && c.rgb.g === e.rgb.g && c.rgb.b === e.rgb.b)?.key ?? e.key + 100_000]));
  for (let y = 0; y < patch.rows; y++) {
    for (let x = 0; x < patch.cols; x++) {
      const v = patch.cells[y * patch.cols + x]!;
      if (v !== 0) out[(patch.row + y) * cols + patch.col + x] = chartKey.get(v) ?? v + 100_000;
      // A square the piece empties shows nothing.
      else if (patch.bare?.[y * patch.cols + x] === 1) out[(patch.row + y) * cols + patch.col + x] = 0;
    }
  }
  return out;
}
