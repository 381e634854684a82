/**
 * The timing of the garment video ("Watch it come together"): how its
 * seconds split into filling, assembly, seams and the back's reveal, each
 * piece's window of the fill time, the rows done at a fill frame, and the
 * table the pieces fill on, laid out like shelves.
 */
import type { Speed } from './planner';
import { cardFrames, type VideoOptions } from './chart-scene';

export interface GarmentTimes {
  fill: number;
  assembly: number;
  seams: number;
  backReveal: number;
  hold: number;
  endCard: number;
  productCard: number;
}

const clamp01 = (x: number) => Math.min(1, Math.max(0, x));

/** Frame counts of each part of a garment video; `hasBack` when the scene has a back view. */
export function garmentTimes(o: VideoOptions, hasBack: boolean): GarmentTimes {
  const r = Math.max(1, o.fps);
  const { endCard, productCard, seconds: cards } = cardFrames(o);
  const s = Math.max(3, o.seconds - o.holdSeconds - cards);
  const assembly = Math.max(1, Math.min(4, 0.17 * s));
  const seams = Math.max(0.8, Math.min(2, 0.1 * s));
  const back = hasBack ? Math.max(0.8, Math.min(1.6, 0.1 * s)) : 0;
  return {
    fill: Math.max(1, Math.round(Math.max(1, s - assembly - seams - back) * o.fps)),
    assembly: Math.round(assembly * o.fps),
    seams: Math.round(seams * o.fps),
    backReveal: Math.round(back * o.fps),
    hold: Math.round(o.holdSeconds * r),
    endCard,
    productCard,
  };
}

export interface FillWindow {
  start: number;
  length: number;
}

/** Each piece's share of the fill time, in piece order: weight max(0.6, √rows). */
export function fillWindows(rows: readonly number[]): FillWindow[] {
  if (rows.length === 0) return [];
  const weights = rows.map((n) => Math.max(0.6, Math.sqrt(Math.max(0, n))));
  const total = weights.reduce((a, b) => a + b, 0);
  const shares = weights.map((w) => w / total);
  const lengths = shares.map((g) => Math.min(1, 2.2 * g));
  if (rows.length === 1) return [{ start: 0, length: lengths[0]! }];
  const G = shares[shares.length - 1]!;
  const L = lengths[lengths.length - 1]!;
  let before = 0;
  return shares.map((g, i) => {
    const start = Math.min((before * (1 - L)) / Math.max(1e-6, 1 - G), 1 - lengths[i]!);
    before += g;
    return { start, length: lengths[i]! };
  });
}

/** Rows done of each piece at fill frame i (whole rows; every row on the last fill frame). */
export function rowsDone(rows: readonly number[], windows: readonly FillWindow[], i: number, fillFrames: number, speed: Speed): number[] {
  const f = Math.max(1, fillFrames);
  if (i >= f - 1) return [...rows];
  const p = (i + 1) / f;
  const eased = speed === 'speedsUp' ? 0.25 * p + 0.75 * p * p : p;
  return rows.map((n, k) => {
    const w = windows[k]!;
    return Math.floor(n * clamp01(w.length > 0 ? (eased - w.start) / w.length : 1));
  });
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const SHELF_GAP = 0.9;

/**
 * The table: pieces sorted by height then width (largest first) set on
 * shelves left to right and top to bottom, a gap between them, the whole
 * centred on the origin (y downwards). Answers each piece's box, in the
 * order given.
 */
export function shelfLayout(sizes: readonly { width: number; height: number }[], aspect: number): Box[] {
  if (sizes.length === 0) return [];
  const order = sizes.map((_, i) => i).sort((a, b) => sizes[b]!.height - sizes[a]!.height || sizes[b]!.width - sizes[a]!.width);
  const widest = Math.max(...sizes.map((s) => s.width));
  const area = sizes.reduce((sum, s) => sum + (s.width + SHELF_GAP) * (s.height + SHELF_GAP), 0);
  const shelf = Math.max(widest + SHELF_GAP, Math.sqrt(area * 1.15 * aspect));
  const boxes: Box[] = new Array(sizes.length);
  let x = 0, y = 0, rowHeight = 0, right = 0;
  for (const i of order) {
    const s = sizes[i]!;
    if (x > 0 && x + s.width > shelf) {
      x = 0;
      y += rowHeight + SHELF_GAP;
      rowHeight = 0;
    }
    boxes[i] = { x, y, width: s.width, height: s.height };
    x += s.width + SHELF_GAP;
    rowHeight = Math.max(rowHeight, s.height);
    right = Math.max(right, x - SHELF_GAP);
  }
  const bottom = y + rowHeight;
  return boxes.map((b) => ({ ...b, x: b.x - right / 2, y: b.y - bottom / 2 }));
}

/** The camera that fits a box into the frame with a margin of 0.07 of its shorter side: picture = offset + scene × scale. */
export function fitCamera(box: Box, width: number, height: number): { scale: number; offX: number; offY: number } {
  const margin = 0.07 * Math.min(width, height);
  const scale = Math.min((width - 2 * margin) / Math.max(1e-6, box.width), (height - 2 * margin) / Math.max(1e-6, box.height));
  return { scale, offX: width / 2 - (box.x + box.width / 2) * scale, offY: height / 2 - (box.y + box.height / 2) * scale };
}
