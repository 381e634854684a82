/**
 * The overalls' numbers: every length snapped to whole stitches or rows, the
 * straight-waisted leg outline cut into rows, and the rectangles of bib, straps,
 * bands and pockets.
 */
import type { GarmentInput, Run } from '../model';
import { cosDeg, polylineLength, roundHalfEven, roundTo, sinDeg, type Point } from '../numeric';
import { OVERALLS_ADULT_BODY, OVERALLS_CONSTANTS, OVERALLS_KIDS_BODY, rowOf } from '../sizes';

export const OVERALLS_IDS: readonly string[] = ['overalls-adult', 'overalls-kids'];
export const OVERALLS_FIELDS = ['waist', 'hip', 'rise', 'inseam'] as const;

const half = roundHalfEven;
const DEFAULT_GAUGE = { stitchesPer4in: 14, rowsPer4in: 16 };
const RIB_ROW_RATIO = 1.25;
const FORK_STEPS = 24;
const SIDE_STEPS = 16;
const OPENING_SAMPLES = 65;
const ELLIPSE_POINTS = 128;
const LOOP_LENGTH = 1.5;
const smoothstep = (t: number): number => t * t * (3 - 2 * t);

export interface OverallsLeg {
  rows: Run[][];
  outline: Point[];
  /** The side edge's x at a height (waist line down to the leg). */
  side(y: number): number;
}

export interface OverallsGeometry {
  garmentId: string;
  kids: boolean;
  gauge: { stitchesPer4in: number; rowsPer4in: number; ribRowsPer4in: number; spi: number; rpi: number; ribRpi: number };
  k: (typeof OVERALLS_CONSTANTS)['adult' | 'child'];
  m: Record<(typeof OVERALLS_FIELDS)[number], number>;
  hip: number;
  waist: number;
  band: number;
  cuff: number;
  leg: number;
  bodyRise: number;
  waistLine: number;
  hipLine: number;
  backLift: number;
  forks: { front: number; back: number };
  legCircumference: number;
  bib: { width: number; height: number };
  strap: { width: number; length: number };
  sideOpening: number;
  bibPocket: { width: number; height: number };
  hipPocket: { width: number; height: number };
  openEntry: number;
  front: OverallsLeg;
  back: OverallsLeg;
  fin: Record<string, number>;
}

export function overallsMeasurements(kids: boolean, input: GarmentInput): Record<string, unknown> {
  const out: Record<string, unknown> = { ...rowOf(kids ? OVERALLS_KIDS_BODY : OVERALLS_ADULT_BODY, input.size) };
  const typed = input.measurements ?? {};
  for (const f of OVERALLS_FIELDS) if (Object.hasOwn(typed, f)) out[f] = typed[f];
  return out;
}

/** One run a row by scan lines: an edge counts when the height lies in [lower end, upper end). */
function singleRunRows(polygon: readonly Point[], rows: number, rpi: number, spi: number): Run[][] {
  const out: Run[][] = [];
  for (let i = 0; i < rows; i++) {
    const h = i === 0 ? 1e-7 : (i + 0.5) / rpi;
    let lo = Infinity;
    let hi = -Infinity;
    for (let j = 0; j < polygon.length; j++) {
      const [x0, y0] = polygon[j]!;
      const [x1, y1] = polygon[(j + 1) % polygon.length]!;
      if (y0 === y1 || h < Math.min(y0, y1) || h >= Math.max(y0, y1)) continue;
      const x = x0 + ((x1 - x0) * (h - y0)) / (y1 - y0);
      lo = Math.min(lo, x);
      hi = Math.max(hi, x);
    }
    const s = half(lo * spi);
    out.push([[s, Math.max(s + 1, half(hi * spi))]]);
  }
  return out;
}

function legOf(g: { hip: number; waist: number; leg: number; hipLine: number; waistLine: number }, fork: number, lift: number, rpi: number, spi: number): OverallsLeg {
  const q = g.hip / 4;
  const pts: Point[] = [[0, 0], [q, 0], [q, g.leg]];
  for (let i = 0; i <= FORK_STEPS; i++) {
    const deg = (90 * i) / FORK_STEPS;
    pts.push([q + fork * (1 - sinDeg(deg)), g.leg + (g.hipLine - g.leg) * (1 - cosDeg(deg))]);
  }
  const x0 = q - g.waist / 4;
  pts.push([q, g.waistLine + lift], [x0, g.waistLine]);
  const sideAt = (s: number): Point => [x0 * (1 - smoothstep(s)), g.waistLine + (g.hipLine - g.waistLine) * s];
  for (let i = 1; i <= SIDE_STEPS; i++) pts.push(sideAt(i / SIDE_STEPS));
  pts.push([0, g.leg]);
  const side = (y: number): number => (y >= g.hipLine ? x0 * (1 - smoothstep((g.waistLine - y) / (g.waistLine - g.hipLine))) : 0);
  return { rows: singleRunRows(pts, half((g.waistLine + lift) * rpi), rpi, spi), outline: pts, side };
}

/** Width and depth of an ellipse of depth ratio 0.7 whose 128-point outline has the given circumference. */
export function ellipseOf(circumference: number): { width: number; depth: number } {
  const pts: Point[] = [];
  for (let i = 0; i <= ELLIPSE_POINTS; i++) {
    const deg = (360 * i) / ELLIPSE_POINTS;
    pts.push([cosDeg(deg), OVERALLS_CONSTANTS.shared.seatDepth * sinDeg(deg)]);
  }
  const a = circumference / polylineLength(pts);
  return { width: 2 * a, depth: 2 * a * OVERALLS_CONSTANTS.shared.seatDepth };
}

