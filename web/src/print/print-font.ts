/**
 * The TrueType reader behind printed pages: metrics, advances, the Unicode
 * map and glyph outlines, so that the page preview and the PDF measure text
 * the same way. Every read is checked against the file's length, so a
 * damaged or hostile file is refused with a `FontError` instead of reading
 * past its end, and the work is bounded by the file's size.
 */
import type { PathCommand } from '../render/svg-path';
import { subsetTrueType } from './font-subset';
import { FontBytes, FontError } from './font-bytes';

export { FontError } from './font-bytes';

export interface PrintFontMetrics {
  unitsPerEm: number;
  ascender: number;
  descender: number;
  capHeight: number;
  bbox: { xMin: number; yMin: number; xMax: number; yMax: number };
  /** Degrees. */
  italicAngle: number;
  fixedPitch: boolean;
  weight: number;
}

export interface TableRecord { offset: number; length: number }

/** A composite glyph may nest this deep; deeper parts are left out. */
const MAX_COMPOSITE_DEPTH = 8;
/** Outline points and components one glyph may expand to; a glyph beyond it is cut short. */
const MAX_OUTLINE_POINTS = 1 << 20;
/** Code points a cmap may map in all; more means a damaged table. */
const MAX_CMAP_CODES = 0x110000;
const DEFAULT_POSTSCRIPT_NAME = 'QuilloraFont';

export class PrintFont {
  private readonly outlines = new Map<number, PathCommand[]>();

  readonly bytes: Uint8Array;
  readonly postScriptName: string;
  readonly metrics: PrintFontMetrics;
  readonly numGlyphs: number;
  readonly tables: ReadonlyMap<string, TableRecord>;
  readonly unicodeMap: ReadonlyMap<number, number>;
  /** numGlyphs + 1 byte offsets into glyf. */
  readonly glyphOffsets: Uint32Array;
  private readonly advances: Uint16Array;

  /** Reads a TrueType file; a file that is not one, or is damaged, fails with `FontError`. */
  constructor(bytes: Uint8Array) {
    const read = readPrintFont(bytes);
    this.bytes = bytes;
    this.postScriptName = read.postScriptName;
    this.metrics = read.metrics;
    this.numGlyphs = read.numGlyphs;
    this.tables = read.tables;
    this.unicodeMap = read.unicodeMap;
    this.glyphOffsets = read.glyphOffsets;
    this.advances = read.advances;
  }

  glyphId(codePoint: number): number {
    return this.unicodeMap.get(codePoint) ?? 0;
  }

  hasGlyph(codePoint: number): boolean {
    return this.unicodeMap.has(codePoint);
  }

  advance(glyphId: number): number {
    return Number.isInteger(glyphId) && glyphId >= 0 && glyphId < this.numGlyphs ? this.advances[glyphId] : 0;
  }

  /** The glyph of each code point of the text, 0 where the font has none. */
  glyphs(text: string): number[] {
    const ids: number[] = [];
    for (const ch of text) ids.push(this.glyphId(ch.codePointAt(0)!));
    return ids;
  }

  /** The width of the text at this size, in the size's units; no kerning, no shaping. */
  measure(text: string, size: number): number {
    let units = 0;
    for (const id of this.glyphs(text)) units += this.advance(id);
    return (units * size) / this.metrics.unitsPerEm;
  }

  /** The glyph's outline in font units, y upwards; empty for an empty or unknown glyph. */
  outline(glyphId: number): PathCommand[] {
    const cached = this.outlines.get(glyphId);
    if (cached) return cached;
    const out: PathCommand[] = [];
    if (Number.isInteger(glyphId) && glyphId >= 0 && glyphId < this.numGlyphs) {
      const budget = { points: MAX_OUTLINE_POINTS };
      this.appendOutline(out, glyphId, [1, 0, 0, 1, 0, 0], 0, budget);
    }
    this.outlines.set(glyphId, out);
    return out;
  }

  /** A smaller TrueType file holding glyph 0, these glyphs and their components, under the same ids. */
  subset(glyphIds: Iterable<number>): Uint8Array {
    return subsetTrueType(this, glyphIds);
  }

