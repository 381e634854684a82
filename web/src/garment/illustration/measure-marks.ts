/** The measuring figure's marks: where each numbered body measurement sits on the plain picture, in inches. */
import type { Point } from '../numeric';
import type { GarmentLayers } from './layers';
import { UNITS_PER_INCH, type SvgElement } from './colour-picture';

export interface MeasuringMark {
  pts: Point[];
  /** A girth: a hook arrow at the end. */
  wrap?: boolean;
  noTicks?: boolean;
  dot?: boolean;
  /** Where the number badge sits. */
  chip: Point;
}

/** Heights and half widths of a top, the figure's anchors. */
export interface TopAnchors {
  yHps: number;
  ySp: number;
  yUa: number;
  c2: number;
  d2: number;
  hemMidY: number;
  waistY: number;
}

const boundsOfLayers = (g: GarmentLayers, test: (section: string, id: string) => boolean) => {
  let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  for (const l of g.layers) {
    if (!test(l.section, l.id)) continue;
    for (const [x, y] of l.polygon) {
      minX = Math.min(minX, x); maxX = Math.max(maxX, x); minY = Math.min(minY, y); maxY = Math.max(maxY, y);
    }
  }
  return Number.isFinite(minX) ? { minX, maxX, minY, maxY } : null;
};

/** A top's anchors from its picture and finished sizes (C across the shoulders, D across the chest, I the armhole depth). */
export function topAnchors(g: GarmentLayers): TopAnchors | null {
  const body = boundsOfLayers(g, (s) => s === 'body');
  const band = boundsOfLayers(g, (s) => s === 'waistband' || s === 'hem');
  const f = g.finished;
  if (!body || f.C === undefined || f.D === undefined || f.I === undefined) return null;
  const yHps = body.maxY;
  const ySp = yHps - Math.min(3, f.I * 0.2);
  const yUa = ySp - f.I;
  const hemMidY = band ? (band.minY + band.maxY) / 2 : body.minY + 1;
  return { yHps, ySp, yUa, c2: f.C / 2, d2: f.D / 2, hemMidY, waistY: (hemMidY + yUa) / 2 };
}

/** The default marks of a top's fields. */
export function topMarks(g: GarmentLayers, a: TopAnchors): Record<string, MeasuringMark> {
  const cuff = boundsOfLayers(g, (s, id) => s === 'cuffs' && !id.includes('left') && !id.includes('-1'));
  const cuffMid: Point | null = cuff ? [(cuff.minX + cuff.maxX) / 2, (cuff.minY + cuff.maxY) / 2] : null;
  const across = (y: number, half: number, wrap = true): MeasuringMark => ({ pts: [[-half, y], [half, y]], wrap, chip: [0, y] });
  const marks: Record<string, MeasuringMark> = {
    chest: across(a.yUa - 1, a.d2),
    bust: across(a.yUa - 1, a.d2),
    waist: across(a.waistY, a.d2),
    hips: across(a.hemMidY, a.d2),
    crossBack: { ...across(a.ySp - 0.5, a.c2, false), chip: [0, a.ySp - 0.5] },
    armholeDepth: { pts: [[a.c2, a.ySp], [a.c2, a.yUa]], chip: [a.c2, (a.ySp + a.yUa) / 2] },
    backWaistLength: { pts: [[0, a.yHps], [0, a.waistY]], dot: true, chip: [0, (a.yHps + a.waistY) / 2] },
  };
  const arm = upperArmMark(g, a.yUa);
  if (arm) marks.upperArm = arm;
  const apex = landmarkOf(g, 'apex');
  if (apex) marks.bustPointSpacing = apexMark(apex);
  if (cuffMid) {
    marks.neckToWrist = { pts: [[0, a.yHps], [a.c2, a.ySp], cuffMid], dot: true, noTicks: true, chip: [a.c2, a.ySp] };
    marks.sleeveToUnderarm = { pts: [[a.d2, a.yUa], cuffMid], chip: [(a.d2 + cuffMid[0]) / 2, (a.yUa + cuffMid[1]) / 2] };
  }
  return marks;
}

