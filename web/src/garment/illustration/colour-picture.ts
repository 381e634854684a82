/** The colour picture and the plain picture of a layered garment, as SVG elements in a flipped 20-units-per-inch space. */
import type { Point } from '../numeric';
import type { GarmentLayer, GarmentLayers } from './layers';
import { RIB_SECTIONS } from './layers';

export const UNITS_PER_INCH = 20;
export const RIDGE_STEP = 0.24;
const INK = '#2b2722';

export interface SvgElement {
  tag: 'path' | 'circle' | 'rect' | 'pattern' | 'polyline' | 'text';
  attrs: Record<string, string | number>;
  children?: SvgElement[];
  /** A text element's words. */
  text?: string;
}

export interface ColourPicture {
  viewBox: [number, number, number, number];
  defs: SvgElement[];
  elements: SvgElement[];
}

const HEX = /^#[0-9a-fA-F]{6}$/;
const channels = (hex: string): [number, number, number] => {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
};
const hexOf = ([r, g, b]: [number, number, number]) => `#${[r, g, b].map((c) => Math.max(0, Math.min(255, Math.round(c))).toString(16).padStart(2, '0')).join('')}`;

export const scaleColour = (hex: string, factor: number) => hexOf(channels(hex).map((c) => c * factor) as [number, number, number]);
export const towardsWhite = (hex: string, amount: number) => hexOf(channels(hex).map((c) => c + (255 - c) * amount) as [number, number, number]);
export const luma = (hex: string) => {
  const [r, g, b] = channels(hex);
  return 0.3 * r + 0.6 * g + 0.1 * b;
};

/** Ridges stand out: lighter on dark colours, darker on light ones. */
export function ridgeColour(hex: string): string {
  return luma(hex) < 0.45 * 255 ? towardsWhite(hex, 0.45) : scaleColour(hex, 0.68);
}

const X = (p: Point) => p[0] * UNITS_PER_INCH;
const Y = (p: Point) => -p[1] * UNITS_PER_INCH;
const ring = (pts: readonly Point[]) => pts.map((p, i) => `${i === 0 ? 'M' : 'L'}${X(p).toFixed(2)} ${Y(p).toFixed(2)}`).join(' ') + ' Z';
const line = (a: Point, b: Point): string => `M${X(a).toFixed(2)} ${Y(a).toFixed(2)} L${X(b).toFixed(2)} ${Y(b).toFixed(2)}`;
const lerp = (a: Point, b: Point, t: number): Point => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
const dist = (a: Point, b: Point) => Math.hypot(b[0] - a[0], b[1] - a[1]);

/** The ridge lines of a ribbed layer, as one path. */
export function ridgeLines(layer: GarmentLayer, along: boolean): string {
  const pts = layer.polygon;
  if (layer.holes && layer.holes[0] && layer.holes[0].length === pts.length) {
    const hole = layer.holes[0];
    return pts.map((p, i) => line(p, hole[i]!)).join(' ');
  }
  if (pts.length === 4) {
    const [a, b, c, d] = pts as [Point, Point, Point, Point];
    // Across: lines from edge a–b to edge d–c, spaced along the band's length; along: the other way.
    const [from1, from2, to1, to2] = along ? [a, d, b, c] : [a, b, d, c];
    const span = Math.max(dist(from1, from2), dist(to1, to2));
    const n = Math.max(2, Math.floor(span / RIDGE_STEP));
    const paths: string[] = [];
    for (let i = 1; i < n; i++) paths.push(line(lerp(from1, from2, i / n), lerp(to1, to2, i / n)));
    return paths.join(' ');
  }
  if (pts.length % 2 === 0 && pts.length >= 6) {
    const half = pts.length / 2;
    const paths: string[] = [];
    for (let i = 1; i < half - 1; i++) paths.push(line(pts[i]!, pts[pts.length - 1 - i]!));
    return paths.join(' ');
  }
  return '';
}

export interface PictureColours {
  /** A section's colour (the body's when it has none). */
  colourOf(section: string): string;
  /** Sections outlined as the chosen part. */
  highlighted?: readonly string[];
  gauge?: { stitchesPerInch: number; rowsPerInch: number };
  /** The plain picture: ribbed layers in the control colour, others in the panel colour, no textures. */
  plain?: { ribbed: string; other: string };
}

const isStripe = (section: string) => section.startsWith('stripe');

