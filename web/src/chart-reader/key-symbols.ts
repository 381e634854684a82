/**
 * Symbols of a chart's key rendered from the picture into the cells' window
 * geometry: from outlined key boxes, or, without boxes, from ink outside the
 * grid that matches the cells' own symbol templates.
 */
import { GLYPH_BORDER, GLYPH_BYTES, GLYPH_SIDE, WINDOW_SIDE } from './cell-colours';
import { type Template, matchGlyphs, meanGlyph, shiftDx, shiftDy, templateExtent } from './glyphs';
import { inkOutsideGrid, type KeySquare } from './key-squares';
import { dilateBinary, labelComponents } from './masks';
import { readingOrder } from './reading-order';
import { bilinearLuma, bilinearScratch } from './sampling';
import type { GreyImage, Homography, Picture, Quad } from './types';

export interface KeyCrop {
  /** Centre and box size in page-image pixels. */
  x: number;
  y: number;
  box: number;
  /** The template it was found by; −1 for a crop of a key box. */
  group: number;
  score: number;
  /** Its 24 × 24 window. */
  crop: Template;
}

/** A 30 × 30 crop whose central 24 × 24 covers a window of `box` (stretched by the cell aspect) about (x, y) on the page. */
export function renderKeySymbol(picture: Picture, G: Homography, x: number, y: number, box: number, aspect: number): Uint8Array {
  const width = aspect >= 1 ? box * aspect : box, height = aspect >= 1 ? box : box / aspect;
  const out = new Uint8Array(GLYPH_BYTES), tap = bilinearScratch();
  for (let row = 0; row < GLYPH_SIDE; row++) {
    for (let col = 0; col < GLYPH_SIDE; col++) {
      let sum = 0;
      for (let j = 0; j < 2; j++) {
        for (let i = 0; i < 2; i++) {
          const px = x + ((col - GLYPH_BORDER + (i + 0.5) / 2) / WINDOW_SIDE - 0.5) * width;
          const py = y + ((row - GLYPH_BORDER + (j + 0.5) / 2) / WINDOW_SIDE - 0.5) * height;
          const w = G[6] * px + G[7] * py + G[8];
          sum += bilinearLuma(picture, (G[0] * px + G[1] * py + G[2]) / w, (G[3] * px + G[4] * py + G[5]) / w, tap);
        }
      }
      const v = Math.round(sum / 4);
      out[row * GLYPH_SIDE + col] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
  }
  return out;
}

const windowOf = (crop: Uint8Array): Template => meanGlyph(crop, [0]);

/** Each key box rendered at 0.97 of its side. */
export function cropKeyBoxes(picture: Picture, G: Homography, boxes: readonly KeySquare[], aspect: number): KeyCrop[] {
  return boxes.map((b) => {
    const box = 0.97 * b.side;
    return { x: b.x, y: b.y, box, group: -1, score: 1, crop: windowOf(renderKeySymbol(picture, G, b.x, b.y, box, aspect)) };
  });
}

interface Candidate { x: number; y: number; z: number }

const GOOD_SCORE = 0.5;

/** Symbols printed outside the grid that match the templates, in reading order; none unless two templates are found. */
export function findKeySymbols(
  picture: Picture, grey: GreyImage, G: Homography, gridQuad: Quad, cell: number, templates: readonly Template[], aspect: number,
): KeyCrop[] {
  if (!templates.length) return [];
  const ink = dilateBinary(inkOutsideGrid(grey, 4 * cell, 12, gridQuad, cell), 1, 1);
  const smallest = Math.max(4, 0.25 * cell), largest = Math.max(6 * cell, 0.05 * Math.min(grey.width, grey.height));
  const candidates: Candidate[] = [];
  for (const c of labelComponents(ink).components) {
    const z = Math.max(c.x1 - c.x0 + 1, c.y1 - c.y0 + 1) - 2;
    if (z >= smallest && z <= largest && c.area >= 6) candidates.push({ x: (c.x0 + c.x1 + 1) / 2, y: (c.y0 + c.y1 + 1) / 2, z });
  }
  if (!candidates.length) return [];
  const extents = templates.map(templateExtent);
  const trials: { box: number; template: number }[] = [];
  for (const cand of candidates) {
    let best = -Infinity, bestTemplate = -1, bestBox = 0;
    templates.forEach((t, g) => {
      const { ext, cx, cy } = extents[g];
      const box = cand.z / Math.max(0.1, ext);
      const crop = renderKeySymbol(picture, G, cand.x - (cx - 0.5) * box, cand.y - (cy - 0.5) * box, box, aspect);
      const score = matchGlyphs(crop, [0], [t]).best[0];
      if (score > best) { best = score; bestTemplate = g; bestBox = box; }
    });
    if (best >= GOOD_SCORE) trials.push({ box: bestBox, template: bestTemplate });
  }
  if (trials.length < 2) return [];
  const near = Math.exp(0.12);
  let common: typeof trials = [], distinct = 0;
  for (const trial of trials) {
    const set = trials.filter((o) => Math.max(o.box, trial.box) / Math.min(o.box, trial.box) <= near);
    const kinds = new Set(set.map((o) => o.template)).size;
    if (kinds > distinct) { distinct = kinds; common = set; }
  }
  if (distinct < 2) return [];
  const boxes = common.map((o) => o.box).sort((a, b) => a - b);
  const B = boxes[Math.floor(boxes.length / 2)];
  const framed = candidates.filter((c) => c.z <= 1.25 * B);
  const crops = new Uint8Array(framed.length * GLYPH_BYTES);
  framed.forEach((c, k) => crops.set(renderKeySymbol(picture, G, c.x, c.y, B, aspect), k * GLYPH_BYTES));
  const m = matchGlyphs(crops, framed.map((_, k) => k), templates);
  const chosen: number[] = templates.map(() => -1);
  const sizeSlack = Math.exp(0.3);
  framed.forEach((c, k) => {
    const g = m.labels[k];
    if (g < 0 || m.best[k] < GOOD_SCORE || m.best[k] - m.second[k] < 0.04) return;
    const expected = extents[g].ext * B;
    if (Math.max(c.z, expected) / Math.max(1e-9, Math.min(c.z, expected)) > sizeSlack) return;
    if (chosen[g] < 0 || m.best[k] > m.best[chosen[g]]) chosen[g] = k;
  });
  const accepted: (KeyCrop & { k: number })[] = [];
  chosen.forEach((k, g) => {
    if (k < 0) return;
    const c = framed[k];
    const clash = accepted.findIndex((a) => Math.hypot(a.x - c.x, a.y - c.y) <= 0.5 * B);
    if (clash >= 0 && m.best[k] <= accepted[clash].score) return;
    const x = c.x + (shiftDx(m.shift[k]) / WINDOW_SIDE) * B, y = c.y + (shiftDy(m.shift[k]) / WINDOW_SIDE) * B;
    const crop: KeyCrop & { k: number } = { x, y, box: B, group: g, score: m.best[k], crop: windowOf(renderKeySymbol(picture, G, x, y, B, aspect)), k };
    if (clash >= 0) accepted[clash] = crop; else accepted.push(crop);
  });
  if (accepted.length < 2) return [];
  return readingOrder(accepted, B).map(({ k: _k, ...crop }) => crop);
}
