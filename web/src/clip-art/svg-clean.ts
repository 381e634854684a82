/**
 * A user's SVG rebuilt from allow-lists before it is drawn: known shapes and
 * paint only, values of plain characters that refer to nothing outside the
 * drawing, bounded size, count and depth, and strokes and dashes that cannot
 * make the rasteriser work without end.
 */
import { GraphicImportError } from './import-errors';

export const MAX_SVG_CHARS = 2_097_152;
export const MAX_SVG_ELEMENTS = 10_000;
export const MAX_SVG_DEPTH = 64;
export const MAX_DASHES = 128;
export const MAX_SIDE = 16_384;
export const MAX_PIXELS = 16_000_000;

const SVG_NS = 'http://www.w3.org/2000/svg';
const ELEMENTS = new Set([
  'svg', 'g', 'defs', 'path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon',
  'linearGradient', 'radialGradient', 'stop', 'clipPath', 'text', 'tspan', 'title', 'desc',
]);
const TEXT_ELEMENTS = new Set(['text', 'tspan', 'title', 'desc']);
const GEOMETRY = new Set([
  'id', 'viewBox', 'x', 'y', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'r', 'rx', 'ry', 'fx', 'fy', 'dx', 'dy', 'width', 'height',
  'd', 'points', 'transform', 'gradientUnits', 'gradientTransform', 'spreadMethod', 'clipPathUnits', 'offset', 'preserveAspectRatio',
]);
const PAINT = new Set([
  'fill', 'stroke', 'fill-rule', 'clip-rule', 'clip-path', 'stroke-width', 'stroke-linecap', 'stroke-linejoin', 'stroke-miterlimit',
  'stroke-dasharray', 'stroke-dashoffset', 'opacity', 'fill-opacity', 'stroke-opacity', 'stop-color', 'stop-opacity', 'font-family',
  'font-size', 'font-weight', 'font-style', 'text-anchor', 'dominant-baseline', 'letter-spacing',
]);

