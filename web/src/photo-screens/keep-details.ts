// Kept details on the photo screens: the faces found as fractions of the
// picture, the protect mask made of them and the user's brush strokes, and
// the eyes that fall on protected pixels.
import type { Face } from '../services/faceDecode';

/** Pixels on the protect mask's longer side. */
export const MASK_SIDE = 512;

export interface ScreenFace {
  score: number;
  /** [x0, y0, x1, y1] as fractions of the picture. */
  box: [number, number, number, number];
  /** The two eyes as fractions of the picture. */
  eyes: [[number, number], [number, number]];
}

export interface KeepStroke {
  x: number;
  y: number;
  /** A fraction of the picture's longer side. */
  r: number;
  mode: 'protect' | 'erase';
}

export interface ProtectMask {
  width: number;
  height: number;
  data: Uint8Array;
}

export interface KeptEye {
  x: number;
  y: number;
  /** A fraction of the picture's longer side. */
  r: number;
}

export type FaceStatus = 'off' | 'looking' | 'found' | 'none' | 'unavailable';

/** Faces in picture pixels as the screen keeps them: fractions of a width × height picture. */
export function screenFaces(faces: readonly Face[], width: number, height: number): ScreenFace[] {
  return faces.map((f) => ({
    score: f.score,
    box: [f.box[0] / width, f.box[1] / height, f.box[2] / width, f.box[3] / height],
    eyes: [
      [f.keypoints[0]![0] / width, f.keypoints[0]![1] / height],
      [f.keypoints[1]![0] / width, f.keypoints[1]![1] / height],
    ],
  }));
}

export function maskSize(width: number, height: number): { width: number; height: number } {
  const long = Math.max(width, height);
  const scale = MASK_SIDE / long;
  return width >= height
    ? { width: MASK_SIDE, height: Math.max(1, Math.round(height * scale)) }
    : { width: Math.max(1, Math.round(width * scale)), height: MASK_SIDE };
}

function disc(mask: ProtectMask, cx: number, cy: number, r: number, value: number): void {
  const x0 = Math.max(0, Math.floor(cx - r)), x1 = Math.min(mask.width - 1, Math.ceil(cx + r));
  const y0 = Math.max(0, Math.floor(cy - r)), y1 = Math.min(mask.height - 1, Math.ceil(cy + r));
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      if ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r) mask.data[y * mask.width + x] = value;
    }
  }
}

function ellipse(mask: ProtectMask, cx: number, cy: number, rx: number, ry: number): void {
  if (rx <= 0 || ry <= 0) return;
  const x0 = Math.max(0, Math.floor(cx - rx)), x1 = Math.min(mask.width - 1, Math.ceil(cx + rx));
  const y0 = Math.max(0, Math.floor(cy - ry)), y1 = Math.min(mask.height - 1, Math.ceil(cy + ry));
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      if (((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1) mask.data[y * mask.width + x] = 255;
    }
  }
}

function line(mask: ProtectMask, from: number, to: number, y: number, r: number): void {
  for (let x = from; x <= to + 1e-9; x += r) disc(mask, x, y, r, 255);
}

/**
 * The protect mask of a picture: each face's ellipse (portraits: lines of
 * discs along the eyes and the mouth instead), then the strokes in order.
 */
export function protectMask(faces: readonly ScreenFace[], strokes: readonly KeepStroke[], width: number, height: number, portrait: boolean): ProtectMask {
  const size = maskSize(width, height);
  const mask: ProtectMask = { ...size, data: new Uint8Array(size.width * size.height) };
  for (const f of faces) {
    const x0 = f.box[0] * size.width, y0 = f.box[1] * size.height;
    const w = (f.box[2] - f.box[0]) * size.width, h = (f.box[3] - f.box[1]) * size.height;
    if (!portrait) {
      ellipse(mask, x0 + w / 2, y0 + h / 2 - 0.08 * h, 0.62 * w, 0.72 * h);
      continue;
    }
    const r = Math.max(1, Math.min(0.12 * w, 0.12 * h));
    const eyeY = ((f.eyes[0][1] + f.eyes[1][1]) / 2) * size.height;
    line(mask, x0 + 0.06 * w, x0 + 0.94 * w, eyeY, r);
    line(mask, x0 + 0.18 * w, x0 + 0.82 * w, y0 + 0.76 * h, r);
  }
  const long = Math.max(size.width, size.height);
  for (const s of strokes) disc(mask, s.x * size.width, s.y * size.height, s.r * long, s.mode === 'protect' ? 255 : 0);
  return mask;
}

/** The eyes to keep: two discs a face, kept only where their centre is protected. */
export function keptEyes(faces: readonly ScreenFace[], mask: ProtectMask, width: number, height: number): KeptEye[] {
  const long = Math.max(width, height);
  const out: KeptEye[] = [];
  for (const f of faces) {
    const [a, b] = f.eyes;
    const distance = Math.hypot((a[0] - b[0]) * width, (a[1] - b[1]) * height);
    const r = (0.22 * distance) / long;
    for (const [x, y] of f.eyes) {
      const mx = Math.min(mask.width - 1, Math.max(0, Math.floor(x * mask.width)));
      const my = Math.min(mask.height - 1, Math.max(0, Math.floor(y * mask.height)));
      if (x >= 0 && x <= 1 && y >= 0 && y <= 1 && mask.data[my * mask.width + mx] === 255) out.push({ x, y, r });
    }
  }
  return out;
}