  /** The glyph's bytes inside glyf (empty for an empty glyph). */
  glyphData(glyphId: number): Uint8Array {
    const glyf = this.tables.get('glyf')!;
    const start = this.glyphOffsets[glyphId];
    const end = this.glyphOffsets[glyphId + 1];
    return this.bytes.subarray(glyf.offset + start, glyf.offset + end);
  }

  /** The glyph ids a composite glyph is built from (none for a simple glyph). */
  components(glyphId: number): number[] {
    const data = this.glyphData(glyphId);
    if (data.length < 10) return [];
    const r = new FontBytes(data);
    if (r.i16(0) >= 0) return [];
    const ids: number[] = [];
    forEachComponent(r, (component) => ids.push(component.glyphId));
    return ids;
  }

  private appendOutline(out: PathCommand[], glyphId: number, m: Affine, depth: number, budget: { points: number }): void {
    const data = this.glyphData(glyphId);
    if (data.length === 0) return;
    const r = new FontBytes(data);
    const contours = r.i16(0);
    if (contours >= 0) {
      appendSimpleOutline(out, r, contours, m, budget);
      return;
    }
    if (depth >= MAX_COMPOSITE_DEPTH) return;
    forEachComponent(r, (component) => {
      // Every component counts against the budget, so parts repeated at every level cannot multiply the work.
      budget.points -= 1;
      if (budget.points < 0 || component.glyphId >= this.numGlyphs) return;
      this.appendOutline(out, component.glyphId, multiply(m, component.transform), depth + 1, budget);
    });
  }
}

// ---- reading the file ---------------------------------------------------------------

interface FontFacts {
  postScriptName: string;
  metrics: PrintFontMetrics;
  numGlyphs: number;
  tables: Map<string, TableRecord>;
  unicodeMap: Map<number, number>;
  glyphOffsets: Uint32Array;
  advances: Uint16Array;
}

function readPrintFont(bytes: Uint8Array): FontFacts {
  if (bytes.length < 12) throw new FontError('Font file is too short.');
  const r = new FontBytes(bytes);
  const version = r.u32(0);
  if (version !== 0x00010000 && version !== 0x74727565) throw new FontError('Only TrueType (glyf) fonts are supported.');
  const tables = readTableDirectory(r);
  for (const tag of ['head', 'hhea', 'maxp', 'hmtx', 'loca', 'glyf']) {
    if (!tables.has(tag)) throw new FontError(`Font is missing the ${tag} table.`);
  }
  const table = (tag: string) => tables.get(tag)!;
  const head = r.view(table('head'), 54, 'head');
  const hhea = r.view(table('hhea'), 36, 'hhea');
  const maxp = r.view(table('maxp'), 6, 'maxp');
  const unitsPerEm = head.u16(18);
  if (unitsPerEm < 16 || unitsPerEm > 16384) throw new FontError('Font head table is damaged (units per em).');
  const longOffsets = head.i16(50) === 1;
  const numGlyphs = maxp.u16(4);
  if (numGlyphs === 0) throw new FontError('Font has no glyphs.');

  const advances = readAdvances(r, table('hmtx'), hhea.u16(34), numGlyphs);
  const glyphOffsets = readGlyphOffsets(r, table('loca'), table('glyf'), numGlyphs, longOffsets);

  const os2 = tables.get('OS/2');
  const os2View = os2 && os2.length >= 6 ? r.view(os2, 6, 'OS/2') : null;
  const ascender = hhea.i16(4);
  const capHeight = os2View && os2View.u16(0) >= 2 && os2!.length >= 90 ? os2View.i16(88) : Math.round(0.7 * ascender);
  const post = tables.get('post');
  const postView = post && post.length >= 16 ? r.view(post, 16, 'post') : null;

  const metrics: PrintFontMetrics = {
    unitsPerEm,
    ascender,
    descender: hhea.i16(6),
    capHeight,
    bbox: { xMin: head.i16(36), yMin: head.i16(38), xMax: head.i16(40), yMax: head.i16(42) },
    italicAngle: postView ? postView.i32(4) / 65536 : 0,
    fixedPitch: postView ? postView.u32(12) !== 0 : false,
    weight: os2View ? os2View.u16(4) : 400,
  };
  const cmap = tables.get('cmap');
  const unicodeMap = cmap ? readUnicodeMap(r.view(cmap, 4, 'cmap'), numGlyphs) : new Map<number, number>();
  const name = tables.get('name');
  const postScriptName = (name && readPostScriptName(r.view(name, 6, 'name'))) || DEFAULT_POSTSCRIPT_NAME;
  return { postScriptName, metrics, numGlyphs, tables, unicodeMap, glyphOffsets, advances };
}

