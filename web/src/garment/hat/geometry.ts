/** The hats' numbers: circumference by fit, crown and body rounds, brim, earflaps and the edge round. */
import type { GarmentGauge, GarmentInput } from '../model';
import { PI, distributeEvenly, roundHalfUp, roundToHalfUp, taylorCos, taylorSin, type Point } from '../numeric';
import { HAT_FIT_EASE, HAT_RULES, HEAD_PROPORTIONS, hatSize } from '../sizes';

export const BEANIE_ID = 'beanie-hat';
export const SLOUCHY_ID = 'slouchy-hat';
export const EARFLAP_ID = 'earflap-hat';
export const HAT_IDS: readonly string[] = [BEANIE_ID, SLOUCHY_ID, EARFLAP_ID];

export const HAT_DEFAULT_GAUGE: GarmentGauge = { stitchesPer4in: 14, rowsPer4in: 16 };
/** The rib keeps the stitches and packs 20 rows where the body has 16. */
const RIB_ROWS_SCALE = 20 / 16;
const SPOKES = HAT_RULES.crownSpokes;
export const MAX_CROWN_ROUNDS = 500;
/** Stitches kept free between each flap and the centre front. */
export const FLAP_OFFSET = HAT_RULES.flapOffset;
const TWO_PI = 2 * PI;
const HALF_PI = PI / 2;

const round = roundHalfUp;
const quarter = (x: number): number => round(4 * x) / 4;
const three = (x: number): number => roundToHalfUp(x, 3);

export type HatFit = keyof typeof HAT_FIT_EASE;
export type HatCrown = 'flat' | 'domed';
export type HatBrim = 'ribbed' | 'folded' | null;

export interface HatRequest {
  garmentId: string;
  size: string;
  head: number;
  fit: HatFit;
  crown: HatCrown;
  brim: HatBrim;
  gauge: GarmentGauge;
}

export interface HatFlaps {
  width: number;
  length: number;
  rows: number;
  widths: number[];
  first: number;
  last: number;
  mirrorFirst: number;
  mirrorLast: number;
  gap: number;
  sideStitches: number;
  sideAdvances: number[];
  edgingStitches: number;
}

export interface HatBrimGeometry {
  folded: boolean;
  ratio: number;
  length: number;
  width: number;
  rows: number;
  advances: number[];
}

export interface HatGeometry {
  request: HatRequest;
  gauge: { stitchesPer4in: number; rowsPer4in: number; ribRowsPer4in: number; spi: number; rpi: number; ribRpi: number };
  circumference: number;
  stitches: number;
  fullCrown: number;
  height: number;
  brimHeight: number;
  slouch: number;
  bodyRounds: number;
  crownCounts: number[];
  /** False when the crown never reaches its full count within the round limit. */
  crownComplete: boolean;
  bodyCounts: number[];
  profile: Point[];
  brim: HatBrimGeometry | null;
  flaps: HatFlaps | null;
  fin: Record<string, number>;
}

/** The typed head, else the size's nominal one. */
export function hatHead(input: Pick<GarmentInput, 'size' | 'measurements'>): unknown {
  const m = input.measurements;
  if (m && Object.hasOwn(m, 'headCircumference')) return m.headCircumference;
  if (m && Object.hasOwn(m, 'head')) return m.head;
  return hatSize(input.size).nominal;
}

export function hatRequest(garmentId: string, input: GarmentInput): HatRequest {
  return {
    garmentId,
    size: input.size,
    head: hatHead(input) as number,
    fit: (input.fit ?? 'classic') as HatFit,
    crown: (input.crown ?? 'flat') as HatCrown,
    brim: garmentId === EARFLAP_ID ? null : input.brim === 'folded' ? 'folded' : 'ribbed',
    gauge: input.gauge ?? HAT_DEFAULT_GAUGE,
  };
}

/** Each round's count: at most 6 more than the last, never fewer, never past the full crown. */
function nextCount(last: number | null, target: number, full: number): number {
  const floor = last ?? SPOKES;
  return Math.min(full, (last ?? 0) + SPOKES, Math.max(SPOKES * round(target / SPOKES), floor));
}