export function overallsGeometry(garmentId: string, input: GarmentInput): OverallsGeometry {
  const kids = garmentId === 'overalls-kids';
  const k = kids ? OVERALLS_CONSTANTS.child : OVERALLS_CONSTANTS.adult;
  const shared = OVERALLS_CONSTANTS.shared;
  const m = overallsMeasurements(kids, input) as Record<(typeof OVERALLS_FIELDS)[number], number>;
  const g0 = input.gauge ?? DEFAULT_GAUGE;
  const spi = g0.stitchesPer4in / 4;
  const rpi = g0.rowsPer4in / 4;
  const snap = (x: number, per: number) => Math.max(1, half(x * per)) / per;
  const hip = 4 * snap((m.hip + k.hipEase) / 4, spi);
  const waist = Math.max(hip, 4 * snap((m.waist + k.waistEase) / 4, spi));
  const band = snap(k.waistband, spi);
  const cuff = snap(k.cuffDepth, spi);
  const leg = snap(m.inseam - cuff, rpi);
  const bodyRise = snap(m.rise + k.riseEase - band, rpi);
  const waistLine = leg + bodyRise;
  const hipLine = leg + 0.35 * bodyRise;
  const backLift = snap(k.backLift, rpi);
  const forks = { front: snap(hip * shared.frontFork, spi), back: snap(hip * shared.backFork, spi) };
  const bibHeight = snap(shared.bibOverRise * m.rise, rpi);
  const bib = { width: snap(shared.bibOverHip * hip, spi), height: bibHeight };
  const strap = { width: snap(k.strapWidth, spi), length: snap(2 * bibHeight + k.shoulderTravel, rpi) };
  const sideOpening = Math.min(snap(k.sideOpening, rpi), 0.65 * bodyRise);
  const bibPocket = { width: snap(0.68 * bib.width, spi), height: snap(0.52 * bib.height, rpi) };
  const hipPocket = { width: snap(hip / 8, spi), height: snap(0.65 * bodyRise, rpi) };
  const shape = { hip, waist, leg, hipLine, waistLine };
  const front = legOf(shape, forks.front, 0, rpi, spi);
  const back = legOf(shape, forks.back, backLift, rpi, spi);
  const opening: Point[] = [];
  for (let i = 0; i < OPENING_SAMPLES; i++) {
    const y = waistLine - (sideOpening * i) / (OPENING_SAMPLES - 1);
    opening.push([front.side(y), y]);
  }
  const openEntry = waist + 4 * polylineLength(opening);
  const three = (x: number) => roundTo(x, 3);
  const hipShape = ellipseOf(hip);
  const legShape = ellipseOf(hip / 2);
  const fin: Record<string, number> = {
    waist: three(waist), hip: three(hip), rise: three(bodyRise + band), inseam: three(leg + cuff), outseam: three(leg + cuff + bodyRise + band), waistbandHeight: three(band),
    cuffDepth: three(cuff), legCircumference: three(hip / 2), bibWidth: three(bib.width), bibHeight: three(bib.height), strapWidth: three(strap.width), strapLength: three(strap.length),
    sideOpeningDepth: three(sideOpening), buttonOverlap: k.buttonOverlap, backLift: three(backLift), pocketWidth: three(bibPocket.width), pocketHeight: three(bibPocket.height),
    hipPocketWidth: three(hipPocket.width), hipPocketHeight: three(hipPocket.height), openEntry: three(openEntry),
    assembledHipWidth: three(hipShape.width), assembledHipDepth: three(hipShape.depth), assembledWaistWidth: three(ellipseOf(waist).width), assembledLegDiameter: three(legShape.width),
    cuffOuterDiameter: three(legShape.width + 2 * k.fabricThickness), fabricThickness: k.fabricThickness, buttonDiameter: k.button,
  };
  return {
    garmentId, kids, k, m, hip, waist, band, cuff, leg, bodyRise, waistLine, hipLine, backLift, forks, legCircumference: hip / 2, bib, strap, sideOpening, bibPocket, hipPocket, openEntry,
    front, back, fin,
    gauge: { stitchesPer4in: g0.stitchesPer4in, rowsPer4in: g0.rowsPer4in, ribRowsPer4in: g0.rowsPer4in * RIB_ROW_RATIO, spi, rpi, ribRpi: rpi * RIB_ROW_RATIO },
  };
}

/** A rectangle's stitches and rows for a width and height in inches. */
export const rectangleCounts = (width: number, height: number, spi: number, rpi: number): [number, number] => [Math.max(1, half(width * spi)), Math.max(1, half(height * rpi))];

/** The rectangles as [id, qty, section, width, height, sideways rib]. */
export function overallsRectangles(geo: OverallsGeometry): [string, number, string, number, number, boolean][] {
  return [
    ['waistband_front', 1, 'waistband', geo.band, geo.waist / 2 + 2 * geo.k.buttonOverlap, true],
    ['waistband_back', 1, 'waistband', geo.band, geo.waist / 2, true],
    ['bib_front', 1, 'bib', geo.bib.width, geo.bib.height, false],
    ['bib_back', 1, 'bib', geo.bib.width, geo.bib.height, false],
    ['strap', 2, 'straps', geo.strap.width, geo.strap.length, false],
    ['bib_pocket', 1, 'pockets', geo.bibPocket.width, geo.bibPocket.height, false],
    ['hip_pocket_front', 2, 'pockets', geo.hipPocket.width, geo.hipPocket.height, false],
    ['hip_pocket_back', 2, 'pockets', geo.hipPocket.width, geo.hipPocket.height, false],
    ['cuff', 2, 'cuffs', 2 * geo.cuff, geo.legCircumference, true],
    ['button_loop', 6, 'straps', LOOP_LENGTH, 1 / geo.gauge.rpi, false],
  ];
}
