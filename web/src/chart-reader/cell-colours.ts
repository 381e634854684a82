/**
 * What is printed in each cell: its main and other colour from 81 samples of
 * the full picture, how much of the cell the main colour covers, the colours
 * in even light as OKLab × 100, the choice between colour and symbol reading,
 * and the 30 × 30 grey crop of each cell's glyph.
 */
import { rgbToOklab } from '../core/color';
import { type Mesh, cellCentre, cellPoint, cellQuad, medianCellSize } from './mesh';
import { type PaperLightModel, correctColour } from './paper-light';
import { bilinearColour, bilinearLuma, bilinearScratch } from './sampling';
import { twoMeansColours } from './two-means';
import type { Picture, Point } from './types';

export interface CellColours {
  /** Per cell, three floats: the main colour. */
  rgb: Float32Array;
  /** Per cell, three floats: the other colour (the main one for a uniform cell). */
  other: Float32Array;
  /** Per cell: the main colour's share, 0.5 to 1 (1 when uniform). */
  cover: Float32Array;
}

export type ReadingMode = 'color' | 'symbol';

export const GLYPH_SIDE = 30;
export const GLYPH_BYTES = GLYPH_SIDE * GLYPH_SIDE;
export const WINDOW_SIDE = 24;
export const GLYPH_BORDER = 3;

const SAMPLES_PER_AXIS = 9;
const TWO_MEANS_ROUNDS = 4;

function medianChannel(samples: Float64Array, pick: (i: number) => boolean, channel: number, n: number): number {
  const vals: number[] = [];
  for (let i = 0; i < n; i++) if (pick(i)) vals.push(samples[i * 3 + channel]);
  vals.sort((a, b) => a - b);
  return vals.length ? vals[Math.floor(vals.length / 2)] : 0;
}

/** Main and other colours and cover of every cell, read from the picture at the central 80 % of each cell. */
export function sampleCellColours(picture: Picture, mesh: Mesh): CellColours {
  const N = mesh.rows * mesh.cols, n = SAMPLES_PER_AXIS * SAMPLES_PER_AXIS;
  const rgb = new Float32Array(N * 3), other = new Float32Array(N * 3), cover = new Float32Array(N);
  const samples = new Float64Array(n * 3), c = new Float64Array(3), tap = bilinearScratch();
  const at = (k: number) => 0.1 + (0.8 * (k + 0.5)) / SAMPLES_PER_AXIS;
  for (let r = 0; r < mesh.rows; r++) {
    for (let col = 0; col < mesh.cols; col++) {
      const q = cellQuad(mesh, r, col), cell = r * mesh.cols + col;
      for (let j = 0; j < SAMPLES_PER_AXIS; j++) {
        for (let i = 0; i < SAMPLES_PER_AXIS; i++) {
          const [x, y] = cellPoint(q, at(i), at(j));
          bilinearColour(picture, x, y, c, tap);
          samples.set(c, (j * SAMPLES_PER_AXIS + i) * 3);
        }
      }
      const split = twoMeansColours(samples, TWO_MEANS_ROUNDS);
      if (split.uniform) {
        const central = (i: number) => { const u = i % SAMPLES_PER_AXIS, v = Math.floor(i / SAMPLES_PER_AXIS); return u >= 2 && u <= 6 && v >= 2 && v <= 6; };
        for (let k = 0; k < 3; k++) rgb[cell * 3 + k] = other[cell * 3 + k] = medianChannel(samples, central, k, n);
        cover[cell] = 1;
      } else {
        const major = split.majority === 'bright' ? 1 : 0;
        const minorCentre = major ? split.dark : split.bright;
        for (let k = 0; k < 3; k++) {
          rgb[cell * 3 + k] = medianChannel(samples, (i) => split.members[i] === major, k, n);
          other[cell * 3 + k] = minorCentre[k];
        }
        cover[cell] = (major ? split.brightCount : split.darkCount) / n;
      }
    }
  }
  return { rgb, other, cover };
}

/**
 * Cell colours corrected by the light at each cell's centre and turned into
 * OKLab × 100. `pagePosition` gives a picture point's place on the page as
 * fractions of the page's width and height.
 */