function readTableDirectory(r: FontBytes): Map<string, TableRecord> {
  const count = r.u16(4);
  if (12 + count * 16 > r.length) throw new FontError('Font table directory runs past the end of the file.');
  const tables = new Map<string, TableRecord>();
  for (let i = 0; i < count; i++) {
    const at = 12 + i * 16;
    const tag = r.tag(at);
    const offset = r.u32(at + 8);
    const length = r.u32(at + 12);
    if (offset + length > r.length) throw new FontError(`Font table ${tag.trim() || '?'} runs past the end of the file.`);
    if (!tables.has(tag)) tables.set(tag, { offset, length });
  }
  return tables;
}

function readAdvances(r: FontBytes, hmtx: TableRecord, numberOfHMetrics: number, numGlyphs: number): Uint16Array {
  if (numberOfHMetrics === 0 || numberOfHMetrics > numGlyphs) throw new FontError('Font hhea table is damaged (metrics count).');
  const view = r.view(hmtx, numberOfHMetrics * 4, 'hmtx');
  const advances = new Uint16Array(numGlyphs);
  for (let i = 0; i < numGlyphs; i++) advances[i] = i < numberOfHMetrics ? view.u16(i * 4) : advances[numberOfHMetrics - 1];
  return advances;
}

function readGlyphOffsets(r: FontBytes, loca: TableRecord, glyf: TableRecord, numGlyphs: number, long: boolean): Uint32Array {
  const view = r.view(loca, (numGlyphs + 1) * (long ? 4 : 2), 'loca');
  const offsets = new Uint32Array(numGlyphs + 1);
  for (let i = 0; i <= numGlyphs; i++) {
    const offset = long ? view.u32(i * 4) : view.u16(i * 2) * 2;
    if (offset > glyf.length) throw new FontError('Font loca table points past the end of the glyf table.');
    if (i > 0 && offset < offsets[i - 1]) throw new FontError('Font loca table is damaged (offsets go backwards).');
    offsets[i] = offset;
  }
  return offsets;
}

function readUnicodeMap(cmap: FontBytes, numGlyphs: number): Map<number, number> {
  const count = cmap.u16(2);
  let best = { score: 0, offset: 0 };
  for (let i = 0; i < count; i++) {
    const platform = cmap.u16(4 + i * 8);
    const encoding = cmap.u16(6 + i * 8);
    const offset = cmap.u32(8 + i * 8);
    const format = cmap.u16(offset);
    const unicode = platform === 0;
    const score = format === 12 && ((platform === 3 && encoding === 10) || unicode) ? 3
      : format === 4 && ((platform === 3 && encoding === 1) || unicode) ? 2 : 0;
    if (score > best.score) best = { score, offset };
  }
  if (best.score === 0) throw new FontError('Font has no Unicode cmap.');
  const map = new Map<number, number>();
  const sub = cmap.from(best.offset);
  if (best.score === 3) readFormat12(sub, map, numGlyphs);
  else readFormat4(sub, map, numGlyphs);
  return map;
}

function readFormat4(t: FontBytes, map: Map<number, number>, numGlyphs: number): void {
  const segments = t.u16(6) >> 1;
  const ends = 14;
  const starts = ends + segments * 2 + 2;
  const deltas = starts + segments * 2;
  const rangeOffsets = deltas + segments * 2;
  let budget = MAX_CMAP_CODES;
  for (let s = 0; s < segments; s++) {
    const end = t.u16(ends + s * 2);
    const start = t.u16(starts + s * 2);
    if (end >= start) budget -= end - start + 1;
    if (budget < 0) throw new FontError('Font cmap table is damaged (too many codes).');
    const delta = t.u16(deltas + s * 2);
    const rangeAt = rangeOffsets + s * 2;
    const rangeOffset = t.u16(rangeAt);
    for (let code = start; code <= end && code !== 0xffff; code++) {
      let glyph: number;
      if (rangeOffset === 0) glyph = (code + delta) & 0xffff;
      else {
        const entry = t.u16(rangeAt + rangeOffset + (code - start) * 2);
        glyph = entry === 0 ? 0 : (entry + delta) & 0xffff;
      }
      if (glyph !== 0 && glyph < numGlyphs) map.set(code, glyph);
    }
  }
}