/** A hat's head mark: around the crown just above the brim. */
export function hatMarks(g: GarmentLayers): Record<string, MeasuringMark> {
  const body = boundsOfLayers(g, (s) => s === 'body');
  if (!body) return {};
  const y = body.minY + 0.75;
  return { head: { pts: [[body.minX, y], [body.maxX, y]], wrap: true, chip: [0, y] } };
}

/** The x where a polygon's edges cross height y, sorted (an edge counts when exactly one end lies at or below y). */
function crossings(poly: readonly Point[], y: number): number[] {
  const xs: number[] = [];
  for (let i = 0; i < poly.length; i++) {
    const [x1, y1] = poly[i]!;
    const [x2, y2] = poly[(i + 1) % poly.length]!;
    if (y1 <= y !== y2 <= y) xs.push(x1 + ((y - y1) * (x2 - x1)) / (y2 - y1));
  }
  return xs.sort((a, b) => a - b);
}

const across = (y: number, x0: number, x1: number, wrap: boolean, chipX = (x0 + x1) / 2): MeasuringMark => ({ pts: [[x0, y], [x1, y]], ...(wrap ? { wrap } : {}), chip: [chipX, y] });
const down = (x: number, y0: number, y1: number, dot = false): MeasuringMark => ({ pts: [[x, y0], [x, y1]], ...(dot ? { dot } : {}), chip: [x, (y0 + y1) / 2] });
const landmarkOf = (g: GarmentLayers, id: string) => g.landmarks?.find((l) => l.id === id);

/** How far down from the underarm the upper arm is looked for, in steps of half an inch. */
const UPPER_ARM_SCAN = { step: 0.5, reach: 8, wide: 1.5 } as const;

/**
 * The upper arm across the right-hand sleeve: at the first height below the
 * underarm where the sleeve shows wider than 1.5 in beside the body (the
 * sleeve's top lies under the body, so only what shows past the body's edge
 * counts). A sleeve that never shows that wide within 8 in is measured where it
 * shows widest, so the number still has its line.
 */
export function upperArmMark(g: GarmentLayers, yUa: number): MeasuringMark | null {
  const sleeves = g.layers.filter((l) => l.section === 'sleeves');
  const right = sleeves.reduce<(typeof sleeves)[number] | null>((best, l) => {
    const maxX = Math.max(...l.polygon.map((p) => p[0]));
    return !best || maxX > Math.max(...best.polygon.map((p) => p[0])) ? l : best;
  }, null);
  if (!right) return null;
  const bodies = g.layers.filter((l) => l.section === 'body');
  let widest: { y: number; x0: number; x1: number } | null = null;
  for (let k = 1; k * UPPER_ARM_SCAN.step <= UPPER_ARM_SCAN.reach; k++) {
    const y = yUa - k * UPPER_ARM_SCAN.step;
    const xs = crossings(right.polygon, y);
    if (xs.length < 2) continue;
    const edge = Math.max(-Infinity, ...bodies.flatMap((b) => crossings(b.polygon, y)));
    const x0 = Math.max(xs[0]!, edge), x1 = xs.at(-1)!;
    if (x1 - x0 > UPPER_ARM_SCAN.wide) return across(y, x0, x1, true);
    if (x1 > x0 && (!widest || x1 - x0 > widest.x1 - widest.x0)) widest = { y, x0, x1 };
  }
  return widest && across(widest.y, widest.x0, widest.x1, true);
}

/**
 * The bust-point spacing between the two points, a start dot on one. The
 * points lie on the bust line, so the badge sits an inch under the line,
 * clear of the bust's own.
 */
