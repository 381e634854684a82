/**
 * A guess at what to protect in a portrait when no face was found and
 * nothing was painted: the dark features and the eye and mouth bands of the
 * skin-coloured box near the top middle.
 */
import type { RgbaPicture } from '../picture-checks';

/** Whether a colour (bytes) looks like skin. */
export function isSkin(r: number, g: number, b: number): boolean {
  return r > 1.04 * g && g > 1.04 * b && r - b > 12 && r - g > 0.28 * (g - b) && r - g < 2.8 * (g - b);
}

/** The guessed protect mask: one byte a pixel, 255 = keep. */
export function guessProtection(p: RgbaPicture): Uint8Array {
  const { width: W, height: H, data } = p;
  const mask = new Uint8Array(W * H);
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity, skin = 0;
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const at = (y * W + x) * 4;
      if (data[at + 3]! < 128 || !isSkin(data[at]!, data[at + 1]!, data[at + 2]!)) continue;
      if (((x / W - 0.5) / 0.34) ** 2 + ((y / H - 0.36) / 0.34) ** 2 > 1) continue;
      skin++;
      x0 = Math.min(x0, x);
      x1 = Math.max(x1, x);
      y0 = Math.min(y0, y);
      y1 = Math.max(y1, y);
    }
  }
  if (skin < 0.002 * W * H) {
    x0 = Math.floor(0.3 * W);
    x1 = Math.min(W - 1, Math.ceil(0.7 * W));
    y0 = Math.floor(0.2 * H);
    y1 = Math.min(H - 1, Math.ceil(0.6 * H));
  }
  const f = Math.max(1, Math.round(Math.min(W, H) / 180));
  const Y = (x: number, y: number) => {
    const at = (y * W + x) * 4;
    return 0.2126 * data[at]! + 0.7152 * data[at + 1]! + 0.0722 * data[at + 2]!;
  };
  const boxH = y1 - y0 + 1, boxW = x1 - x0 + 1;
  const nx0 = x0 + 0.12 * boxW, nx1 = x1 - 0.12 * boxW;
  let any = false;
  for (let y = y0; y <= y1; y++) {
    const band = (y - y0) / boxH;
    const inBand = (band >= 0.28 && band <= 0.48) || (band >= 0.65 && band <= 0.82);
    for (let x = x0; x <= x1; x++) {
      const here = Y(x, y);
      let brightest = -Infinity;
      for (const [dx, dy] of [[f, 0], [-f, 0], [0, f], [0, -f]] as const) {
        const xx = x + dx, yy = y + dy;
        if (xx >= 0 && yy >= 0 && xx < W && yy < H) brightest = Math.max(brightest, Y(xx, yy));
      }
      const at = (y * W + x) * 4;
      const dark = brightest - here > 16 && here < 145;
      const feature = inBand && x >= nx0 && x <= nx1 && !isSkin(data[at]!, data[at + 1]!, data[at + 2]!);
      if (dark || feature) {
        mask[y * W + x] = 255;
        any = true;
      }
    }
  }
  if (!any) {
    for (let y = Math.floor(0.32 * H); y <= Math.min(H - 1, Math.floor(0.35 * H)); y++) {
      for (let x = Math.floor(0.35 * W); x <= Math.min(W - 1, Math.floor(0.65 * W)); x++) mask[y * W + x] = 255;
    }
  }
  return mask;
}
