/** Drawn stitches of the plain virtual modes, one style per kind of craft. */
import { contrastRatio, cssHex, darker, lighter, WHITE, BLACK } from './color';
import type { Ctx2D, Rgb } from './types';

export type StitchStyle = 'cross' | 'c2c' | 'knit' | 'drill' | 'bead' | 'beadUpright' | 'weave' | 'crochet';

export function stitchStyleFor(craft: string | undefined): StitchStyle {
  switch (craft) {
    case undefined: case '': case 'crossStitch': return 'cross';
    case 'c2c': return 'c2c';
    case 'knitStranded': case 'knitIntarsia': return 'knit';
    case 'diamondPainting': return 'drill';
    case 'beadLoom': case 'beadPeyote': return 'bead';
    case 'beadBrick': return 'beadUpright';
    case 'weaving': return 'weave';
    default: return 'crochet';
  }
}

/** A new path of a rectangle with corners of radius `r` (at most half the shorter side). */
export function roundRect(ctx: Ctx2D, x: number, y: number, w: number, h: number, r: number): void {
  r = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}

function line(ctx: Ctx2D, x0: number, y0: number, x1: number, y1: number, width: number, color: Rgb, cap: CanvasLineCap = 'round'): void {
  ctx.beginPath();
  ctx.moveTo(x0, y0);
  ctx.lineTo(x1, y1);
  ctx.lineWidth = width;
  ctx.lineCap = cap;
  ctx.strokeStyle = cssHex(color);
  ctx.stroke();
}

/** Lightens `c` in steps of 0.05 until it contrasts `against` by `min`; white if never. */
function lightenUntil(c: Rgb, against: Rgb, min: number): Rgb {
  for (let f = 0; f <= 1.0001; f += 0.05) { const v = lighter(c, f); if (contrastRatio(v, against) >= min) return v; }
  return WHITE;
}
function darkenUntil(c: Rgb, against: Rgb, min: number): Rgb {
  for (let f = 1; f >= -0.0001; f -= 0.05) { const v = darker(c, f); if (contrastRatio(v, against) >= min) return v; }
  return BLACK;
}

/**
 * The square in the colour darkened by `gap`, then a rounded square inset by
 * max(0.5, inset × side) in the colour; answers the inset.
 */
function gapAndRoundedSquare(ctx: Ctx2D, x: number, y: number, w: number, h: number, c: Rgb, gap: number, inset: number, corner: number): number {
  const s = Math.min(w, h);
  ctx.fillStyle = cssHex(darker(c, gap));
  ctx.fillRect(x, y, w, h);
  const i = Math.max(0.5, inset * s);
  ctx.fillStyle = cssHex(c);
  roundRect(ctx, x + i, y + i, w - 2 * i, h - 2 * i, corner * (s - 2 * i));
  ctx.fill();
  return i;
}

function crochetTile(ctx: Ctx2D, x: number, y: number, w: number, h: number, c: Rgb): void {
  const s = Math.min(w, h);
  gapAndRoundedSquare(ctx, x, y, w, h, c, 0.55, 0.07, 0.38);
  if (s >= 6) {
    const lw = Math.max(1, 0.08 * s);
    ctx.beginPath();
    ctx.moveTo(x + 0.2 * w, y + 0.18 * h);
    ctx.lineTo(x + 0.5 * w, y + 0.5 * h);
    ctx.lineTo(x + 0.8 * w, y + 0.18 * h);
    ctx.lineWidth = lw; ctx.lineCap = 'round'; ctx.lineJoin = 'round';
    ctx.strokeStyle = cssHex(darker(c, 0.62));
    ctx.stroke();
    line(ctx, x + 0.5 * w, y + 0.66 * h, x + 0.5 * w, y + 0.86 * h, lw, lighter(c, 0.3));
  }
}