export function cellColoursToOklab(
  colours: CellColours, mesh: Mesh, light: PaperLightModel, pagePosition: (p: Point) => Point,
): { lab: Float32Array; otherLab: Float32Array } {
  const N = mesh.rows * mesh.cols;
  const lab = new Float32Array(N * 3), otherLab = new Float32Array(N * 3);
  const fixed = new Float64Array(3), ok = new Float64Array(3);
  const toLab = (src: Float32Array, dst: Float32Array, cell: number, x: number, y: number) => {
    correctColour(light, src.subarray(cell * 3, cell * 3 + 3), x, y, fixed);
    rgbToOklab(fixed[0], fixed[1], fixed[2], ok);
    dst[cell * 3] = ok[0] * 100; dst[cell * 3 + 1] = ok[1] * 100; dst[cell * 3 + 2] = ok[2] * 100;
  };
  for (let r = 0; r < mesh.rows; r++) {
    for (let c = 0; c < mesh.cols; c++) {
      const cell = r * mesh.cols + c;
      const [x, y] = pagePosition(cellCentre(cellQuad(mesh, r, c)));
      toLab(colours.rgb, lab, cell, x, y);
      toLab(colours.other, otherLab, cell, x, y);
    }
  }
  return { lab, otherLab };
}

const PAPER_DISTANCE = 12;
const CHROMA_MAIN = 8;
const CHROMA_OTHER = 12;

/** Colour or symbol reading, and whether the cells' glyphs are cropped. */
export function decideReadingMode(
  lab: Float32Array, otherLab: Float32Array, cover: Float32Array, forced?: unknown,
): { mode: ReadingMode; glyphs: boolean } {
  const N = cover.length;
  let paperLike = 0, chromatic = 0, mixed = 0;
  for (let i = 0; i < N; i++) {
    const o = i * 3;
    const light = otherLab[o] > lab[o] ? otherLab : lab;
    if (Math.hypot(100 - light[o], light[o + 1], light[o + 2]) < PAPER_DISTANCE) paperLike++;
    if (Math.hypot(lab[o + 1], lab[o + 2]) > CHROMA_MAIN || (cover[i] < 1 && Math.hypot(otherLab[o + 1], otherLab[o + 2]) > CHROMA_OTHER)) chromatic++;
    if (cover[i] < 0.9) mixed++;
  }
  const mode: ReadingMode = forced === 'symbol' || forced === 'color' ? forced
    : paperLike >= 0.9 * N && chromatic <= 0.01 * N ? 'symbol' : 'color';
  return { mode, glyphs: mode === 'symbol' || mixed > N / 2 };
}

/**
 * The 30 × 30 grey crop of every cell, row-major, cells in row-major order: the
 * central 24 × 24 covers the cell, the 3-pixel border what lies just outside.
 * `check` runs once per grid row.
 */
export function cellGlyphs(picture: Picture, mesh: Mesh, check?: () => void): Uint8Array {
  const N = mesh.rows * mesh.cols;
  const out = new Uint8Array(N * GLYPH_BYTES);
  const o = Math.max(1, Math.min(3, Math.round(medianCellSize(mesh) / WINDOW_SIDE)));
  const inv = 1 / (o * o), tap = bilinearScratch();
  for (let r = 0; r < mesh.rows; r++) {
    check?.();
    for (let c = 0; c < mesh.cols; c++) {
      const [tl, tr, br, bl] = cellQuad(mesh, r, c), base = (r * mesh.cols + c) * GLYPH_BYTES;
      for (let b = 0; b < GLYPH_SIDE; b++) {
        for (let a = 0; a < GLYPH_SIDE; a++) {
          let sum = 0;
          for (let j = 0; j < o; j++) {
            const v = (b - GLYPH_BORDER + (j + 0.5) / o) / WINDOW_SIDE;
            for (let i = 0; i < o; i++) {
              const u = (a - GLYPH_BORDER + (i + 0.5) / o) / WINDOW_SIDE;
              const w0 = (1 - u) * (1 - v), w1 = u * (1 - v), w2 = u * v, w3 = (1 - u) * v;
              sum += bilinearLuma(picture,
                tl[0] * w0 + tr[0] * w1 + br[0] * w2 + bl[0] * w3,
                tl[1] * w0 + tr[1] * w1 + br[1] * w2 + bl[1] * w3, tap);
            }
          }
          const v = Math.round(sum * inv);
          out[base + b * GLYPH_SIDE + a] = v < 0 ? 0 : v > 255 ? 255 : v;
        }
      }
    }
  }
  return out;
}
