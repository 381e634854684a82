/** The cell mesh: (rows + 1) × (cols + 1) line crossings, and the cells they frame. */
import type { Point, Quad } from './types';

/** Nodes row by row, two values each (x, y); node (r, c) at index 2 × (r × (cols + 1) + c). */
export interface Mesh {
  readonly cols: number;
  readonly rows: number;
  readonly nodes: Float64Array | Float32Array;
}

export function meshNode(mesh: Mesh, r: number, c: number): Point {
  const i = 2 * (r * (mesh.cols + 1) + c);
  return [mesh.nodes[i], mesh.nodes[i + 1]];
}

/** Corners of cell (r, c): top-left, top-right, bottom-right, bottom-left. */
export function cellQuad(mesh: Mesh, r: number, c: number): Quad {
  return [meshNode(mesh, r, c), meshNode(mesh, r, c + 1), meshNode(mesh, r + 1, c + 1), meshNode(mesh, r + 1, c)];
}

/** The point at cell coordinates (u, v), 0 to 1 across and down, by the cell's bilinear map. */
export function cellPoint(q: Quad, u: number, v: number): Point {
  const [tl, tr, br, bl] = q;
  const a = (1 - u) * (1 - v), b = u * (1 - v), c = u * v, d = (1 - u) * v;
  return [tl[0] * a + tr[0] * b + br[0] * c + bl[0] * d, tl[1] * a + tr[1] * b + br[1] * c + bl[1] * d];
}

export function cellCentre(q: Quad): Point {
  return [(q[0][0] + q[1][0] + q[2][0] + q[3][0]) / 4, (q[0][1] + q[1][1] + q[2][1] + q[3][1]) / 4];
}

/** The median of √(top edge × left edge) over a sample of at most about 400 cells; 1 without cells. */
export function medianCellSize(mesh: Mesh): number {
  const total = mesh.rows * mesh.cols;
  if (!(total > 0)) return 1;
  const step = Math.max(1, Math.floor(total / 400));
  const sizes: number[] = [];
  for (let k = 0; k < total; k += step) {
    const r = Math.floor(k / mesh.cols), c = k % mesh.cols;
    const [tl, tr, , bl] = cellQuad(mesh, r, c);
    sizes.push(Math.sqrt(Math.hypot(tr[0] - tl[0], tr[1] - tl[1]) * Math.hypot(bl[0] - tl[0], bl[1] - tl[1])));
  }
  sizes.sort((a, b) => a - b);
  return sizes[Math.floor(sizes.length / 2)];
}