function readFormat12(t: FontBytes, map: Map<number, number>, numGlyphs: number): void {
  const groups = t.u32(12);
  if (16 + groups * 12 > t.length) throw new FontError('Font cmap table runs past its end.');
  let budget = MAX_CMAP_CODES;
  for (let g = 0; g < groups; g++) {
    const at = 16 + g * 12;
    const start = t.u32(at);
    const end = Math.min(t.u32(at + 4), 0x10ffff);
    const startGlyph = t.u32(at + 8);
    if (end >= start) budget -= end - start + 1;
    if (budget < 0) throw new FontError('Font cmap table is damaged (too many codes).');
    for (let code = start; code <= end; code++) {
      const glyph = startGlyph + (code - start);
      if (glyph !== 0 && glyph < numGlyphs) map.set(code, glyph);
    }
  }
}

function readPostScriptName(name: FontBytes): string {
  const count = name.u16(2);
  const strings = name.u16(4);
  for (let i = 0; i < count; i++) {
    const at = 6 + i * 12;
    if (name.u16(at + 6) !== 6) continue;
    const platform = name.u16(at);
    const length = name.u16(at + 8);
    const offset = strings + name.u16(at + 10);
    let text = '';
    if (platform === 3 || platform === 0) {
      for (let k = 0; k + 1 < length; k += 2) text += String.fromCharCode(name.u16(offset + k));
    } else {
      for (let k = 0; k < length; k++) text += String.fromCharCode(name.u8(offset + k));
    }
    const cleaned = cleanPostScriptName(text);
    if (cleaned) return cleaned;
  }
  return '';
}

function cleanPostScriptName(text: string): string {
  let out = '';
  for (const ch of text) {
    const c = ch.charCodeAt(0);
    if (ch.length === 1 && c >= 0x21 && c <= 0x7e && !'()<>[]{}/%'.includes(ch)) out += ch;
  }
  return out;
}

// ---- glyph outlines -----------------------------------------------------------------

/** [a, b, c, d, e, f]: x' = a·x + c·y + e, y' = b·x + d·y + f. */
type Affine = [number, number, number, number, number, number];

function multiply(outer: Affine, inner: Affine): Affine {
  const [a, b, c, d, e, f] = outer;
  const [a2, b2, c2, d2, e2, f2] = inner;
  return [a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2, a * e2 + c * f2 + e, b * e2 + d * f2 + f];
}

interface Component { glyphId: number; transform: Affine }

const ARGS_ARE_WORDS = 0x1;
const ARGS_ARE_XY = 0x2;
const HAS_SCALE = 0x8;
const MORE_COMPONENTS = 0x20;
const HAS_XY_SCALE = 0x40;
const HAS_2X2 = 0x80;

function forEachComponent(r: FontBytes, visit: (component: Component) => void): void {
  let at = 10;
  for (;;) {
    const flags = r.u16(at);
    const glyphId = r.u16(at + 2);
    at += 4;
    let dx = 0;
    let dy = 0;
    if (flags & ARGS_ARE_WORDS) {
      if (flags & ARGS_ARE_XY) { dx = r.i16(at); dy = r.i16(at + 2); }
      at += 4;
    } else {
      if (flags & ARGS_ARE_XY) { dx = r.i8(at); dy = r.i8(at + 1); }
      at += 2;
    }
    let [a, b, c, d] = [1, 0, 0, 1];
    if (flags & HAS_SCALE) { a = d = r.f2dot14(at); at += 2; }
    else if (flags & HAS_XY_SCALE) { a = r.f2dot14(at); d = r.f2dot14(at + 2); at += 4; }
    else if (flags & HAS_2X2) { a = r.f2dot14(at); b = r.f2dot14(at + 2); c = r.f2dot14(at + 4); d = r.f2dot14(at + 6); at += 8; }
    visit({ glyphId, transform: [a, b, c, d, dx, dy] });
    if (!(flags & MORE_COMPONENTS)) return;
  }
}

