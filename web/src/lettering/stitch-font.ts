/**
 * Stitch fonts: letters drawn square by square. The record, its limits and
 * checks, reading a stored record back (normalising), and the operations of
 * the font maker. Every operation answers a new font and leaves the one given
 * as it was.
 */
import type { AlphabetGlyph, AlphabetRecord } from '../motifs';

export type StitchGlyph = AlphabetGlyph;
export type StitchFont = AlphabetRecord;

export const stitchFontLimits = Object.freeze({
  minHeight: 3,
  maxHeight: 40,
  maxWidth: 40,
  maxName: 60,
  maxSpacing: 40,
  defaultTracking: 1,
  defaultLeading: 2,
});

export type CharGroup = 'uppercase' | 'lowercase' | 'digits' | 'punctuation';

const range = (from: string, to: string) =>
  Array.from({ length: to.charCodeAt(0) - from.charCodeAt(0) + 1 }, (_, i) => String.fromCharCode(from.charCodeAt(0) + i));

export const CHAR_GROUPS: readonly { id: CharGroup; chars: readonly string[] }[] = Object.freeze([
  { id: 'uppercase', chars: range('A', 'Z') },
  { id: 'lowercase', chars: range('a', 'z') },
  { id: 'digits', chars: range('0', '9') },
  { id: 'punctuation', chars: ['.', ',', "'", '"', '!', '?', '-', '+', '&', '/', ':', ';', '(', ')', '*', '#', '@', '=', '$', '%'] },
]);

const clampInt = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, Math.round(Number.isFinite(v) ? v : lo)));
const isWhole = (v: unknown, lo: number, hi: number): v is number => typeof v === 'number' && Number.isInteger(v) && v >= lo && v <= hi;
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A glyph table without inherited names: "constructor" or "__proto__" are ordinary keys here. */
export function glyphTable(): Record<string, StitchGlyph> {
  return Object.create(null) as Record<string, StitchGlyph>;
}

const hasGlyph = (font: Pick<StitchFont, 'glyphs'>, ch: string) => Object.prototype.hasOwnProperty.call(font.glyphs, ch);

// ---------------------------------------------------------------------------
// Glyphs

export function blankGlyph(width: number, height: number): StitchGlyph {
  const w = clampInt(width, 1, stitchFontLimits.maxWidth);
  const h = clampInt(height, 1, stitchFontLimits.maxHeight);
  return { width: w, rows: Array.from({ length: h }, () => '.'.repeat(w)) };
}

/** Rows cut or padded on the right; a change of height adds or removes rows at the top, so the glyph keeps its bottom. */
export function fitGlyph(glyph: StitchGlyph, width: number, height: number): StitchGlyph {
  const w = clampInt(width, 1, stitchFontLimits.maxWidth);
  let rows = glyph.rows.map((row) => (row.length >= w ? row.slice(0, w) : row + '.'.repeat(w - row.length)));
  if (rows.length > height) rows = rows.slice(rows.length - height);
  while (rows.length < height) rows.unshift('.'.repeat(w));
  return { width: w, rows };
}

const filled = (ch: string) => ch !== '.' && ch !== ' ';

export function glyphIsEmpty(glyph: StitchGlyph): boolean {
  return glyph.rows.every((row) => ![...row].some(filled));
}

export function glyphStitchCount(glyph: StitchGlyph): number {
  let n = 0;
  for (const row of glyph.rows) for (const ch of row) if (filled(ch)) n++;
  return n;
}

/** Empty columns cut from both sides; an empty glyph stays as it is. */
export function trimGlyph(glyph: StitchGlyph): StitchGlyph {
  if (glyphIsEmpty(glyph)) return glyph;
  let left = glyph.width;
  let right = -1;
  for (const row of glyph.rows) {
    for (let c = 0; c < row.length; c++) {
      if (filled(row[c]!)) {
        left = Math.min(left, c);
        right = Math.max(right, c);
      }
    }
  }
  return { width: right - left + 1, rows: glyph.rows.map((row) => row.slice(left, right + 1)) };
}

/** 0 empty, 1 main colour, 2 second colour. */
export function glyphToGrid(glyph: StitchGlyph): number[][] {
  return glyph.rows.map((row) => Array.from({ length: glyph.width }, (_, c) => cellValue(row[c] ?? '.')));
}

export function glyphFromGrid(grid: readonly (readonly number[])[]): StitchGlyph {
  const width = grid[0]?.length ?? 0;
  return { width, rows: grid.map((row) => row.map((v) => (v === 1 ? '#' : v === 2 ? 'o' : '.')).join('')) };
}

export function cellValue(ch: string): 0 | 1 | 2 {
  return ch === '.' || ch === ' ' ? 0 : ch === 'o' ? 2 : 1;
}

// ---------------------------------------------------------------------------
// Checks and normalising

