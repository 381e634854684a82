/** Colour reading: the key's colour squares, then every cell grouped around the key colours and the colours it lacks. */
import { oklabToRgb, rgbToOklab } from '../core/color';
import { matchCellColours } from './colour-match';
import { meanGlyph, templateBytes } from './glyphs';
import { type KeySquare, type RgbImage, findColourSwatches, findKeyBoxes, findPaleSwatches, swatchColour } from './key-squares';
import { correctImage } from './paper-light';
import { type KeyAndCells, type ReadContext, keyQuads } from './read-context';
import type { ChartKeyEntry } from './read-types';
import { readingOrder } from './reading-order';
import type { GreyImage } from './types';

function lumaOf(img: RgbImage): GreyImage {
  const v = new Float32Array(img[0].v.length);
  for (let i = 0; i < v.length; i++) v[i] = 0.299 * img[0].v[i] + 0.587 * img[1].v[i] + 0.114 * img[2].v[i];
  return { width: img[0].width, height: img[0].height, v };
}

/** The key's squares on the corrected colour page image, in reading order. */
export function findColourKey(ctx: ReadContext, corrected: RgbImage): KeySquare[] {
  const squares = findColourSwatches(corrected, ctx.colour.gridQuad);
  const f = corrected[0].width / ctx.grey.width;
  const boxes = squares.length
    ? findKeyBoxes(ctx.grey, ctx.gridQuad, ctx.cellSize).map((b) => ({ x: b.x * f, y: b.y * f, side: b.side * f }))
    : [];
  const keptBoxes = boxes.filter((b) =>
    !squares.some((s) => Math.abs(s.x - b.x) <= s.side / 2 && Math.abs(s.y - b.y) <= s.side / 2) &&
    squares.some((s) => Math.abs(s.side - b.side) <= 0.2 * s.side && (Math.abs(s.y - b.y) <= 0.4 * s.side || Math.abs(s.x - b.x) <= 0.4 * s.side)),
  ).map((b) => ({ ...b, rgb: swatchColour(corrected, b.x, b.y, b.side) }));
  const found = [...squares, ...keptBoxes];
  const pale = findPaleSwatches(found, lumaOf(corrected)).map((s) => ({ ...s, rgb: swatchColour(corrected, s.x, s.y, s.side) }));
  const all = [...found, ...pale];
  if (ctx.diagnostics) ctx.diagnostics.keySquares = all;
  if (!all.length) return [];
  const sides = all.map((s) => s.side).sort((a, b) => a - b);
  return readingOrder(all, sides[Math.floor(sides.length / 2)]);
}

export function readColours(ctx: ReadContext): KeyAndCells {
  ctx.progress('key', 0);
  const corrected = correctImage(ctx.light, ctx.colour.rgb);
  const key = findColourKey(ctx, corrected);
  let keyColours: Float32Array | null = null;
  if (key.length >= 2) {
    keyColours = new Float32Array(key.length * 3);
    const ok = new Float64Array(3);
    key.forEach((s, k) => {
      rgbToOklab(s.rgb![0], s.rgb![1], s.rgb![2], ok);
      keyColours![k * 3] = ok[0] * 100; keyColours![k * 3 + 1] = ok[1] * 100; keyColours![k * 3 + 2] = ok[2] * 100;
    });
  }
  ctx.progress('match', 0);
  const match = matchCellColours(ctx.lab, keyColours, ctx.maxColors);
  const centres = match.centres.length / 3;
  const members: number[][] = Array.from({ length: centres }, () => []);
  match.labels.forEach((label, cell) => members[label].push(cell));
  const entries: ChartKeyEntry[] = members.map((cells, k) => {
    const c = oklabToRgb(match.centres[k * 3] / 100, match.centres[k * 3 + 1] / 100, match.centres[k * 3 + 2] / 100);
    const entry: ChartKeyEntry = {
      symbolBitmap: ctx.glyphs && cells.length ? templateBytes(meanGlyph(ctx.glyphs, cells)) : null,
      color: c,
      fromKey: k < match.fromKey,
      count: cells.length,
    };
    if (entry.fromKey) Object.assign(entry, keyQuads(key[k].x, key[k].y, key[k].side, ctx.colour.toPicture));
    return entry;
  });
  ctx.progress('match', 1);
  return { key: entries, cells: match.labels, confidence: match.confidence, keyFound: match.fromKey >= 2 };
}
