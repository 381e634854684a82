/** What the cells stage hands to colour or symbol reading, and the key quads both give their entries. */
import { mapQuad } from './homography';
import type { Mesh } from './mesh';
import type { PaperLightModel } from './paper-light';
import type { ChartKeyEntry, ReadStage } from './read-types';
import type { GreyImage, Homography, Picture, Quad } from './types';

export interface ReadContext {
  /** The picture after the brightness and contrast adjustment. */
  picture: Picture;
  /** Page image → picture. */
  G: Homography;
  grey: GreyImage;
  /** The grid quad on the grey page image. */
  gridQuad: Quad;
  mesh: Mesh;
  /** Cell size on the page image. */
  cellSize: number;
  /** The colour page image, its grid quad, and its map to the picture. */
  colour: { rgb: [GreyImage, GreyImage, GreyImage]; gridQuad: Quad; toPicture: Homography };
  light: PaperLightModel;
  /** Main colours and other colours of the cells, OKLab × 100. */
  lab: Float32Array;
  /** 30 × 30 crops per cell, or null when glyphs were not read. */
  glyphs: Uint8Array | null;
  maxColors: number;
  progress: (stage: ReadStage, fraction: number) => void;
  check: () => void;
  diagnostics?: Record<string, unknown>;
}

export interface KeyAndCells {
  key: ChartKeyEntry[];
  cells: Int16Array;
  confidence: Float32Array;
  keyFound: boolean;
}

/**
 * The quads of a key square (centre, side n in a working image mapped to the
 * picture by H) and of the strip to its right where its label is expected.
 */
export function keyQuads(x: number, y: number, n: number, H: Homography): { keyQuad: Quad; labelQuad: Quad } {
  const h = n / 2;
  const square: Quad = [[x - h, y - h], [x + h, y - h], [x + h, y + h], [x - h, y + h]];
  const strip: Quad = [[x + 0.6 * n, y - 0.6 * n], [x + 9 * n, y - 0.6 * n], [x + 9 * n, y + 0.6 * n], [x + 0.6 * n, y + 0.6 * n]];
  return { keyQuad: mapQuad(H, square), labelQuad: mapQuad(H, strip) };
}

