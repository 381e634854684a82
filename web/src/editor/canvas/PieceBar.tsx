/**
 * The bar beside a pasted piece that is not placed yet: its name and size
 * (with how much hangs off the chart), the turn and flip buttons, Cancel and
 * Place it. Also the piece's squares outside the chart, drawn over the canvas
 * so the user sees what placing would leave out.
 */
import { useLayoutEffect, useRef, useState } from 'react';
import { formatShortcut, shortcutFor, type CommandRecord, type PlatformWord } from '../../commands';
import type { Rect } from '../../core';
import { cssHex } from '../../render';
import type { EditorController } from './controller';
import { usePieceTick } from './piece-tick';
import { boundsOf, pieceBarPlacement, type Box } from './surroundings';
import { pieceOf } from '../tools/floats';
import './piece-overlays.css';

const BUTTONS = [
  { command: 'edit.rotateLeft', labelKey: 'tools.action.rotateLeft', glyph: '⟲' },
  { command: 'edit.rotateRight', labelKey: 'tools.action.rotateRight', glyph: '⟳' },
  { command: 'edit.flipH', labelKey: 'tools.action.flipH', glyph: '⇔' },
  { command: 'edit.flipV', labelKey: 'tools.action.flipV', glyph: '⇕' },
] as const;

interface PieceBarProps {
  ctl: EditorController;
  run: (id: string) => void;
  commandOf: (id: string) => CommandRecord | undefined;
  platform: PlatformWord;
}

export function PieceBar({ ctl, run, commandOf, platform }: PieceBarProps) {
  usePieceTick(ctl);
  const barRef = useRef<HTMLDivElement | null>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  const piece = pieceOf(ctl);
  const corners = ctl.pieceOutlineOnScreen();
  const view = ctl.renderer?.getViewport();
  useLayoutEffect(() => {
    const box = barRef.current?.getBoundingClientRect();
    if (box && (box.width !== size.width || box.height !== size.height)) setSize({ width: box.width, height: box.height });
  });
  if (!piece || !corners || !view) return null;

  const t = ctl.t.bind(ctl);
  const place = pieceBarPlacement(boundsOf(corners), size, view);
  const off = piece.offChartCount();
  const dims = { cols: piece.shaped.cols, rows: piece.shaped.rows };
  const tip = (command: string, label: string) => {
    const record = commandOf(command);
    const shortcut = record ? shortcutFor(record, platform) : null;
    return shortcut ? t('editor.pieceBar.tip', { label, shortcut: formatShortcut(shortcut, platform) }) : label;
  };
  const button = (command: string, label: string, glyph?: string) => (
    <button key={command} type="button" aria-label={glyph ? label : undefined} title={tip(command, label)} onClick={() => run(command)}>
      {glyph ?? label}
    </button>
  );
  return (
    <div
      ref={barRef}
      className="ql-piecebar"
      role="toolbar"
      aria-label={t('editor.pieceBar.group', { name: piece.name })}
      style={{ left: place.x, top: place.y }}
    >
      <span className="ql-piecebar__name">{piece.name}</span>
      <span className={`ql-piecebar__size${off > 0 ? ' ql-piecebar__size--warning' : ''}`} data-warning={off > 0 ? 'true' : undefined}>
        {off > 0 ? t('editor.pieceBar.sizeOff', { ...dims, count: off }) : t('editor.pieceBar.size', dims)}
      </span>
      {BUTTONS.map((b) => button(b.command, t(b.labelKey), b.glyph))}
      {button('edit.escape', t('editor.pieceBar.cancel'))}
      {button('edit.commitFloat', t(piece.reopenedLayer ? 'editor.pieceBar.done' : 'editor.pieceBar.place'))}
    </div>
  );
}

