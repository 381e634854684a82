/**
 * Bust short rows of the women's fronts: levels around the bust point, worked
 * as passes across part of one row, widest first, turning in and back out.
 */
import type { GarmentPiece, Run } from '../model';
import { roundHalfUp } from '../numeric';
import { WOMENS_STYLE } from '../sizes';
import type { WomensGeometry } from './geometry';

export type PassDirection = 'leftToRight' | 'rightToLeft';

export interface BustPass {
  interval: Run;
  direction: PassDirection;
}

export interface BustShaping {
  cup: string;
  shortRows: number;
  /** Full rows worked before the bust row. */
  rowsAfter: number;
  apexStitch: number;
  apexRow: number;
  /** Widest first. */
  levels: Run[];
  frontWidthStitches: number;
  extraHeightIn: number;
  firstDirection: PassDirection;
  detour: BustPass[];
  leadStitches: number;
  tailStitches: number;
  extraStitches: number;
}

const round = roundHalfUp;
const CUPS: Readonly<Record<string, number>> = WOMENS_STYLE.bust.cups;
const { margin: MARGIN, step: STEP, plateau: PLATEAU, rowsPerCup: ROWS_PER_CUP } = WOMENS_STYLE.bust;
/** Rows either side of the apex whose narrowest width bounds the levels. */
const APEX_WINDOW = 4;

export const cupIndex = (cup: string | undefined): number => (cup !== undefined && Object.hasOwn(CUPS, cup) ? CUPS[cup]! : 0);

/** Short rows of a cup: none up to B, then two more a cup. */
export const shortRowsOf = (cup: string): number => Math.max(0, ROWS_PER_CUP * (cupIndex(cup) - cupIndex(WOMENS_STYLE.bust.baseCup)));

const width = ([a, b]: Run) => b - a;
/** A run mirrored across [lo, hi]. */
export const reflect = ([a, b]: Run, lo: number, hi: number): Run => [lo + hi - b, lo + hi - a];
export const flip = (d: PassDirection): PassDirection => (d === 'leftToRight' ? 'rightToLeft' : 'leftToRight');

/** The passes over levels widest first: in to each narrower level, back out to the widest, alternating direction. */
export function passIntervals(levels: readonly Run[]): Run[] {
  const out: Run[] = [levels[0]!];
  for (let i = 1; i < levels.length; i++) out.push([levels[i]![0], levels[i - 1]![1]], levels[i]!);
  if (levels.length > 1) out.push([levels[0]![0], levels[levels.length - 1]![1]]);
  else out.push(levels[0]!);
  out.push(levels[0]!);
  return out;
}

/**
 * The shaping of the left front (centre front at column 0), or null for a cup
 * without short rows. Throws nothing: a wedge that does not fit gives 'invalid'.
 */
export function bustShapingOf(geo: WomensGeometry, front: Pick<GarmentPiece, 'profile' | 'rowCounts' | 'rows'>, cup: string): BustShaping | null | 'invalid' {
  const shortRows = shortRowsOf(cup);
  if (shortRows === 0) return null;
  const { spi, rpi } = geo.gauge;
  const apexStitch = round(geo.bustPoint[0] * spi);
  const apexRow = round(geo.bustPoint[1] * rpi);
  const near: number[] = [];
  for (let r = apexRow - APEX_WINDOW; r <= apexRow + APEX_WINDOW; r++) if (r >= 1 && r <= front.rows) near.push(front.rowCounts[r - 1]!);
  if (near.length === 0) return 'invalid';
  const usable = Math.min(...near);
  const half = Math.max(2, round(PLATEAU * spi));
  const narrowest: Run = [apexStitch - half, apexStitch + half];
  const levels: Run[] = [narrowest];
  for (let i = 1; i < shortRows / 2; i++) {
    const [a, b] = levels[i - 1]!;
    levels.push([Math.max(MARGIN, a - STEP), Math.min(usable - MARGIN, b + STEP)]);
  }
  levels.reverse();
  const bustRow = apexRow - shortRows / 2 + 1;
  const row = front.profile[bustRow - 1];
  const before = front.profile[bustRow - 2];
  if (bustRow < 2 || !row || !before || row.length !== 1 || before.length !== 1) return 'invalid';
  if (levels.some(([a, b]) => !(b > a) || a < MARGIN || b > usable - MARGIN)) return 'invalid';
  const [rs, re] = row[0]!;
  if (levels.some(([a, b]) => a < rs + MARGIN || b > re - MARGIN)) return 'invalid';

  // The first pass runs left to right on an even row; on an odd row everything is mirrored across the row.
  const firstDirection: PassDirection = bustRow % 2 === 0 ? 'leftToRight' : 'rightToLeft';
  const mirrored = firstDirection === 'rightToLeft';
  const place = (run: Run) => (mirrored ? reflect(run, rs, re) : run);
  const passes = passIntervals(levels);
  let direction = firstDirection;
  const detour: BustPass[] = passes.map((interval) => {
    const pass = { interval: place(interval), direction };
    direction = flip(direction);
    return pass;
  });
  const widest = levels[0]!;
  const leadStitches = widest[0] - rs;
  const total = re - rs;
  return {
    cup, shortRows, rowsAfter: bustRow - 1, apexStitch, apexRow, levels: levels.map(place), frontWidthStitches: usable, extraHeightIn: shortRows / rpi, firstDirection,
    detour, leadStitches, tailStitches: total - leadStitches - width(widest), extraStitches: passes.reduce((s, p) => s + width(p), 0) - width(widest),
  };
}

/** The same shaping on the mirrored front: levels and passes reflected across the piece, directions swapped. */
export function mirrorBustShaping(b: BustShaping, cols: number): BustShaping {
  return {
    ...b,
    apexStitch: cols - b.apexStitch,
    levels: b.levels.map((l) => reflect(l, 0, cols)),
    firstDirection: flip(b.firstDirection),
    detour: b.detour.map((p) => ({ interval: reflect(p.interval, 0, cols), direction: flip(p.direction) })),
  };
}

/** The note values of a front's shaping. */
export function bustNoteValues(b: Pick<BustShaping, 'cup' | 'shortRows' | 'rowsAfter' | 'leadStitches' | 'tailStitches' | 'detour'>): Record<string, string | number> {
  const widest = b.detour[0]!.interval;
  return {
    cup: b.cup, shortRows: b.shortRows, bustRow: b.rowsAfter + 1, bustAfter: b.rowsAfter, bustLead: b.leadStitches, bustPasses: b.detour.length,
    bustList: b.detour.map((p) => width(p.interval)).join(', '), bustStart: widest[0], bustEnd: widest[1], rowTotal: b.leadStitches + width(widest) + b.tailStitches,
  };
}
