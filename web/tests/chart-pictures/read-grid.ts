/**
 * The grid half of reading a chart picture, for tests and benchmarks: the
 * page (found, or the whole picture when flat), the page image, the grid
 * box, the grid frame and its lines, with every mesh node mapped back into
 * picture pixels. Step times are kept for the benchmarks.
 */
import {
  type FixedCounts, type GreyImage, type GridLinesAnswer, type Homography, type Picture, type Quad,
  findGridBox, findGridLines, findPage, invertHomography, mapQuad, wholePicture, applyHomography,
} from '../../src/chart-reader';
import { frameGeometry, frameImage, pageGeometry, pageImage } from '../../src/chart-reader/working-images';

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
  const pageImage = pageImageOf(picture, page.quad);
  if (!pageImage) return none;
  const { image, G } = pageImage;
  ms.pageImage = clock() - t;

  t = clock();
  let gridOnPage: Quad | null = null;
  if (opts.gridQuad) {
    const Ginv = invertHomography(G);
    gridOnPage = Ginv ? mapQuad(Ginv, opts.gridQuad) : null;
  } else gridOnPage = findGridBox(image)?.quad ?? null;
  ms.gridBox = clock() - t;
  if (!gridOnPage) return none;

  t = clock();
  const gridQuad = mapQuad(G, gridOnPage);
  const frame = gridFrameOf(picture, gridQuad);
  if (!frame) return { ...none, gridQuad };
  const { w, S, C, frameMap } = frame;
  ms.frame = clock() - t;

  t = clock();
  const lines = findGridLines(frame.image, w, S, C, opts.grid ?? null, opts.diagnostics);
  ms.gridLines = clock() - t;
  const nodes = new Float64Array(lines.mesh.length);
  for (let k = 0; k < nodes.length; k += 2) {
    const [px, py] = applyHomography(frameMap, lines.mesh[k], lines.mesh[k + 1]);
    nodes[k] = px; nodes[k + 1] = py;
  }
  return { pageQuad: page.quad, pageFound: page.found, gridQuad, lines, nodes, ms };
}

/** The grey page image of a page quad (longer side at most 1600 pixels) and its map into the picture. */
export function pageImageOf(picture: Picture, pageQuad: Quad): { image: GreyImage; G: Homography } | null {
  const g = pageGeometry(pageQuad);
  return g ? { image: pageImage(picture, g), G: g.G } : null;
}

/** The grey grid frame of a grid quad in picture pixels: S × C (at most 2400) with a margin of w all round, and its map. */
export function gridFrameOf(picture: Picture, gridQuad: Quad): { image: GreyImage; w: number; S: number; C: number; frameMap: Homography } | null {
  const f = frameGeometry(gridQuad);
  return f ? { image: frameImage(picture, f), w: f.w, S: f.S, C: f.C, frameMap: f.frameMap } : null;
}

/** The largest distance between read and true nodes, in cells of the given size. */
export function worstNodeError(read: Float64Array, truth: Float64Array, cellPx: number): number {
  let worst = 0;
  for (let k = 0; k < truth.length; k += 2) worst = Math.max(worst, Math.hypot(read[k] - truth[k], read[k + 1] - truth[k + 1]) / cellPx);
  return read.length === truth.length ? worst : Infinity;
}
