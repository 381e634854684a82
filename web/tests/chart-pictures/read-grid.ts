/**
 * The grid half of reading a chart picture, for tests and benchmarks: the
 * page (found, or the whole picture when flat), the page image, the grid
 * box, the grid frame and its lines, with every mesh node mapped back into
 * picture pixels. Step times are kept for the benchmarks.
 */
import {
  type FixedCounts, type GridLinesAnswer, type Picture, type Quad,
  findGridBox, findGridLines, findPage, homographyFromRect, invertHomography, mapQuad, multiplyHomographies,
  quadSize, shiftHomography, warpGrey, wholePicture, applyHomography,
} from '../../src/chart-reader';

export interface GridRead {
  pageQuad: Quad;
  pageFound: boolean;
  /** The grid box in picture pixels, or null when none was found. */
  gridQuad: Quad | null;
  lines: GridLinesAnswer | null;
  /** Mesh nodes in picture pixels. */
  nodes: Float64Array | null;
  ms: { page: number; pageImage: number; gridBox: number; frame: number; gridLines: number };
}

export function readGrid(picture: Picture, opts: { flat?: boolean; grid?: FixedCounts; gridQuad?: Quad; diagnostics?: Record<string, unknown> } = {}): GridRead {
  const clock = () => performance.now();
  const ms = { page: 0, pageImage: 0, gridBox: 0, frame: 0, gridLines: 0 };
  let t = clock();
  const page = opts.flat ? { quad: wholePicture(picture.width, picture.height), found: false } : findPage(picture);
  ms.page = clock() - t;
  const none: GridRead = { pageQuad: page.quad, pageFound: page.found, gridQuad: null, lines: null, nodes: null, ms };

  t = clock();
  const pageSize = quadSize(page.quad);
  const p = Math.min(1, 1600 / Math.max(pageSize.width, pageSize.height));
  const m = Math.max(64, Math.round(pageSize.width * p)), h = Math.max(64, Math.round(pageSize.height * p));
  const G = homographyFromRect(m, h, page.quad);
  if (!G) return none;
  const pageImage = warpGrey(picture, G, m, h, 1 / p);
  ms.pageImage = clock() - t;

  t = clock();
  let gridOnPage: Quad | null = null;
  if (opts.gridQuad) {
    const Ginv = invertHomography(G);
    gridOnPage = Ginv ? mapQuad(Ginv, opts.gridQuad) : null;
  } else gridOnPage = findGridBox(pageImage)?.quad ?? null;
  ms.gridBox = clock() - t;
  if (!gridOnPage) return none;

  t = clock();
  const gridQuad = mapQuad(G, gridOnPage);
  const size = quadSize(gridQuad);
  const x = Math.min(1, 2400 / Math.max(size.width, size.height));
  const S = Math.max(32, Math.round(size.width * x)), C = Math.max(32, Math.round(size.height * x));
  const w = Math.max(6, Math.round(0.03 * Math.max(S, C)));
  const T = homographyFromRect(S, C, gridQuad);
  const frameMap = T && multiplyHomographies(T, shiftHomography(-w, -w));
  if (!frameMap) return { ...none, gridQuad };
  const frame = warpGrey(picture, frameMap, S + 2 * w, C + 2 * w, 1 / x);
  ms.frame = clock() - t;

  t = clock();
  const lines = findGridLines(frame, w, S, C, opts.grid ?? null, opts.diagnostics);
  ms.gridLines = clock() - t;
  const nodes = new Float64Array(lines.mesh.length);
  for (let k = 0; k < nodes.length; k += 2) {
    const [px, py] = applyHomography(frameMap, lines.mesh[k], lines.mesh[k + 1]);
    nodes[k] = px; nodes[k + 1] = py;
  }
  return { pageQuad: page.quad, pageFound: page.found, gridQuad, lines, nodes, ms };
}

/** The largest distance between read and true nodes, in cells of the given size. */
export function worstNodeError(read: Float64Array, truth: Float64Array, cellPx: number): number {
  let worst = 0;
  for (let k = 0; k < truth.length; k += 2) worst = Math.max(worst, Math.hypot(read[k] - truth[k], read[k + 1] - truth[k + 1]) / cellPx);
  return read.length === truth.length ? worst : Infinity;
}