const PLAIN = /^[A-Za-z0-9 .,%#+()-]*$/;
const FONT_FAMILY = /^\s*[A-Za-z0-9 -]+(\s*,\s*[A-Za-z0-9 -]+)*\s*$/;
const LOCAL_URL = /^url\(#[A-Za-z0-9.-]+\)$/;
const UNITS: Readonly<Record<string, number>> = { '': 1, px: 1, mm: 96 / 25.4, cm: 96 / 2.54, in: 96, pt: 96 / 72, pc: 16 };

/** A value of plain characters whose every url(…) points into the drawing; null when it does not qualify. */
function cleanValue(name: string, raw: string): string | null {
  const value = raw.trim();
  if (name === 'font-family') return FONT_FAMILY.test(value) ? value : null;
  if (!PLAIN.test(value)) return null;
  const refs = value.match(/url\([^)]*\)?/gi) ?? [];
  if (refs.some((r) => !LOCAL_URL.test(r))) return null;
  if (/url/i.test(value.replace(/url\(#[A-Za-z0-9.-]+\)/g, ''))) return null;
  return value;
}

function numbers(text: string): number[] {
  return text.trim() === '' ? [] : text.trim().split(/[\s,]+/).map(Number);
}

/** A length in pixels; % of `whole`; null when it is not one. */
function length(text: string | null, whole: number): number | null {
  if (text === null) return null;
  const m = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*(px|mm|cm|in|pt|pc|%)?\s*$/i.exec(text);
  if (!m) return null;
  const n = Number(m[1]);
  const unit = (m[2] ?? '').toLowerCase();
  const px = unit === '%' ? (n / 100) * whole : n * UNITS[unit]!;
  return Number.isFinite(px) ? px : null;
}

/** How much a transform list scales, roughly (the root of its determinant's size). */
function transformScale(text: string): number {
  let scale = 1;
  for (const m of text.matchAll(/(matrix|scale)\s*\(([^)]*)\)/gi)) {
    const n = numbers(m[2]!);
    if (m[1]!.toLowerCase() === 'scale') scale *= Math.sqrt(Math.abs((n[0] ?? 1) * (n[1] ?? n[0] ?? 1)));
    else if (n.length === 6) scale *= Math.sqrt(Math.abs(n[0]! * n[3]! - n[1]! * n[2]!));
  }
  return Number.isFinite(scale) ? scale : 0;
}

export interface CleanSvg {
  svg: string;
  width: number;
  height: number;
}

/** Element count and depth, walked without recursion. */
function checkShape(root: Element): void {
  let count = 0;
  const stack: [Element, number][] = [[root, 1]];
  while (stack.length) {
    const [el, depth] = stack.pop()!;
    if (++count > MAX_SVG_ELEMENTS || depth > MAX_SVG_DEPTH) throw new GraphicImportError('tooBig');
    // Sibling links, not `children`: walking that live collection is quadratic in some DOMs.
    for (let child = el.firstChild; child; child = child.nextSibling) if (child.nodeType === 1) stack.push([child as Element, depth + 1]);
  }
}

export function cleanSvg(text: string): CleanSvg {
  if (text.length > MAX_SVG_CHARS) throw new GraphicImportError('tooBig');
  if (/<!DOCTYPE|<!ENTITY/i.test(text)) throw new GraphicImportError('unreadable');
  const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
  const root = doc.documentElement;
  if (!root || root.localName !== 'svg' || root.namespaceURI !== SVG_NS || doc.getElementsByTagName('parsererror').length > 0) {
    throw new GraphicImportError('unreadable');
  }
  checkShape(root);

  // The drawing's size: its own, else the view box's, else 300 × 150.
  let viewBox: number[] | null = null;
  const vbText = root.getAttribute('viewBox');
  if (vbText !== null) {
    viewBox = numbers(vbText);
    if (viewBox.length !== 4 || !viewBox.every(Number.isFinite) || !(viewBox[2]! > 0 && viewBox[3]! > 0)) throw new GraphicImportError('unreadable');
  }
  const width = length(root.getAttribute('width'), viewBox?.[2] ?? 300) ?? viewBox?.[2] ?? 300;
  const height = length(root.getAttribute('height'), viewBox?.[3] ?? 150) ?? viewBox?.[3] ?? 150;
  if (!(width > 0 && height > 0)) throw new GraphicImportError('unreadable');
  if (width > MAX_SIDE || height > MAX_SIDE || width * height > MAX_PIXELS) throw new GraphicImportError('tooBig');
  const side = Math.max(viewBox ? Math.max(viewBox[2]!, viewBox[3]!) : Math.max(width, height), 1e-9);
  const strokeCap = 4 * side;

  // The copy is written straight out as text: building a second document and serialising it costs several times more.
  const parts: string[] = [];
  const copy = (from: Element, scale: number, rootSize?: { width: number; height: number }) => {
    const props = new Map<string, string>();
    for (const attr of from.attributes) {
      if (attr.namespaceURI !== null) continue;
      if (GEOMETRY.has(attr.name) || PAINT.has(attr.name)) props.set(attr.name, attr.value);
    }
    // Declarations in `style` count as attributes of the same names.
    const style = from.getAttribute('style');
    if (style !== null) {
      for (const declaration of style.split(';')) {
        const colon = declaration.indexOf(':');
        if (colon < 0) continue;
        const name = declaration.slice(0, colon).trim().toLowerCase();
        if (PAINT.has(name)) props.set(name, declaration.slice(colon + 1));
      }
    }
    const transform = props.get('transform');
    const ownScale = transform === undefined ? scale : scale * transformScale(transform);
    const kept = new Map<string, string>();
    for (const [name, raw] of props) {
      let value = cleanValue(name, raw);
      if (value === null) continue;
      if (name === 'stroke-width' || name === 'stroke-dashoffset') {
        const n = length(value, side);
        if (n === null) continue;
        value = String(Math.max(-strokeCap, Math.min(strokeCap, n)));
      } else if (name === 'stroke-miterlimit') {
        const n = Number(value);
        if (!Number.isFinite(n)) continue;
        value = String(Math.max(1, Math.min(32, n)));
      } else if (name === 'stroke-dasharray' && value !== 'none') {
        const dashes = value.split(/[\s,]+/).filter(Boolean).map((d) => length(d, side));
        if (dashes.length > MAX_DASHES) throw new GraphicImportError('tooBig');
        const tiny = side / 512;
        if (dashes.some((d) => d === null || d < 0) || dashes.every((d) => d === 0) || dashes.some((d) => d! < tiny)) continue;
        if (ownScale < 1 / 512 || ownScale > 512) continue;
      }
      kept.set(name, value);
    }
    if (rootSize) {
      kept.set('width', String(rootSize.width));
      kept.set('height', String(rootSize.height));
    }
    const name = from.localName;
    parts.push('<', name);
    if (rootSize) parts.push(` xmlns="${SVG_NS}"`);
    for (const [attr, value] of kept) parts.push(' ', attr, '="', escapeXml(value, true), '"');
    const start = parts.length;
    parts.push('>');
    for (let child = from.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3 || child.nodeType === 4) {
        if (TEXT_ELEMENTS.has(name)) parts.push(escapeXml(child.textContent ?? '', false));
      } else if (child.nodeType === 1) {
        const el = child as Element;
        if (el.namespaceURI !== SVG_NS || !ELEMENTS.has(el.localName)) continue;
        copy(el, ownScale);
      }
    }
    if (parts.length === start + 1) parts[start] = '/>';
    else parts.push('</', name, '>');
  };
  copy(root, 1, { width, height });
  return { svg: parts.join(''), width, height };
}

/** Text made safe inside an element or (with quotes) an attribute value. */
function escapeXml(text: string, attribute: boolean): string {
  const escaped = text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  return attribute ? escaped.replace(/"/g, '&quot;').replace(/\t/g, '&#9;').replace(/\n/g, '&#10;').replace(/\r/g, '&#13;') : escaped.replace(/\r/g, '&#13;');
}