const apexMark = (apex: { y: number; halfWidth: number }): MeasuringMark => ({ pts: [[-apex.halfWidth, apex.y], [apex.halfWidth, apex.y]], dot: true, chip: [0, apex.y - 1] });

/** A scarf's width across its hanging end and its length down it; an infinity scarf's width through the band and its length around the loop. */
export function scarfMarks(g: GarmentLayers): Record<string, MeasuringMark> {
  const end = boundsOfLayers(g, (_s, id) => id === 'worn-end');
  if (end) {
    const y = end.minY + Math.min(1, (end.maxY - end.minY) / 3);
    return { width: across(y, end.minX, end.maxX, false), length: down(end.maxX, end.minY, g.bounds.maxY) };
  }
  const loop = g.layers.find((l) => l.section === 'body');
  const b = loop && boundsOfLayers(g, (_s, id) => id === loop.id);
  if (!loop || !b) return {};
  const inner = loop.holes?.[0] ? Math.min(...loop.holes[0].map((p) => p[1])) : b.minY + (b.maxY - b.minY) / 4;
  return { width: down(0, b.minY, inner), length: across((b.minY + b.maxY) / 2, b.minX, b.maxX, true) };
}

/** A poncho's neck opening around the neck finish, shoulders under it, the drape from the back neck to the edge, its length and the chest. */
export function ponchoMarks(g: GarmentLayers): Record<string, MeasuringMark> {
  const neck = boundsOfLayers(g, (s) => s === 'neck');
  const body = g.layers.find((l) => l.section === 'body');
  const b = body && boundsOfLayers(g, (_s, id) => id === body.id);
  if (!neck || !body || !b) return {};
  const nx = (neck.maxX - neck.minX) / 2;
  // Where the drape ends: the body's outermost point on the right, the highest of them.
  const outer = body.polygon.filter((p) => p[0] >= b.maxX - 1e-6).sort((p, q) => q[1] - p[1])[0]!;
  const chestY = neck.minY - Math.min(9, (neck.minY - b.minY) * 0.45);
  const chest = crossings(body.polygon, chestY);
  const shoulder = Math.min(b.maxX, nx * 1.6);
  return {
    head: across((neck.minY + neck.maxY) / 2, neck.minX, neck.maxX, true),
    crossBack: across(neck.minY - 0.75, -shoulder, shoulder, false),
    neckToWrist: { pts: [[0, neck.maxY], [nx, neck.minY], outer], dot: true, noTicks: true, chip: [(nx + outer[0]) / 2, (neck.minY + outer[1]) / 2] },
    backWaistLength: down(-nx / 2, neck.minY, b.minY, true),
    ...(chest.length >= 2 ? { chest: across(chestY, chest[0]!, chest.at(-1)!, true, chest.at(-1)! / 2) } : {}),
  };
}

/** Pants and overalls: waist, hip, rise down the centre, and on the right leg the inseam, thigh, knee and ankle. */
export function legMarks(g: GarmentLayers): Record<string, MeasuringMark> {
  const [waist, hip, fork, knee] = ['waist', 'hip', 'fork', 'knee'].map((id) => landmarkOf(g, id));
  const body = g.layers.find((l) => l.section === 'body');
  if (!waist || !hip || !fork || !body) return {};
  const bottom = Math.min(...body.polygon.map((p) => p[1]));
  // The right leg's inner and outer edge at a height below the fork.
  const leg = (y: number): [number, number] | null => {
    const xs = crossings(body.polygon, y).filter((x) => x > -1e-6);
    return xs.length >= 2 ? [xs[0]!, xs.at(-1)!] : null;
  };
  const marks: Record<string, MeasuringMark> = {
    waist: across(waist.y, -waist.halfWidth, waist.halfWidth, true),
    hip: across(hip.y, -hip.halfWidth, hip.halfWidth, true, hip.halfWidth / 2),
    rise: down(0, waist.y, fork.y),
  };
  const top = leg(fork.y - 1);
  const low = leg(bottom + 0.05);
  if (top && low) marks.inseam = { pts: [[top[0], fork.y - 1], [low[0], bottom]], chip: [(top[0] + low[0]) / 2, (fork.y - 1 + bottom) / 2] };
  if (top) marks.thigh = across(fork.y - 1, top[0], top[1], true);
  const k = knee && leg(knee.y);
  if (k) marks.knee = across(knee!.y, k[0], k[1], true);
  const cuff = boundsOfLayers(g, (s, id) => s === 'cuffs' && !id.includes('-1'));
  if (cuff) marks.ankle = across((cuff.minY + cuff.maxY) / 2, cuff.minX, cuff.maxX, true);
  else if (low) marks.ankle = across(bottom + 0.05, low[0], low[1], true);
  return marks;
}

