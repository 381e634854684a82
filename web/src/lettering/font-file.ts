/**
 * Stitch font files ("quillora-font"): the writer, the reader with its three
 * failure reasons, the file name rule, and the chart's own fonts record.
 */
import { FONTS_KEY } from '../core';
import { checkStitchFont, normaliseStitchFont, type StitchFont } from './stitch-font';

export const FONT_FILE_FORMAT = 'quillora-font';
export const FONT_FILE_EXTENSION = 'quillora-font';
export const FONT_FILE_VERSION = 1;
/** A shared file bigger than this, or with more glyphs, is not one the font maker could have written. */
export const MAX_FONT_FILE_BYTES = 4 * 1024 * 1024;
export const MAX_FONT_FILE_GLYPHS = 1000;

export type FontFileRead =
  | { ok: true; font: StitchFont }
  | { ok: false; reason: 'notAFont' | 'newerVersion' | 'damaged'; problems: string[] };

/** The record as plain JSON: the glyph table written as an ordinary object. */
function plainFont(font: StitchFont): StitchFont {
  return { ...font, glyphs: Object.fromEntries(Object.entries(font.glyphs)) };
}

export function writeFontFile(font: StitchFont, savedAt: Date): string {
  return `${JSON.stringify({ format: FONT_FILE_FORMAT, version: FONT_FILE_VERSION, savedAt: savedAt.toISOString(), font: plainFont(font) }, null, 2)}\n`;
}

const utf8Length = (text: string) => new TextEncoder().encode(text).length;
const damaged = (problems: string[]): FontFileRead => ({ ok: false, reason: 'damaged', problems });

/** Reads a shared font file (its text or an already parsed value); never throws. */
export function readFontFile(input: unknown): FontFileRead {
  let value = input;
  if (typeof input === 'string') {
    if (utf8Length(input) > MAX_FONT_FILE_BYTES) return damaged([`the file is larger than ${MAX_FONT_FILE_BYTES} bytes`]);
    try {
      value = JSON.parse(input);
    } catch {
      return { ok: false, reason: 'notAFont', problems: [] };
    }
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return { ok: false, reason: 'notAFont', problems: [] };
  const rec = value as Record<string, unknown>;
  if (rec.format !== FONT_FILE_FORMAT) return { ok: false, reason: 'notAFont', problems: [] };
  if (typeof rec.version !== 'number' || !(rec.version <= FONT_FILE_VERSION)) return { ok: false, reason: 'newerVersion', problems: [] };
  const glyphs = (rec.font as { glyphs?: unknown } | null | undefined)?.glyphs;
  if (glyphs && typeof glyphs === 'object' && Object.keys(glyphs).length > MAX_FONT_FILE_GLYPHS) {
    return damaged([`the font has more than ${MAX_FONT_FILE_GLYPHS} letters`]);
  }
  const font = normaliseStitchFont(rec.font);
  if (!font) return damaged(['the font is missing or unreadable']);
  const problems = checkStitchFont(font);
  return problems.length > 0 ? damaged(problems) : { ok: true, font };
}

/** The font's name made safe for a file name, with the extension; the id when nothing is left. */
export function fontFileName(font: Pick<StitchFont, 'id' | 'name'>): string {
  const base = font.name.replace(/[\\/:*?"<>|]+/g, ' ').replace(/\s+/g, ' ').trim();
  const safeId = font.id.replace(/[\\/:*?"<>|]+/g, ' ').replace(/\s+/g, ' ').trim();
  return `${base || safeId || 'font'}.${FONT_FILE_EXTENSION}`;
}

/** The path with the extension, unless it already ends with it (ignoring case). */
export function withFontExtension(path: string): string {
  return path.toLowerCase().endsWith(`.${FONT_FILE_EXTENSION}`) ? path : `${path}.${FONT_FILE_EXTENSION}`;
}

// ---------------------------------------------------------------------------
// The chart's fonts record

export { FONTS_KEY };

/** The valid fonts of a chart's fonts record; a repeated id keeps the first. */
export function readChartFonts(record: unknown): StitchFont[] {
  if (typeof record !== 'object' || record === null) return [];
  const { version, fonts } = record as { version?: unknown; fonts?: unknown };
  if (version !== 1 || !Array.isArray(fonts)) return [];
  const out: StitchFont[] = [];
  const seen = new Set<string>();
  for (const raw of fonts) {
    const font = normaliseStitchFont(raw);
    if (!font || seen.has(font.id) || checkStitchFont(font).length > 0) continue;
    seen.add(font.id);
    out.push(font);
  }
  return out;
}

/** The record to store; null (remove it) for an empty list. */
export function writeChartFonts(fonts: readonly StitchFont[]): { version: 1; fonts: StitchFont[] } | null {
  return fonts.length === 0 ? null : { version: 1, fonts: fonts.map(plainFont) };
}

/** The list with the font added or replacing the one with its id; null when an identical copy is already there. */
export function putChartFont(fonts: readonly StitchFont[], font: StitchFont): StitchFont[] | null {
  const at = fonts.findIndex((f) => f.id === font.id);
  if (at >= 0 && JSON.stringify(plainFont(fonts[at]!)) === JSON.stringify(plainFont(font))) return null;
  const next = fonts.slice();
  if (at >= 0) next[at] = font;
  else next.push(font);
  return next;
}