/** Problem lines, one per failure; `named` adds the name check (all but the library reader). */
export function checkStitchFont(font: StitchFont, named = true): string[] {
  const problems: string[] = [];
  const id = typeof font.id === 'string' ? font.id : '';
  if (id === '') problems.push('alphabet has no id');
  const who = id || '(no id)';
  if (!(typeof font.height === 'number' && font.height > 0)) problems.push(`${who}: the height must be above 0`);
  if (!(typeof font.baseline === 'number' && font.baseline >= 0 && font.baseline < font.height)) problems.push(`${who}: the baseline lies outside the height`);
  if (!isRecord(font.glyphs)) problems.push(`${who}: the glyphs are missing`);
  else {
    if (typeof font.fallback === 'string' && font.fallback !== '' && !hasGlyph(font, font.fallback)) {
      problems.push(`${who}: the fallback "${font.fallback}" has no glyph`);
    }
    for (const [ch, glyph] of Object.entries(font.glyphs)) {
      if (!isRecord(glyph) || !Array.isArray(glyph.rows)) {
        problems.push(`${who}: "${ch}" is not a glyph`);
        continue;
      }
      if (glyph.rows.length !== font.height) problems.push(`${who}: "${ch}" has ${glyph.rows.length} rows, not ${font.height}`);
      if (!(typeof glyph.width === 'number' && glyph.width > 0)) problems.push(`${who}: "${ch}" has no width`);
      glyph.rows.forEach((row, r) => {
        if (typeof row !== 'string' || [...row].length !== glyph.width) problems.push(`${who}: "${ch}" row ${r + 1} is not ${glyph.width} wide`);
      });
    }
  }
  if (named && (typeof font.name !== 'string' || font.name.trim() === '')) problems.push('a font needs a name');
  return problems;
}

function readRow(raw: string, width: number): string {
  let out = '';
  for (const ch of raw) {
    if (out.length >= width) break;
    out += ch === '.' || ch === ' ' ? '.' : ch === 'o' ? 'o' : '#';
  }
  return out + '.'.repeat(width - out.length);
}

/** A stored font record read back with defaults; null when anything essential is wrong. */
export function normaliseStitchFont(raw: unknown): StitchFont | null {
  if (!isRecord(raw)) return null;
  const { id, height } = raw;
  if (typeof id !== 'string' || id === '') return null;
  if (!isWhole(height, stitchFontLimits.minHeight, stitchFontLimits.maxHeight)) return null;
  if (!isRecord(raw.glyphs)) return null;
  const glyphs = glyphTable();
  for (const [ch, g] of Object.entries(raw.glyphs)) {
    if (ch === '') continue;
    if (!isRecord(g) || !isWhole(g.width, 1, stitchFontLimits.maxWidth) || !Array.isArray(g.rows)) return null;
    if (g.rows.length !== height || !g.rows.every((row) => typeof row === 'string')) return null;
    glyphs[ch] = { width: g.width, rows: (g.rows as string[]).map((row) => readRow(row, g.width as number)) };
  }
  const int = (v: unknown, lo: number, hi: number, fallback: number) => (isWhole(v, lo, hi) ? v : fallback);
  const name = (typeof raw.name === 'string' ? raw.name : id).slice(0, stitchFontLimits.maxName);
  const fallback = typeof raw.fallback === 'string' && raw.fallback !== '' && Object.prototype.hasOwnProperty.call(glyphs, raw.fallback) ? raw.fallback : '';
  return {
    id,
    name,
    description: typeof raw.description === 'string' ? raw.description : '',
    height,
    baseline: int(raw.baseline, 0, height - 1, height - 1),
    tracking: int(raw.tracking, 0, stitchFontLimits.maxSpacing, 1),
    leading: int(raw.leading, 0, stitchFontLimits.maxSpacing, 2),
    spaceWidth: int(raw.spaceWidth, 1, stitchFontLimits.maxSpacing, 2),
    glyphs,
    fallback,
  };
}

// ---------------------------------------------------------------------------
// Font operations

const withGlyphs = (font: StitchFont, map: (glyph: StitchGlyph) => StitchGlyph): StitchFont => {
  const glyphs = glyphTable();
  for (const [ch, g] of Object.entries(font.glyphs)) glyphs[ch] = map(g);
  return { ...font, glyphs };
};

export function newStitchFont(id: string, name: string, height: number, baseline?: number, template?: StitchFont | null): StitchFont {
  const h = clampInt(height, stitchFontLimits.minHeight, stitchFontLimits.maxHeight);
  const base = clampInt(baseline ?? h - 1, 0, h - 1);
  const font: StitchFont = {
    id,
    name: name.slice(0, stitchFontLimits.maxName),
    description: '',
    height: h,
    baseline: base,
    tracking: template?.tracking ?? stitchFontLimits.defaultTracking,
    leading: template?.leading ?? stitchFontLimits.defaultLeading,
    spaceWidth: template?.spaceWidth ?? Math.max(1, Math.round(h / 3)),
    glyphs: glyphTable(),
    fallback: '',
  };
  return template ? withGlyphs({ ...font, glyphs: template.glyphs }, (g) => fitGlyph(g, g.width, h)) : font;
}