const ON_CURVE = 0x1;
const X_SHORT = 0x2;
const Y_SHORT = 0x4;
const REPEAT = 0x8;
const X_SAME = 0x10;
const Y_SAME = 0x20;

function appendSimpleOutline(out: PathCommand[], r: FontBytes, contours: number, m: Affine, budget: { points: number }): void {
  if (contours === 0) return;
  const endPoints: number[] = [];
  for (let i = 0; i < contours; i++) endPoints.push(r.u16(10 + i * 2));
  const pointCount = endPoints[contours - 1] + 1;
  budget.points -= pointCount;
  if (budget.points < 0) return;
  let at = 10 + contours * 2;
  at += 2 + r.u16(at);
  const flags = new Uint8Array(pointCount);
  for (let i = 0; i < pointCount;) {
    const flag = r.u8(at++);
    let repeat = 1;
    if (flag & REPEAT) repeat += r.u8(at++);
    for (; repeat > 0 && i < pointCount; repeat--) flags[i++] = flag;
  }
  const xs = new Float64Array(pointCount);
  const ys = new Float64Array(pointCount);
  at = readDeltas(r, at, flags, xs, X_SHORT, X_SAME);
  readDeltas(r, at, flags, ys, Y_SHORT, Y_SAME);
  const [a, b, c, d, e, f] = m;
  const point = (i: number): Pt => ({ x: a * xs[i] + c * ys[i] + e, y: b * xs[i] + d * ys[i] + f, on: (flags[i] & ON_CURVE) !== 0 });
  let first = 0;
  for (const last of endPoints) {
    if (last < first) { first = last + 1; continue; }
    const pts: Pt[] = [];
    for (let i = first; i <= last; i++) pts.push(point(i));
    appendContour(out, pts);
    first = last + 1;
  }
}

function readDeltas(r: FontBytes, at: number, flags: Uint8Array, into: Float64Array, short: number, same: number): number {
  let value = 0;
  for (let i = 0; i < flags.length; i++) {
    const flag = flags[i];
    if (flag & short) value += (flag & same) ? r.u8(at++) : -r.u8(at++);
    else if (!(flag & same)) { value += r.i16(at); at += 2; }
    into[i] = value;
  }
  return at;
}

interface Pt { x: number; y: number; on: boolean }

const mid = (p: Pt, q: Pt): Pt => ({ x: (p.x + q.x) / 2, y: (p.y + q.y) / 2, on: true });

function appendContour(out: PathCommand[], pts: Pt[]): void {
  const n = pts.length;
  if (n === 0) return;
  const firstOn = pts.findIndex((p) => p.on);
  let start: Pt;
  let order: Pt[];
  if (firstOn >= 0) {
    start = pts[firstOn];
    order = [...pts.slice(firstOn + 1), ...pts.slice(0, firstOn)];
  } else {
    start = n > 1 ? mid(pts[0], pts[1]) : pts[0];
    order = n > 1 ? [...pts.slice(1), pts[0]] : [];
  }
  out.push({ op: 'M', x: start.x, y: start.y });
  let control: Pt | null = null;
  for (const p of order) {
    if (p.on) {
      if (control) out.push({ op: 'Q', x1: control.x, y1: control.y, x: p.x, y: p.y });
      else out.push({ op: 'L', x: p.x, y: p.y });
      control = null;
    } else {
      if (control) {
        const m = mid(control, p);
        out.push({ op: 'Q', x1: control.x, y1: control.y, x: m.x, y: m.y });
      }
      control = p;
    }
  }
  if (control) out.push({ op: 'Q', x1: control.x, y1: control.y, x: start.x, y: start.y });
  else out.push({ op: 'L', x: start.x, y: start.y });
  out.push({ op: 'Z' });
}