/** The part of a box inside the view, or null when none is. */
function clipToView(box: Box, view: { width: number; height: number }): Box | null {
  const left = Math.max(0, Math.floor(box.left)), top = Math.max(0, Math.floor(box.top));
  const right = Math.min(view.width, Math.ceil(box.left + box.width)), bottom = Math.min(view.height, Math.ceil(box.top + box.height));
  return right > left && bottom > top ? { left, top, width: right - left, height: bottom - top } : null;
}

/**
 * The chart squares a box of the view shows (a little more at the edges), or
 * null when the squares do not map to the view as a grid (no renderer yet).
 * Squares map to the view by a turn of quarter turns, a scale and a shift, so
 * three points give the whole map and the box's corners map back through it.
 */
function squaresUnder(ctl: EditorController, box: Box, near: { col: number; row: number }): Rect | null {
  const o = ctl.viewPointOf(near.col, near.row), ac = ctl.viewPointOf(near.col + 1, near.row), ar = ctl.viewPointOf(near.col, near.row + 1);
  if (!o || !ac || !ar) return null;
  const ux = ac.x - o.x, uy = ac.y - o.y, vx = ar.x - o.x, vy = ar.y - o.y;
  const det = ux * vy - uy * vx;
  if (!Number.isFinite(det) || det === 0) return null;
  const corners = [[box.left, box.top], [box.left + box.width, box.top], [box.left, box.top + box.height], [box.left + box.width, box.top + box.height]].map(([x, y]) => {
    const dx = x! - o.x, dy = y! - o.y;
    return { col: near.col + (dx * vy - dy * vx) / det, row: near.row + (ux * dy - uy * dx) / det };
  });
  const col = Math.floor(Math.min(...corners.map((p) => p.col))) - 1, row = Math.floor(Math.min(...corners.map((p) => p.row))) - 1;
  return { col, row, cols: Math.ceil(Math.max(...corners.map((p) => p.col))) + 1 - col, rows: Math.ceil(Math.max(...corners.map((p) => p.row))) + 1 - row };
}

/**
 * The piece's squares that fall outside the chart, in their colours, on a
 * canvas over the piece at the device pixel ratio. The canvas covers only the
 * part of the piece inside the view, so a huge zoom never makes a huge canvas;
 * only the squares under it are read, one rectangle per run of a row.
 */
export function OffChartSquares({ ctl }: { ctl: EditorController }) {
  usePieceTick(ctl);
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const piece = pieceOf(ctl);
  const view = ctl.renderer?.getViewport();
  const off = piece ? piece.offChartCount() : 0;
  const { col, row } = piece?.position ?? { col: 0, row: 0 };
  const rect = piece && view && off > 0
    ? (() => {
      const a = ctl.viewPointOf(col, row), b = ctl.viewPointOf(col + piece.shaped.cols, row + piece.shaped.rows);
      return a && b ? clipToView(boundsOf([a, b]), view) : null;
    })()
    : null;
  const dpr = typeof window !== 'undefined' && window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;

  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || !rect || !piece) return;
    canvas.width = Math.round(rect.width * dpr);
    canvas.height = Math.round(rect.height * dpr);
    const g = canvas.getContext('2d');
    if (!g) return;
    g.clearRect(0, 0, canvas.width, canvas.height);
    const colors = new Map(piece.shaped.palette.map((e) => [e.key, cssHex(e.rgb)]));
    const within = squaresUnder(ctl, rect, { col, row }) ?? undefined;
    piece.forEachOffChartRun((c, r, length, key) => {
      const a = ctl.viewPointOf(c, r), b = ctl.viewPointOf(c + length, r + 1);
      const color = colors.get(key);
      if (!a || !b || !color) return;
      const box = boundsOf([a, b]);
      g.fillStyle = color;
      g.fillRect((box.left - rect.left) * dpr, (box.top - rect.top) * dpr, box.width * dpr, box.height * dpr);
    }, within);
  });
  if (!rect) return null;
  return (
    <canvas
      ref={canvasRef}
      className="ql-offchart"
      aria-hidden="true"
      style={{ left: rect.left, top: rect.top, width: rect.width, height: rect.height }}
    />
  );
}
