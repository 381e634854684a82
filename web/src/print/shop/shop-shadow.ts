// The soft shadow under a cover's piece: its silhouette on a coarse grid,
// blurred by repeated box passes, so the blur's cost does not grow with the
// picture's size.

/** One box blur of radius r along rows (step 1) or columns (step = width), edges clamped. */
function boxPass(src: Float32Array, out: Float32Array, width: number, height: number, r: number, alongRows: boolean): void {
  const lines = alongRows ? height : width, length = alongRows ? width : height;
  const at = (line: number, k: number) => (alongRows ? line * width + k : k * width + line);
  const span = 2 * r + 1;
  for (let line = 0; line < lines; line++) {
    let sum = 0;
    for (let k = -r; k <= r; k++) sum += src[at(line, Math.min(length - 1, Math.max(0, k)))]!;
    for (let k = 0; k < length; k++) {
      out[at(line, k)] = sum / span;
      sum += src[at(line, Math.min(length - 1, k + r + 1))]! - src[at(line, Math.max(0, k - r))]!;
    }
  }
}

/** Blurs a coverage mask (0–1) three times by a box of radius r along rows and columns. */
export function blurMask(mask: Float32Array, width: number, height: number, r: number): Float32Array {
  let a = Float32Array.from(mask);
  let b = new Float32Array(a.length);
  for (let pass = 0; pass < 3; pass++) {
    boxPass(a, b, width, height, r, true);
    boxPass(b, a, width, height, r, false);
  }
  b = a;
  return b;
}

export interface ShadowPlan { factor: number; radius: number; dx: number; dy: number }

/** The grid factor, blur radius and offset of a shadow in a picture whose shorter side is o. */
export function shadowPlan(o: number): ShadowPlan {
  const factor = Math.max(2, Math.round(o / 300));
  return { factor, radius: Math.max(2, Math.round((0.018 * o) / factor)), dx: Math.round(0.004 * o), dy: Math.round(0.012 * o) };
}

/**
 * Darkens the ground under a piece: `covered(x, y)` says whether the piece
 * covers a coarse cell at picture pixel (x, y); the picture's RGBA pixels are
 * darkened by strength × the blurred coverage, shifted by the plan's offset.
 */
export function paintShadow(rgba: Uint8ClampedArray, width: number, height: number, plan: ShadowPlan, strength: number,
  covered: (x: number, y: number) => boolean): void {
  const f = plan.factor, cw = Math.ceil(width / f), ch = Math.ceil(height / f);
  const mask = new Float32Array(cw * ch);
  for (let y = 0; y < ch; y++) for (let x = 0; x < cw; x++) {
    if (covered(Math.min(width - 1, x * f + (f >> 1)), Math.min(height - 1, y * f + (f >> 1)))) mask[y * cw + x] = 1;
  }
  const soft = blurMask(mask, cw, ch, plan.radius);
  for (let y = 0; y < height; y++) {
    const sy = Math.floor((y - plan.dy) / f);
    if (sy < 0 || sy >= ch) continue;
    for (let x = 0; x < width; x++) {
      const sx = Math.floor((x - plan.dx) / f);
      if (sx < 0 || sx >= cw) continue;
      const k = 1 - strength * soft[sy * cw + sx]!;
      if (k >= 1) continue;
      const i = (y * width + x) * 4;
      rgba[i] = rgba[i]! * k; rgba[i + 1] = rgba[i + 1]! * k; rgba[i + 2] = rgba[i + 2]! * k;
    }
  }
}