/** A skirt's waist across the band, hip, and the hip depth from the waist down. */
export function skirtMarks(g: GarmentLayers): Record<string, MeasuringMark> {
  const [waist, hip, band] = ['waist', 'hip', 'bandBottom'].map((id) => landmarkOf(g, id));
  if (!waist || !hip) return {};
  return {
    waist: across(band ? (band.y + waist.y) / 2 : waist.y, -waist.halfWidth, waist.halfWidth, true),
    hip: across(hip.y, -hip.halfWidth, hip.halfWidth, true, hip.halfWidth / 2),
    hipDepth: down(0, waist.y, hip.y),
  };
}

/** A dress's girths, cross back, armhole at the shoulder point, back waist length, the skirt's length and hip depth, and the bust points. */
export function dressMarks(g: GarmentLayers): Record<string, MeasuringMark> {
  const [bust, waist, hip, underarm, top] = ['bust', 'waist', 'hip', 'underarm', 'top'].map((id) => landmarkOf(g, id));
  if (!bust || !waist || !hip || !underarm || !top) return {};
  const marks: Record<string, MeasuringMark> = {
    bust: across(bust.y, -bust.halfWidth, bust.halfWidth, true, bust.halfWidth / 2),
    waist: across(waist.y, -waist.halfWidth, waist.halfWidth, true, waist.halfWidth / 2),
    hips: across(hip.y, -hip.halfWidth, hip.halfWidth, true),
    crossBack: across(top.y - 0.5, -top.halfWidth, top.halfWidth, false, top.halfWidth / 2),
    backWaistLength: down(0, top.y, waist.y, true),
    skirtLength: down(hip.halfWidth * 0.6, waist.y, g.bounds.minY),
    hipDepth: down(-hip.halfWidth * 0.6, waist.y, hip.y),
  };
  // The shoulder point: the bodice's outermost point on the right above the middle of the armhole.
  const bodice = g.layers.find((l) => l.section === 'body');
  const tip = bodice?.polygon.filter((p) => p[0] > 0 && p[1] >= (underarm.y + top.y) / 2).sort((p, q) => q[0] - p[0])[0];
  if (tip) marks.armholeDepth = down(tip[0], tip[1], underarm.y);
  const apex = landmarkOf(g, 'apex');
  if (apex) marks.bustPointSpacing = apexMark(apex);
  return marks;
}

