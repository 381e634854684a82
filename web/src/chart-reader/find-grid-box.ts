/** Finding the grid's outer frame on a flattened page: the largest box made of long straight lines. */
import { adaptiveInk, oddWindow } from './grey-ops';
import { boundaryPoints, dilateBinary, labelComponents, lineRuns } from './masks';
import { convexHull, quadFromHull, refineQuadSides } from './quads';
import type { GreyImage, Mask, Quad } from './types';

const EDGE_SHARE = 0.02;
const CANDIDATES = 30;
const SIDE_POINTS = 49;

export interface GridBoxAnswer {
  quad: Quad;
  /** Share (0 to 1) of points sampled along the sides that lie on detected lines. */
  support: number;
}

export function findGridBox(page: GreyImage): GridBoxAnswer | null {
  const W = page.width, H = page.height;
  if (!(W > 0 && H > 0) || page.v.length < W * H) return null;
  const shorter = Math.min(W, H);
  const ink = adaptiveInk(page, oddWindow(Math.max(15, Math.round(shorter / 30))), 10);
  clearOuterEdge(ink);
  const L = Math.round(shorter / 9);
  const lines = lineRuns(ink, L, 2, false);
  const vertical = lineRuns(ink, L, 2, true);
  for (let i = 0; i < lines.m.length; i++) lines.m[i] |= vertical.m[i];
  const grown = dilateBinary(lines, 2, 2);
  const { labels, components } = labelComponents(grown);
  let best = null, bestArea = -1;
  for (const c of components.slice(0, CANDIDATES)) {
    const w = c.x1 - c.x0 + 1, h = c.y1 - c.y0 + 1;
    if (w >= L && h >= L && w * h > bestArea) { bestArea = w * h; best = c; }
  }
  if (!best) return null;
  const points = boundaryPoints(labels, W, H, best);
  const hullQuad = quadFromHull(convexHull(points));
  if (!hullQuad) return null;
  const quad = refineQuadSides(hullQuad, points, Math.max(3, 0.006 * shorter));
  return { quad, support: sideSupport(lines, quad) };
}

function clearOuterEdge(mask: Mask): void {
  const W = mask.width, H = mask.height;
  const ex = Math.ceil(EDGE_SHARE * W), ey = Math.ceil(EDGE_SHARE * H);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      if (x < ex || x >= W - ex || y < ey || y >= H - ey) mask.m[y * W + x] = 0;
    }
  }
}

/** Share of 4 × 49 points along the sides with a line pixel in the 7 × 7 window about them. */
function sideSupport(lines: Mask, q: Quad): number {
  const W = lines.width, H = lines.height;
  let counted = 0;
  for (let s = 0; s < 4; s++) {
    const a = q[s], b = q[(s + 1) % 4];
    for (let k = 1; k <= SIDE_POINTS; k++) {
      const f = k / (SIDE_POINTS + 1);
      const px = Math.round(a[0] + (b[0] - a[0]) * f), py = Math.round(a[1] + (b[1] - a[1]) * f);
      let hit = false;
      for (let y = Math.max(0, py - 3); y <= Math.min(H - 1, py + 3) && !hit; y++) {
        for (let x = Math.max(0, px - 3); x <= Math.min(W - 1, px + 3); x++) {
          if (lines.m[y * W + x]) { hit = true; break; }
        }
      }
      if (hit) counted++;
    }
  }
  return counted / (4 * SIDE_POINTS);
}
