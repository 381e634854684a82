/** Finding the bright sheet of paper in a photo. */
import { boxBlur, otsuThreshold } from './grey-ops';
import { boundaryPoints, labelComponents } from './masks';
import { convexHull, quadFromHull, refineQuadSides } from './quads';
import { downscaledGrey } from './sampling';
import type { GreyImage, Mask, Picture, Quad } from './types';
import { emptyMask, pictureIsWhole } from './types';

const WORKING_SIDE = 900;
const SMALLEST_SHEET = 0.12;
const LARGEST_SHEET = 0.93;

export interface PageAnswer {
  /** The page's corners in picture pixels; the whole picture when none was found. */
  quad: Quad;
  found: boolean;
}

export function wholePicture(width: number, height: number): Quad {
  return [[0, 0], [width, 0], [width, height], [0, height]];
}

export function findPage(picture: Picture): PageAnswer {
  const whole = { quad: wholePicture(picture.width, picture.height), found: false };
  if (!pictureIsWhole(picture)) return whole;
  const copy = downscaledGrey(picture, WORKING_SIDE);
  const blurred: GreyImage = { width: copy.width, height: copy.height, v: copy.v.slice() };
  boxBlur(blurred, 2);
  const t = otsuThreshold(blurred);
  const bright: Mask = emptyMask(copy.width, copy.height);
  for (let i = 0; i < bright.m.length; i++) bright.m[i] = blurred.v[i] > t ? 1 : 0;
  const { labels, components } = labelComponents(bright);
  const sheet = components[0];
  if (!sheet) return whole;
  const W = copy.width, H = copy.height;
  const share = sheet.area / (W * H);
  const edgesTouched = Number(sheet.x0 <= 1) + Number(sheet.y0 <= 1) + Number(sheet.x1 >= W - 2) + Number(sheet.y1 >= H - 2);
  if (share < SMALLEST_SHEET || share > LARGEST_SHEET || edgesTouched >= 3) return whole;
  const points = boundaryPoints(labels, W, H, sheet);
  const quad = quadFromHull(convexHull(points));
  if (!quad) return whole;
  const refined = refineQuadSides(quad, points, Math.max(3, 0.01 * Math.min(W, H)));
  return { quad: refined.map(([x, y]) => [x * copy.scale, y * copy.scale]) as Quad, found: true };
}
