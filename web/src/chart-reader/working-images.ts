/** The reader's working images: the flattened page, the grid frame with its margin, and the colour page image. */
import { homographyFromRect, multiplyHomographies, shiftHomography } from './homography';
import { quadSize } from './quads';
import { warpGrey, warpRgb } from './sampling';
import type { GreyImage, Homography, Picture, Quad } from './types';

export const PAGE_SIDE = 1600;
export const FRAME_SIDE = 2400;
export const COLOUR_SIDE = 1400;

export interface PageGeometry { m: number; h: number; p: number; G: Homography }

/** The page image's size (longer side at most 1600) and its map into the picture; null for a degenerate quad. */
export function pageGeometry(pageQuad: Quad): PageGeometry | null {
  const size = quadSize(pageQuad);
  const p = Math.min(1, PAGE_SIDE / Math.max(size.width, size.height));
  const m = Math.max(64, Math.round(size.width * p)), h = Math.max(64, Math.round(size.height * p));
  const G = homographyFromRect(m, h, pageQuad);
  return G && Number.isFinite(p) ? { m, h, p, G } : null;
}

export function pageImage(picture: Picture, g: PageGeometry, check?: () => void): GreyImage {
  return warpGrey(picture, g.G, g.m, g.h, 1 / g.p, check);
}

export interface FrameGeometry { S: number; C: number; w: number; x: number; frameMap: Homography }

/** The grid frame: S × C (longer side at most 2400) with a margin of w on every side; null for a degenerate quad. */
export function frameGeometry(gridQuad: Quad): FrameGeometry | null {
  const size = quadSize(gridQuad);
  const x = Math.min(1, FRAME_SIDE / Math.max(size.width, size.height));
  if (!Number.isFinite(x)) return null;
  const S = Math.max(32, Math.round(size.width * x)), C = Math.max(32, Math.round(size.height * x));
  const w = Math.max(6, Math.round(0.03 * Math.max(S, C)));
  const T = homographyFromRect(S, C, gridQuad);
  const frameMap = T && multiplyHomographies(T, shiftHomography(-w, -w));
  return frameMap ? { S, C, w, x, frameMap } : null;
}

export function frameImage(picture: Picture, f: FrameGeometry, check?: () => void): GreyImage {
  return warpGrey(picture, f.frameMap, f.S + 2 * f.w, f.C + 2 * f.w, 1 / f.x, check);
}

/** The colour page image (longer side at most 1400) and its map into the picture. */
export function colourPageImage(picture: Picture, g: PageGeometry): { rgb: [GreyImage, GreyImage, GreyImage]; F: number; toPicture: Homography } {
  const F = Math.min(1, COLOUR_SIDE / Math.max(g.m, g.h));
  const I = Math.max(32, Math.round(g.m * F)), J = Math.max(32, Math.round(g.h * F));
  const scale = new Float64Array([1 / F, 0, 0, 0, 1 / F, 0, 0, 0, 1]);
  const toPicture = multiplyHomographies(g.G, scale) ?? g.G;
  return { rgb: warpRgb(picture, toPicture, I, J, 1 / (g.p * F)), F, toPicture };
}