export function setGlyph(font: StitchFont, ch: string, glyph: StitchGlyph): StitchFont {
  const glyphs = glyphTable();
  Object.assign(glyphs, font.glyphs);
  glyphs[ch] = fitGlyph(glyph, glyph.width, font.height);
  return { ...font, glyphs };
}

export function deleteGlyph(font: StitchFont, ch: string): StitchFont {
  const glyphs = glyphTable();
  for (const [k, g] of Object.entries(font.glyphs)) if (k !== ch) glyphs[k] = g;
  return { ...font, glyphs, fallback: font.fallback === ch ? '' : font.fallback };
}

export function renameFont(font: StitchFont, name: string): StitchFont {
  return { ...font, name: name.slice(0, stitchFontLimits.maxName) };
}

export interface FontMetrics { height?: number; baseline?: number; tracking?: number; leading?: number; spaceWidth?: number }

export function setMetrics(font: StitchFont, m: FontMetrics): StitchFont {
  const L = stitchFontLimits;
  const height = m.height === undefined ? font.height : clampInt(m.height, L.minHeight, L.maxHeight);
  const next: StitchFont = {
    ...font,
    height,
    baseline: clampInt(m.baseline ?? font.baseline, 0, height - 1),
    tracking: m.tracking === undefined ? font.tracking : clampInt(m.tracking, 0, L.maxSpacing),
    leading: m.leading === undefined ? font.leading : clampInt(m.leading, 0, L.maxSpacing),
    spaceWidth: m.spaceWidth === undefined ? font.spaceWidth : clampInt(m.spaceWidth, 1, L.maxSpacing),
  };
  return height === font.height ? next : withGlyphs(next, (g) => fitGlyph(g, g.width, height));
}

/** Every glyph trimmed, then centred on a common width (the target, or the widest glyph when wider). */
export function sameWidth(font: StitchFont, target: number): StitchFont {
  const trimmed = withGlyphs(font, trimGlyph);
  const widest = Math.max(0, ...Object.values(trimmed.glyphs).map((g) => g.width));
  const W = Math.min(stitchFontLimits.maxWidth, Math.max(clampInt(target, 1, stitchFontLimits.maxWidth), widest));
  return withGlyphs(trimmed, (g) => {
    const left = Math.floor((W - g.width) / 2);
    const right = W - g.width - left;
    return { width: W, rows: g.rows.map((row) => '.'.repeat(left) + row + '.'.repeat(right)) };
  });
}

export function trimAll(font: StitchFont): StitchFont {
  return withGlyphs(font, trimGlyph);
}

export interface Coverage {
  groups: { id: CharGroup; drawn: number; size: number }[];
  drawn: number;
  size: number;
  notDrawn: string[];
}

export function coverage(font: StitchFont): Coverage {
  const notDrawn: string[] = [];
  const groups = CHAR_GROUPS.map(({ id, chars }) => {
    let drawn = 0;
    for (const ch of chars) {
      if (hasGlyph(font, ch)) drawn++;
      else notDrawn.push(ch);
    }
    return { id, drawn, size: chars.length };
  });
  return { groups, drawn: groups.reduce((n, g) => n + g.drawn, 0), size: groups.reduce((n, g) => n + g.size, 0), notDrawn };
}

/** The width every glyph shares, when there are at least two and all agree. */
export function commonWidth(font: StitchFont): number | null {
  const widths = Object.values(font.glyphs).map((g) => g.width);
  if (widths.length < 2) return null;
  return widths.every((w) => w === widths[0]) ? widths[0]! : null;
}

/** The width a new glyph gets: the most common (ties: the wider), 5 when nothing is drawn. */
export function usualWidth(font: StitchFont): number {
  const counts = new Map<number, number>();
  for (const g of Object.values(font.glyphs)) counts.set(g.width, (counts.get(g.width) ?? 0) + 1);
  let best = 5;
  let most = 0;
  for (const [w, n] of counts) if (n > most || (n === most && w > best)) [best, most] = [w, n];
  return best;
}

/** Lowercase letters without a glyph take their capital's. */
export function lowercaseFromCapitals(font: StitchFont): StitchFont {
  const glyphs = glyphTable();
  Object.assign(glyphs, font.glyphs);
  let changed = false;
  for (const ch of CHAR_GROUPS[1]!.chars) {
    const upper = ch.toUpperCase();
    if (!hasGlyph(font, ch) && hasGlyph(font, upper)) {
      glyphs[ch] = structuredClone(font.glyphs[upper]!);
      changed = true;
    }
  }
  return changed ? { ...font, glyphs } : font;
}

export function glyphOf(font: StitchFont, ch: string): StitchGlyph | undefined {
  return hasGlyph(font, ch) ? font.glyphs[ch] : undefined;
}