export function crownCounts(crown: HatCrown, full: number, circumference: number, spi: number, rpi: number): { counts: number[]; complete: boolean } {
  const counts: number[] = [];
  let last: number | null = null;
  const add = (target: number) => {
    last = nextCount(last, target, full);
    counts.push(last);
  };
  if (crown === 'domed') {
    const radius = circumference / TWO_PI;
    const domeRounds = round((circumference / 4) * rpi);
    for (let t = 1; t <= domeRounds && counts.length < MAX_CROWN_ROUNDS; t++) add(full * taylorSin(Math.min(t / rpi / radius, HALF_PI)));
    while ((last ?? 0) < full && counts.length < MAX_CROWN_ROUNDS) add(Infinity);
  } else {
    for (let e = 1; (last ?? 0) < full || counts.length === 0; e++) {
      if (counts.length >= MAX_CROWN_ROUNDS) break;
      add(TWO_PI * (e / rpi) * spi);
    }
  }
  return { counts, complete: counts.length > 0 && counts[counts.length - 1] === full };
}

/** The side view: crown top to brim edge, in inches. */
function sideProfile(geo: { crown: HatCrown; radius: number; crownRounds: number; bodyBeyond: number; rpi: number; brimHeight: number }): Point[] {
  const { radius: j, crownRounds, rpi } = geo;
  const pts: Point[] = [];
  if (geo.crown === 'flat') {
    pts.push([0, 0], [crownRounds / rpi, 0], [j, -geo.bodyBeyond / rpi]);
  } else {
    for (let t = 0; t <= crownRounds; t++) {
      const a = Math.min(t / rpi / j, HALF_PI);
      pts.push([j * taylorSin(a), -j * (1 - taylorCos(a))]);
    }
    pts.push([j, pts[pts.length - 1]![1] - geo.bodyBeyond / rpi]);
  }
  pts.push([j, pts[pts.length - 1]![1] - geo.brimHeight]);
  return pts.map(([x, y]): Point => [three(x), three(y)]);
}

/** Earflap width, length, rows, widths, placement and the edge round's side stitches. */
export function hatFlaps(head: number, stitches: number, spi: number, rpi: number): HatFlaps {
  const quarterU = Math.floor(stitches / 4);
  const width = Math.min(Math.max(6, round((HEAD_PROPORTIONS.earBreadth * head + HAT_RULES.flapWidthMargin) * spi)), quarterU - 4);
  const length = HEAD_PROPORTIONS.earLength * head + HAT_RULES.flapLengthMargin;
  const rows = Math.max(Math.floor(width / 2), round(length * rpi));
  const steps = distributeEvenly(width - 1, rows - 1, round);
  const widths = [width];
  for (const s of steps) widths.push(widths[widths.length - 1]! - s);
  const last = quarterU - FLAP_OFFSET;
  const first = last - width + 1;
  const sideStitches = round((spi / rpi) * (rows - 1));
  return {
    width, length, rows, widths, first, last, mirrorFirst: stitches + 1 - last, mirrorLast: stitches + 1 - first,
    gap: 2 * (quarterU - FLAP_OFFSET - width), sideStitches, sideAdvances: distributeEvenly(sideStitches, rows - 1, round),
    edgingStitches: stitches - 2 * width + 2 * (2 * sideStitches + 3),
  };
}

function hatBrim(head: number, sizeHi: number, folded: boolean, brimHeight: number, stitches: number, spi: number, ribRpi: number): HatBrimGeometry {
  const stretch = 1 + HAT_RULES.ribStretch - 0.03;
  const ratio = Math.min(0.9, Math.max(HAT_RULES.brimRatio, Math.ceil((sizeHi / (head * stretch)) * 100 - 1e-9) / 100));
  const length = ratio * head;
  const width = Math.max(3, round(brimHeight * (folded ? 2 : 1) * spi));
  const rows = 2 * round((length * ribRpi) / 2);
  return { folded, ratio, length, width, rows, advances: distributeEvenly(stitches, rows / 2, round) };
}