/** The zip hoodie's chest, hips, upper arm, raglan depth, neck to wrist, back length and the head around the hood. */
export function hoodieMarks(g: GarmentLayers): Record<string, MeasuringMark> {
  const body = boundsOfLayers(g, (s) => s === 'body');
  const f = g.finished;
  if (!body || f.bodyWidth === undefined || f.raglanDepth === undefined) return {};
  const half = f.bodyWidth / 2;
  const yUa = body.maxY - f.raglanDepth;
  const hem = boundsOfLayers(g, (s) => s === 'hem');
  const hood = boundsOfLayers(g, (s) => s === 'hood');
  const cuff = boundsOfLayers(g, (s, id) => s === 'cuffs' && id.includes('left'));
  const marks: Record<string, MeasuringMark> = {
    chest: across(yUa - 1, -half, half, true, half / 2),
    armholeDepth: down(half, body.maxY, yUa),
    backWaistLength: down(0, body.maxY, hem ? hem.maxY : body.minY, true),
  };
  const arm = upperArmMark(g, yUa);
  if (arm) marks.upperArm = arm;
  if (hem) marks.hips = across((hem.minY + hem.maxY) / 2, -half, half, true, half / 2);
  if (hood) marks.headCircumference = across((hood.minY + hood.maxY) / 2, hood.minX, hood.maxX, true, hood.maxX / 2);
  if (cuff) marks.neckToWrist = { pts: [[0, body.maxY], [(cuff.minX + cuff.maxX) / 2, (cuff.minY + cuff.maxY) / 2]], dot: true, noTicks: true, chip: [cuff.minX, (body.maxY + cuff.maxY) / 2] };
  return marks;
}

const X = (p: Point) => p[0] * UNITS_PER_INCH;
const Y = (p: Point) => -p[1] * UNITS_PER_INCH;

/**
 * The marks drawn over the plain picture: dashed lines (accent and thicker when
 * selected), end ticks of 0.35 in, hook arrows for girths, start dots and number
 * badges, shrunk with small pictures (between 0.25 and 1 of the width over 700).
 */
export function markElements(marks: readonly { n: number; mark: MeasuringMark }[], selected: number | null, pictureWidthPx: number): SvgElement[] {
  const k = Math.max(0.25, Math.min(1, pictureWidthPx / 700));
  const out: SvgElement[] = [];
  for (const { n, mark } of marks) {
    const on = n === selected;
    const stroke = on ? 'var(--color-accent)' : '#2b2722';
    const points = mark.pts.map((p) => `${X(p)},${Y(p)}`).join(' ');
    out.push({ tag: 'polyline', attrs: { points, fill: 'none', stroke, 'stroke-width': (on ? 3 : 1.5) / k, 'stroke-dasharray': `${7 / k} ${5 / k}`, 'data-mark': n } });
    const ends = [[mark.pts[0]!, mark.pts[1]!], [mark.pts.at(-1)!, mark.pts.at(-2)!]] as const;
    if (!mark.noTicks) {
      for (const [p, q] of ends) {
        const len = Math.hypot(q[0] - p[0], q[1] - p[1]) || 1;
        const nx = (-(q[1] - p[1]) / len) * 0.175;
        const ny = ((q[0] - p[0]) / len) * 0.175;
        out.push({ tag: 'polyline', attrs: { points: `${X([p[0] - nx, p[1] - ny])},${Y([p[0] - nx, p[1] - ny])} ${X([p[0] + nx, p[1] + ny])},${Y([p[0] + nx, p[1] + ny])}`, stroke, 'stroke-width': 1.5 / k } });
      }
    }
    if (mark.wrap) {
      const [p] = ends[1];
      out.push({ tag: 'path', attrs: { d: `M${X(p)} ${Y(p)} q ${10 / k} ${-8 / k} ${4 / k} ${-16 / k}`, fill: 'none', stroke, 'stroke-width': 1.5 / k } });
    }
    if (mark.dot) out.push({ tag: 'circle', attrs: { cx: X(mark.pts[0]!), cy: Y(mark.pts[0]!), r: 3 / k, fill: stroke } });
    out.push({ tag: 'circle', attrs: { cx: X(mark.chip), cy: Y(mark.chip), r: 9 / k, fill: on ? 'var(--color-accent)' : '#ffffff', stroke, 'stroke-width': 1.2 / k } });
    out.push({ tag: 'text', attrs: { x: X(mark.chip), y: Y(mark.chip), 'text-anchor': 'middle', 'dominant-baseline': 'central', 'font-size': 11 / k, fill: on ? '#ffffff' : '#2b2722' }, text: String(n) });
  }
  return out;
}
