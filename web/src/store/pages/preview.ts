// Small chart previews for the store's tiles and pictures: whole cells in
// their palette colours on the theme's paper, grid lines once rows are tall
// enough to show them, and never smoothed.
import type { Rgb } from '../../core';

export interface PreviewGeometry {
  /** Pixels (CSS) per row; a column is `scale × aspect` wide. */
  scale: number;
  /** Device pixels per CSS pixel, 1 to 3. */
  ratio: number;
  /** The canvas's CSS size. */
  width: number;
  height: number;
  /** Whether grid lines are drawn (rows at least 4 pixels tall). */
  grid: boolean;
}

export function previewGeometry(cols: number, rows: number, aspect: number, available: number, maxHeight: number, devicePixelRatio: number): PreviewGeometry {
  const a = aspect > 0 && Number.isFinite(aspect) ? aspect : 1;
  const scale = Math.max(0.5, Math.min(available / (cols * a), Math.min(available, maxHeight) / rows));
  const ratio = Math.min(3, Math.max(1, Number.isFinite(devicePixelRatio) ? devicePixelRatio : 1));
  return { scale, ratio, width: cols * a * scale, height: rows * scale, grid: scale >= 4 };
}

export interface PreviewColours {
  paper: string;
  grid: string;
  major: string;
}

export const DEFAULT_PREVIEW_COLOURS: PreviewColours = Object.freeze({ paper: '#ffffff', grid: '#bdbbb7', major: '#6c6a66' });

/** The cell value that stays paper. */
const PAPER = 255;

type Context = Pick<CanvasRenderingContext2D, 'fillStyle' | 'strokeStyle' | 'lineWidth' | 'imageSmoothingEnabled' | 'fillRect' | 'beginPath' | 'moveTo' | 'lineTo' | 'stroke' | 'strokeRect' | 'setTransform'>;

/** Draws the cells onto a canvas sized in device pixels for the geometry. */
export function drawChartPreview(
  canvas: { width: number; height: number; getContext(kind: '2d'): unknown },
  cells: Uint8Array,
  palette: readonly { rgb: Rgb }[],
  cols: number,
  rows: number,
  geometry: PreviewGeometry,
  colours: PreviewColours = DEFAULT_PREVIEW_COLOURS,
): void {
  const { ratio } = geometry;
  canvas.width = Math.max(1, Math.round(geometry.width * ratio));
  canvas.height = Math.max(1, Math.round(geometry.height * ratio));
  const ctx = canvas.getContext('2d') as Context | null;
  if (!ctx) return;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.imageSmoothingEnabled = false;
  ctx.fillStyle = colours.paper;
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const cw = canvas.width / cols;
  const rh = canvas.height / rows;
  const styles = palette.map((p) => `rgb(${p.rgb.r},${p.rgb.g},${p.rgb.b})`);
  for (let r = 0; r < rows; r++) {
    // Runs of one colour along a row are filled as one rectangle.
    let c = 0;
    while (c < cols) {
      const v = cells[r * cols + c]!;
      let end = c + 1;
      while (end < cols && cells[r * cols + end] === v) end++;
      const style = v === PAPER ? undefined : styles[v];
      if (style !== undefined) {
        ctx.fillStyle = style;
        const x0 = Math.round(c * cw);
        const y0 = Math.round(r * rh);
        ctx.fillRect(x0, y0, Math.round(end * cw) - x0, Math.round((r + 1) * rh) - y0);
      }
      c = end;
    }
  }
  if (!geometry.grid) return;
  const line = (x0: number, y0: number, x1: number, y1: number, width: number, style: string) => {
    ctx.strokeStyle = style;
    ctx.lineWidth = width * ratio;
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.stroke();
  };
  for (let c = 1; c < cols; c++) line(c * cw, 0, c * cw, canvas.height, c % 10 === 0 ? 1 : 0.5, c % 10 === 0 ? colours.major : colours.grid);
  for (let r = 1; r < rows; r++) line(0, r * rh, canvas.width, r * rh, r % 10 === 0 ? 1 : 0.5, r % 10 === 0 ? colours.major : colours.grid);
  ctx.strokeStyle = colours.major;
  ctx.lineWidth = ratio;
  ctx.strokeRect(ratio / 2, ratio / 2, canvas.width - ratio, canvas.height - ratio);
}