export function hatGeometry(req: HatRequest): HatGeometry {
  const g = req.gauge;
  const ribRowsPer4in = g.rowsPer4in * RIB_ROWS_SCALE;
  const spi = g.stitchesPer4in / 4;
  const rpi = g.rowsPer4in / 4;
  const ribRpi = ribRowsPer4in / 4;
  const h = req.head;
  const earflap = req.garmentId === EARFLAP_ID;
  const slouchy = req.garmentId === SLOUCHY_ID;
  const circumference = slouchy ? HAT_RULES.slouchBody * h : h * (1 - HAT_FIT_EASE[req.fit]);
  const stitches = round(circumference * spi);
  const fullCrown = SPOKES * Math.floor(stitches / SPOKES);

  const crownToEar = h / 4 + Math.max(0, HEAD_PROPORTIONS.tragion * h - h / TWO_PI);
  const beanieHeight = quarter(crownToEar + HAT_RULES.earDrop * HEAD_PROPORTIONS.earLength * h);
  const slouch = slouchy ? quarter(HAT_RULES.slouchExtra * h) : 0;
  const height = earflap ? quarter(crownToEar) : beanieHeight + slouch;
  const brimHeight = earflap ? 0 : Math.min(HAT_RULES.brimMax, Math.max(HAT_RULES.brimMin, quarter(HAT_RULES.brimHeightOfHead * h)));
  const bodyRounds = round((height - brimHeight) * rpi);

  const crown = crownCounts(req.crown, fullCrown, circumference, spi, rpi);
  const straight = Math.max(0, bodyRounds - crown.counts.length - (earflap ? 1 : 0));
  const bodyCounts = [...crown.counts, ...new Array<number>(straight).fill(stitches)];
  const radius = circumference / TWO_PI;
  const profile = sideProfile({ crown: req.crown, radius, crownRounds: crown.counts.length, bodyBeyond: bodyRounds - crown.counts.length, rpi, brimHeight });

  const brim = earflap ? null : hatBrim(h, hatSize(req.size).hi, req.brim === 'folded', brimHeight, stitches, spi, ribRpi);
  const flaps = earflap ? hatFlaps(h, stitches, spi, rpi) : null;
  const fin: Record<string, number> = {
    A: three(h), B: three(circumference), C: three(height), D: three(brimHeight), E: three(brim?.length ?? 0), F: three(circumference / PI),
    G: crown.counts.length, H: three(slouch), I: three(flaps?.length ?? 0),
    J: three(flaps ? Math.min(HEAD_PROPORTIONS.earBreadth * h + HAT_RULES.flapWidthMargin, flaps.width / spi) : 0),
    workedCircumference: three(stitches / spi),
  };
  return {
    request: req, gauge: { stitchesPer4in: g.stitchesPer4in, rowsPer4in: g.rowsPer4in, ribRowsPer4in, spi, rpi, ribRpi },
    circumference, stitches, fullCrown, height, brimHeight, slouch, bodyRounds, crownCounts: crown.counts, crownComplete: crown.complete, bodyCounts, profile, brim, flaps, fin,
  };
}

/** The fits a hat offers at a size: the size's fit table, and for the earflap hat room for the gap at the back. */
export function hatFitsOffered(garmentId: string, size: string, fitsOfSize: readonly HatFit[]): HatFit[] {
  if (garmentId === SLOUCHY_ID) return fitsOfSize.includes('classic') ? ['classic'] : [];
  if (garmentId !== EARFLAP_ID) return [...fitsOfSize];
  return fitsOfSize.filter((fit) => {
    const geo = hatGeometry({ garmentId, size, head: hatSize(size).nominal, fit, crown: 'flat', brim: null, gauge: HAT_DEFAULT_GAUGE });
    return geo.flaps !== null && geo.flaps.gap >= 4;
  });
}
