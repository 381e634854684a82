// Draws one frame of the splash at time t (seconds) onto a 2D context.
import { BRAND, MARK_ROWS, WORDMARK, letterRows, stitchOrder } from '../brand/mark';
import { easeOutCubic, letterProgress, moveEase, progress, smoothstep, type Playback, type Timeline } from './timeline';

export interface SplashColors {
  ground: string;
  grid: string;
  mark: string;
  letters: string;
}

export function splashColors(darkTheme: boolean): SplashColors {
  return darkTheme
    ? { ground: BRAND.ink, grid: BRAND.mutedInk, mark: BRAND.accent, letters: BRAND.linen }
    : { ground: BRAND.deepLinen, grid: BRAND.mutedInk, mark: BRAND.accent, letters: BRAND.ink };
}

const MARK_ORDER = stitchOrder(MARK_ROWS);
const MARK_CELLS = MARK_ROWS.length;

type Ctx = Pick<
  CanvasRenderingContext2D,
  'fillStyle' | 'strokeStyle' | 'globalAlpha' | 'lineWidth' | 'fillRect' | 'beginPath' | 'moveTo' | 'lineTo' | 'stroke' | 'save' | 'restore' | 'clearRect'
>;

export function drawSplash(
  ctx: Ctx,
  width: number,
  height: number,
  t: number,
  tl: Timeline,
  playback: Playback,
  colors: SplashColors,
): void {
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.fillStyle = colors.ground;
  ctx.fillRect(0, 0, width, height);

  const fade = 1 - progress(t, tl.fadeOut);
  const cell = Math.max(2, Math.floor(Math.min(width, height) / 40));
  const markSize = cell * MARK_CELLS;
  const letterCell = Math.max(1, Math.round(cell * 0.6));
  const wordWidth = WORDMARK.length * 6 * letterCell;
  const gap = cell * 2;
  const centredX = (width - markSize) / 2;
  const finalX = (width - (markSize + gap + wordWidth)) / 2;
  const y = (height - markSize) / 2;

  let markX = finalX;
  let markAlpha = 1;
  let cellsShown = MARK_ORDER.length;
  let gridAlpha = 0;
  if (playback === 'full') {
    const phases = tl.phases;
    markX = centredX + (finalX - centredX) * moveEase(progress(t, phases.move));
    gridAlpha = smoothstep(progress(t, phases.grid)) * (1 - smoothstep(progress(t, phases.resolve)));
    cellsShown = Math.floor(progress(t, phases.stitching) * MARK_ORDER.length);
    // The hook comes in, works the stitches and pulls out, leaving a short tail.
    const hookIn = easeOutCubic(progress(t, phases.hook));
    const hookOut = progress(t, phases.pullOut);
    const hookAlpha = hookIn * (1 - hookOut);
    if (hookAlpha > 0) {
      const last = MARK_ORDER[Math.min(MARK_ORDER.length - 1, Math.max(0, cellsShown - 1))];
      const hx = markX + (last.col + 0.5) * cell;
      const hy = y + (last.row + 0.5) * cell;
      ctx.globalAlpha = hookAlpha * fade;
      ctx.strokeStyle = colors.letters;
      ctx.lineWidth = Math.max(1, cell / 4);
      ctx.beginPath();
      ctx.moveTo(hx, hy);
      ctx.lineTo(hx + cell * (3 + 4 * hookOut), hy - cell * (3 + 4 * hookOut));
      ctx.stroke();
    }
    const tailAlpha = progress(t, phases.tail) * (1 - progress(t, phases.resolve));
    if (tailAlpha > 0) {
      ctx.globalAlpha = tailAlpha * fade;
      ctx.strokeStyle = colors.mark;
      ctx.lineWidth = Math.max(1, cell / 5);
      ctx.beginPath();
      ctx.moveTo(markX + markSize, y + markSize);
      ctx.lineTo(markX + markSize + cell * 1.5, y + markSize + cell * 0.8);
      ctx.stroke();
    }
  } else {
    markAlpha = smoothstep(progress(t, tl.phases.symbol));
  }

  if (gridAlpha > 0) {
    ctx.globalAlpha = gridAlpha * fade * 0.6;
    ctx.strokeStyle = colors.grid;
    ctx.lineWidth = 1;
    ctx.beginPath();
    for (let i = 0; i <= MARK_CELLS; i++) {
      ctx.moveTo(markX + i * cell, y);
      ctx.lineTo(markX + i * cell, y + markSize);
      ctx.moveTo(markX, y + i * cell);
      ctx.lineTo(markX + markSize, y + i * cell);
    }
    ctx.stroke();
  }

  ctx.globalAlpha = markAlpha * fade;
  ctx.fillStyle = colors.mark;
  for (let i = 0; i < cellsShown; i++) {
    const c = MARK_ORDER[i];
    ctx.fillRect(markX + c.col * cell, y + c.row * cell, cell, cell);
  }

  if (playback !== 'still') {
    ctx.fillStyle = colors.letters;
    const wordX = finalX + markSize + gap;
    const wordY = y + (markSize - 7 * letterCell) / 2;
    [...WORDMARK].forEach((ch, i) => {
      const p = easeOutCubic(letterProgress(t, tl, i));
      if (p <= 0) return;
      ctx.globalAlpha = p * fade;
      const rise = (1 - p) * letterCell * 3;
      letterRows(ch).forEach((line, row) =>
        [...line].forEach((c, col) => {
          if (c === '#')
            ctx.fillRect(wordX + i * 6 * letterCell + col * letterCell, wordY + rise + row * letterCell, letterCell, letterCell);
        }),
      );
    });
  }
  ctx.restore();
}