/** Paints one square of the given style at (x, y), w × h device px. */
export function paintStitch(ctx: Ctx2D, style: StitchStyle, x: number, y: number, w: number, h: number, c: Rgb): void {
  const s = Math.min(w, h);
  switch (style) {
    case 'cross': {
      const sw = Math.max(1, 0.3 * s), inset = sw / 2 + Math.max(0.5, 0.04 * s);
      line(ctx, x + inset, y + h - inset, x + w - inset, y + inset, sw, darker(c, 0.78));
      line(ctx, x + inset, y + inset, x + w - inset, y + h - inset, sw, c);
      if (s >= 8) {
        const hw = Math.max(1, 0.28 * sw), d = sw * 0.22;
        line(ctx, x + inset + d, y + inset - d, x + w - inset + d, y + h - inset - d, hw, lighter(c, 0.35));
      }
      return;
    }
    case 'knit': {
      const gap = darker(c, 0.5);
      ctx.fillStyle = cssHex(gap);
      const cl = Math.max(1, Math.min(0.34 * w, 0.45 * h));
      if (w < 3 || h < 3) { ctx.fillStyle = cssHex(c); ctx.fillRect(x, y, w, h); return; }
      ctx.fillRect(x, y, w, h);
      const inset = cl / 2 + Math.max(0.5, 0.05 * s);
      const left = lightenUntil(darker(c, 0.92), gap, 1.6), right = lightenUntil(c, gap, 1.6);
      const bx = x + w / 2, by = y + h - inset;
      line(ctx, x + inset, y + inset, bx, by, cl, left);
      line(ctx, x + w - inset, y + inset, bx, by, cl, right);
      if (s >= 8) {
        const aw = Math.max(1, 0.25 * cl);
        for (const [leg, x0] of [[left, x + inset], [right, x + w - inset]] as const) {
          const ink = contrastRatio(leg, BLACK) >= contrastRatio(leg, WHITE) ? 'dark' : 'light';
          const accent = ink === 'dark' ? darkenUntil(leg, leg, 1.3) : lightenUntil(leg, leg, 1.3);
          line(ctx, x0, y + inset, bx, by, aw, accent);
        }
      }
      return;
    }
    case 'drill': {
      const i = gapAndRoundedSquare(ctx, x, y, w, h, c, 0.45, 0.06, 0.16);
      if (s >= 7) {
        const cx = x + w / 2, cy = y + h / 2, lw = Math.max(1, 0.05 * s);
        line(ctx, x + i, y + i, cx, cy, lw, darker(c, 0.72), 'butt');
        line(ctx, x + w - i, y + h - i, cx, cy, lw, darker(c, 0.72), 'butt');
        line(ctx, x + w - i, y + i, cx, cy, lw, lighter(c, 0.32), 'butt');
        line(ctx, x + i, y + h - i, cx, cy, lw, lighter(c, 0.32), 'butt');
      }
      return;
    }
    case 'bead': case 'beadUpright': {
      ctx.fillStyle = cssHex(darker(c, 0.5));
      ctx.fillRect(x, y, w, h);
      const upright = style === 'beadUpright';
      const ix = (upright ? 0.1 : 0.05) * w, iy = (upright ? 0.05 : 0.1) * h;
      const bw = w - 2 * ix, bh = h - 2 * iy, thick = Math.min(bw, bh);
      ctx.fillStyle = cssHex(c);
      roundRect(ctx, x + ix, y + iy, bw, bh, 0.42 * thick);
      ctx.fill();
      if (s >= 7) {
        if (upright) {
          const mx = x + w / 2;
          line(ctx, mx, y + iy + 0.12 * bh, mx, y + iy + 0.88 * bh, 0.2 * thick, darker(c, 0.6));
          line(ctx, x + ix + 0.22 * bw, y + iy + 0.12 * bh, x + ix + 0.22 * bw, y + iy + 0.88 * bh, Math.max(1, 0.1 * thick), lighter(c, 0.3));
        } else {
          const my = y + h / 2;
          line(ctx, x + ix + 0.12 * bw, my, x + ix + 0.88 * bw, my, 0.2 * thick, darker(c, 0.6));
          line(ctx, x + ix + 0.12 * bw, y + iy + 0.22 * bh, x + ix + 0.88 * bw, y + iy + 0.22 * bh, Math.max(1, 0.1 * thick), lighter(c, 0.3));
        }
      }
      return;
    }
    case 'weave': {
      ctx.fillStyle = cssHex(darker(c, 0.52));
      ctx.fillRect(x, y, w, h);
      const i = 0.1 * h;
      ctx.fillStyle = cssHex(c);
      roundRect(ctx, x, y + i, w, h - 2 * i, 0.3 * (h - 2 * i));
      ctx.fill();
      if (s >= 7) {
        const lw = Math.max(1, 0.05 * s);
        line(ctx, x + 0.25 * w, y + i, x + 0.25 * w, y + h - i, lw, darker(c, 0.7), 'butt');
        line(ctx, x + 0.75 * w, y + i, x + 0.75 * w, y + h - i, lw, darker(c, 0.7), 'butt');
        line(ctx, x, y + 0.22 * h + i / 2, x + w, y + 0.22 * h + i / 2, lw, lighter(c, 0.3), 'butt');
      }
      return;
    }
    case 'c2c': {
      if (w >= 9) {
        for (let t = 0; t < 3; t++) {
          const x0 = x + Math.round((t * w) / 3), x1 = x + Math.round(((t + 1) * w) / 3);
          crochetTile(ctx, x0, y, x1 - x0, h, c);
        }
      } else crochetTile(ctx, x, y, w, h, c);
      return;
    }
    default: crochetTile(ctx, x, y, w, h, c);
  }
}
