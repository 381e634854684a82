/**
 * The swatch screen's measuring, apart from its view: the scale from two
 * ruler marks or a bank card's corners, when to count again, where the count
 * marks start, and the gauge the counts give. Points are photo pixels.
 */
import type { Box, CountAnswer } from '../../vision';
import { gaugeFromCounts } from '../../vision/apply';

export interface Pt {
  x: number;
  y: number;
}

/** A bank card's sides in millimetres. */
export const CARD_LONG_MM = 85.6;
export const CARD_SHORT_MM = 53.98;
const MM_PER = { cm: 10, in: 25.4 } as const;
/** Counting runs again when the scale moved at least this share. */
const RECOUNT_SHARE = 0.005;

const dist = (a: Pt, b: Pt) => Math.hypot(b.x - a.x, b.y - a.y);

/** Pixels per millimetre from two marks `distance` units apart; null when the marks are 8 pixels apart or closer. */
export function rulerScale(a: Pt, b: Pt, distance: number, unit: 'cm' | 'in'): number | null {
  const px = dist(a, b);
  if (!(px > 8) || !(distance > 0) || !Number.isFinite(distance)) return null;
  return px / (distance * MM_PER[unit]);
}

/** The ruler marks before a ruler is found, as fractions of the photo. */
export const START_MARKS: readonly [Pt, Pt] = [{ x: 0.2, y: 0.12 }, { x: 0.5, y: 0.12 }];

/** The card's corners to start from: a centred card 0.45 × the shorter side wide, clockwise from top left. */
export function startCard(width: number, height: number): [Pt, Pt, Pt, Pt] {
  const w = 0.45 * Math.min(width, height);
  const h = (w * CARD_SHORT_MM) / CARD_LONG_MM;
  const x0 = (width - w) / 2, y0 = (height - h) / 2;
  return [{ x: x0, y: y0 }, { x: x0 + w, y: y0 }, { x: x0 + w, y: y0 + h }, { x: x0, y: y0 + h }];
}

/** The scale from the card's four corners (in order around it), and whether the photo looks tilted. */
export function cardScale(c: readonly [Pt, Pt, Pt, Pt], tiltPercent: number): { pxPerMm: number; tilted: boolean } | null {
  const across = (dist(c[0], c[1]) + dist(c[3], c[2])) / 2;
  const down = (dist(c[1], c[2]) + dist(c[0], c[3])) / 2;
  const longer = Math.max(across, down), shorter = Math.min(across, down);
  if (!(shorter > 8)) return null;
  const pxPerMm = (longer / CARD_LONG_MM + shorter / CARD_SHORT_MM) / 2;
  const tilted = Math.abs(longer / shorter / (CARD_LONG_MM / CARD_SHORT_MM) - 1) > tiltPercent / 100;
  return { pxPerMm, tilted };
}

/** Whether counting should run again for a new scale. */
export const recountFor = (last: number | null, now: number | null): boolean =>
  now !== null && (last === null || Math.abs(now - last) / last >= RECOUNT_SHARE);

/** The box counting starts from when no swatch was found. */
export const defaultBox = (width: number, height: number): Box => ({ x: 0.2 * width, y: 0.3 * height, width: 0.6 * width, height: 0.6 * height });

/** The two count marks of an axis: the answer's first and last tick, else 15 % and 85 % along the box's centre line. */
export function countMarks(box: Box, answer: CountAnswer | null, axis: 'stitches' | 'rows'): [Pt, Pt] {
  if (answer) return [{ ...answer.a }, { ...answer.b }];
  const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  return axis === 'stitches'
    ? [{ x: box.x + 0.15 * box.width, y: cy }, { x: box.x + 0.85 * box.width, y: cy }]
    : [{ x: cx, y: box.y + 0.15 * box.height }, { x: cx, y: box.y + 0.85 * box.height }];
}

/** The gauge from counts between marks, or null while a count or the scale is missing. */
export function measured(stitches: number, stitchMarks: [Pt, Pt], rows: number, rowMarks: [Pt, Pt], pxPerMm: number | null) {
  if (pxPerMm === null || !(stitches > 0) || !(rows > 0)) return null;
  const sMm = dist(...stitchMarks) / pxPerMm, rMm = dist(...rowMarks) / pxPerMm;
  if (!(sMm > 0) || !(rMm > 0)) return null;
  return gaugeFromCounts(stitches, sMm, rows, rMm);
}

/** A swatch narrower than `smallSwatchIn` inches measures poorly. */
export const isSmallSwatch = (box: Box, pxPerMm: number | null, smallSwatchIn: number): boolean =>
  pxPerMm !== null && box.width / pxPerMm / 25.4 < smallSwatchIn;