export function colourPicture(g: GarmentLayers, colours: PictureColours): ColourPicture {
  const { bounds } = g;
  const viewBox: ColourPicture['viewBox'] = [
    (bounds.minX - 1.2) * UNITS_PER_INCH, -(bounds.maxY + 0.8) * UNITS_PER_INCH,
    (bounds.maxX - bounds.minX + 2.4) * UNITS_PER_INCH, (bounds.maxY - bounds.minY + 1.4) * UNITS_PER_INCH,
  ];
  const spi = colours.gauge?.stitchesPerInch ?? 3.5;
  const rpi = colours.gauge?.rowsPerInch ?? 4;
  const w = UNITS_PER_INCH / spi;
  const h = UNITS_PER_INCH / rpi;
  const defs: SvgElement[] = [];
  const textures = new Map<string, string>();
  const texture = (hex: string) => {
    let id = textures.get(hex);
    if (id) return id;
    id = `st${textures.size}`;
    textures.set(hex, id);
    defs.push({
      tag: 'pattern', attrs: { id, patternUnits: 'userSpaceOnUse', width: w, height: h },
      children: [
        { tag: 'rect', attrs: { x: 0, y: 0, width: w, height: h, fill: hex } },
        { tag: 'rect', attrs: { x: 0, y: 0, width: w, height: h * 0.12, fill: scaleColour(hex, 0.88) } },
        { tag: 'rect', attrs: { x: 0, y: h * 0.12, width: w, height: h * 0.1, fill: towardsWhite(hex, 0.07) } },
      ],
    });
    return id;
  };
  const elements: SvgElement[] = [];
  const highlighted = new Set(colours.highlighted ?? []);
  for (const layer of g.layers) {
    const raw = colours.colourOf(layer.section);
    const base = HEX.test(raw) ? raw : '#808080';
    const colour = layer.shade !== 1 ? scaleColour(base, layer.shade) : base;
    const ribbed = layer.ribbed || RIB_SECTIONS.includes(layer.section);
    const d = [ring(layer.polygon), ...(layer.holes ?? []).map(ring)].join(' ');
    let fill = colour;
    if (colours.plain) fill = ribbed ? colours.plain.ribbed : colours.plain.other;
    else if (!ribbed && !isStripe(layer.section)) fill = `url(#${texture(colour)})`;
    const outlined = layer.outline && !isStripe(layer.section);
    elements.push({
      tag: 'path',
      attrs: {
        d, fill, 'fill-rule': 'evenodd', 'data-section': layer.section,
        ...(outlined ? { stroke: INK, 'stroke-opacity': 0.8, 'stroke-width': 1.5, 'vector-effect': 'non-scaling-stroke' } : {}),
      },
    });
    if (ribbed && !layer.noRidges) {
      const ridges = ridgeLines(layer, layer.ridgesAlong || layer.section === 'cuffs');
      if (ridges) elements.push({ tag: 'path', attrs: { d: ridges, fill: 'none', stroke: colours.plain ? INK : ridgeColour(colour), 'stroke-width': 1, 'data-ridges': layer.section } });
    }
    if (highlighted.has(layer.section)) {
      elements.push({ tag: 'path', attrs: { d, fill: 'none', stroke: 'var(--color-accent)', 'stroke-width': 3, 'stroke-dasharray': '7 5', 'vector-effect': 'non-scaling-stroke' } });
    }
  }
  for (const r of g.ribs) elements.push({ tag: 'polyline', attrs: { points: r.map((p) => `${X(p)},${Y(p)}`).join(' '), fill: 'none', stroke: INK, 'stroke-opacity': 0.45, 'stroke-width': 1 } });
  for (const s of g.seams) elements.push({ tag: 'polyline', attrs: { points: s.map((p) => `${X(p)},${Y(p)}`).join(' '), fill: 'none', stroke: INK, 'stroke-opacity': 0.45, 'stroke-width': 1.2, 'vector-effect': 'non-scaling-stroke' } });
  for (const s of g.slits) elements.push({ tag: 'polyline', attrs: { points: s.map((p) => `${X(p)},${Y(p)}`).join(' '), fill: 'none', stroke: INK, 'stroke-opacity': 0.85, 'stroke-width': 2.2, 'stroke-linecap': 'round' } });
  for (const z of g.zippers) {
    const points = z.path.map((p) => `${X(p)},${Y(p)}`).join(' ');
    elements.push({ tag: 'polyline', attrs: { points, fill: 'none', stroke: '#2b2722', 'stroke-width': z.halfWidth * 2 * UNITS_PER_INCH } });
    elements.push({ tag: 'polyline', attrs: { points, fill: 'none', stroke: HEX.test(z.colour) ? z.colour : '#c0c0c0', 'stroke-width': z.halfWidth * UNITS_PER_INCH, 'stroke-dasharray': `${0.063 * UNITS_PER_INCH} ${0.077 * UNITS_PER_INCH}` } });
  }
  for (const s of g.snaps) {
    elements.push({ tag: 'circle', attrs: { cx: X(s), cy: Y(s), r: 0.3 * UNITS_PER_INCH, fill: '#d8d4cc', stroke: INK, 'stroke-width': 1 } });
    elements.push({ tag: 'circle', attrs: { cx: X(s), cy: Y(s), r: 0.12 * UNITS_PER_INCH, fill: INK } });
  }
  if (g.zone) {
    const { cx, cy, w: zw, h: zh } = g.zone;
    elements.push({ tag: 'rect', attrs: { x: (cx - zw / 2) * UNITS_PER_INCH, y: -(cy + zh / 2) * UNITS_PER_INCH, width: zw * UNITS_PER_INCH, height: zh * UNITS_PER_INCH, rx: 8, fill: 'none', stroke: INK, 'stroke-dasharray': '6 4' } });
  }
  return { viewBox, defs, elements };
}

/** The scale bar's length: the largest of 10, 5, 2 or 1 units that fits the room left (width less 64 px). */
export function scaleBarUnits(pictureWidthPx: number, pxPerUnit: number): number | null {
  const room = pictureWidthPx - 64;
  return [10, 5, 2, 1].find((n) => n * pxPerUnit <= room) ?? null;
}
