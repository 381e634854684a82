/**
 * Laying out words in a stitch font: whole cells only, at a whole multiple
 * of the font's height. The result feeds the lettering engine, which adds
 * bold, turns, the ring, the box and the colours.
 */
import { LETTER, SECOND_COLOUR } from '../fonts/letteringCanvas';
import { LetteringError, type LetteringAlign, type StitchLetteringSource } from '../fonts/renderLettering';
import { builtInAlphabets, DEFAULT_ALPHABET_ID } from '../motifs';
import { cellValue, glyphOf, type StitchFont, type StitchGlyph } from './stitch-font';

export interface StitchLayoutSettings {
  text: string;
  letterSpacing: number;
  lineSpacing: number;
  align: LetteringAlign;
}

export interface StitchLayout {
  cols: number;
  rows: number;
  /** Row-major: 0 empty, LETTER, SECOND_COLOUR. */
  cells: Uint8Array;
  /** Characters without a glyph, each once, in order of appearance. */
  missing: string[];
}

/** Wider or taller than twice the largest chart: nothing of it could be placed. */
const MAX_SIDE = 4000;

/** A glyph or a space, with where its character starts in the line (UTF-16 units). */
type Item = ({ glyph: StitchGlyph; wordStart: boolean } | { space: true }) & { at: number };

const finite = (v: number) => (Number.isFinite(v) ? v : 0);

/** The glyph for a character: its own, else its upper case, else its lower case. */
function glyphFor(font: StitchFont, ch: string): StitchGlyph | undefined {
  return glyphOf(font, ch) ?? glyphOf(font, ch.toUpperCase()) ?? glyphOf(font, ch.toLowerCase());
}

function lineItems(font: StitchFont, line: string, missing: Set<string>): Item[] {
  const items: Item[] = [];
  let previous = '';
  let at = 0;
  for (const ch of line) {
    if (ch === '\r') {
      // A carriage return draws nothing and keeps no place.
      at += 1;
      continue;
    }
    if (ch === ' ') items.push({ space: true, at });
    else {
      let glyph = glyphFor(font, ch);
      if (!glyph) {
        missing.add(ch);
        glyph = font.fallback ? glyphOf(font, font.fallback) : undefined;
      }
      if (glyph) items.push({ glyph, wordStart: previous === ' ', at });
    }
    previous = ch;
    at += ch.length;
  }
  return items;
}

/** Pen positions of each item and the line's width, with `extraAt(i)` cells added before item i. */
function placeLine(items: Item[], k: number, gap: number, spaceWidth: number, extraAt: (i: number) => number) {
  const xs: number[] = [];
  let pen = 0;
  let width = 0;
  items.forEach((item, i) => {
    if (i > 0) pen = Math.max(0, pen + gap);
    pen += extraAt(i);
    xs.push(pen);
    pen += 'space' in item ? spaceWidth * k : item.glyph.width * k;
    width = Math.max(width, pen);
  });
  return { xs, width };
}

interface PlacedLine {
  items: Item[];
  /** Each item's left edge, alignment included. */
  xs: number[];
  /** The line's right edge, alignment included. */
  right: number;
  left: number;
  top: number;
  /** The line's text and where it starts in the words (UTF-16 units). */
  text: string;
  start: number;
}

interface Arrangement {
  cols: number;
  rows: number;
  lineHeight: number;
  lines: PlacedLine[];
  missing: string[];
}

/** Where every item of every line goes: pen positions, justify and alignment. */
function arrange(font: StitchFont, scale: number, settings: StitchLayoutSettings): Arrangement {
  const k = Math.max(1, Math.floor(finite(scale)));
  const gap = font.tracking + Math.round(finite(settings.letterSpacing));
  const missing = new Set<string>();
  const texts = settings.text.split('\n');
  const lines = texts.map((line) => lineItems(font, line, missing));
  const natural = lines.map((items) => placeLine(items, k, gap, font.spaceWidth, () => 0));
  const widest = Math.max(0, ...natural.map((l) => l.width));
  const lineHeight = font.height * k;
  const pitch = Math.max(1, lineHeight + font.leading + Math.round(finite(settings.lineSpacing)));
  const rows = lines.length === 0 ? 0 : (lines.length - 1) * pitch + lineHeight;
  let start = 0;
  const placedLines = lines.map((items, li): PlacedLine => {
    let placed = natural[li]!;
    let shift = 0;
    const spare = widest - placed.width;
    if (settings.align === 'justify' && li < lines.length - 1) {
      const starts = items.map((item, i) => ('glyph' in item && item.wordStart && i > 0 ? 1 : 0));
      const gaps = starts.reduce<number>((n, s) => n + s, 0);
      if (gaps > 0 && spare > 0) {
        const each = Math.floor(spare / gaps);
        const more = spare % gaps;
        let seen = 0;
        placed = placeLine(items, k, gap, font.spaceWidth, (i) => {
          if (!starts[i]) return 0;
          seen++;
          return each + (seen <= more ? 1 : 0);
        });
      }
    } else if (settings.align === 'center') shift = Math.floor(spare / 2);
    else if (settings.align === 'right') shift = spare;
    const line: PlacedLine = {
      items, xs: placed.xs.map((x) => x + shift), left: shift, right: shift + placed.width, top: li * pitch, text: texts[li]!, start,
    };
    start += texts[li]!.length + 1;
    return line;
  });
  return { cols: widest, rows, lineHeight, lines: placedLines, missing: [...missing] };
}

/**
 * Words laid out at scale k = max(1, floor(scale)): glyph cells drawn k × k,
 * tracking plus the rounded letter spacing between items (not scaled), the
 * space width scaled, lines aligned within the widest.
 */
export function layoutStitchFont(font: StitchFont, scale: number, settings: StitchLayoutSettings): StitchLayout {
  const k = Math.max(1, Math.floor(finite(scale)));
  const { cols, rows, lines, missing } = arrange(font, scale, settings);
  if (cols > MAX_SIDE || rows > MAX_SIDE) throw new LetteringError('tooBig', 'The lettering is larger than a chart can be.');
  const cells = new Uint8Array(cols * rows);

  for (const { items, xs, top } of lines) {
    items.forEach((item, i) => {
      if ('space' in item) return;
      const x0 = xs[i]!;
      item.glyph.rows.forEach((row, gr) => {
        let gc = 0;
        for (const ch of row) {
          const v = cellValue(ch);
          if (v !== 0 && gc < item.glyph.width) {
            const value = v === 2 ? SECOND_COLOUR : LETTER;
            for (let dy = 0; dy < k; dy++) {
              const r = top + gr * k + dy;
              if (r < 0 || r >= rows) continue;
              for (let dx = 0; dx < k; dx++) {
                const c = x0 + gc * k + dx;
                if (c >= 0 && c < cols) cells[r * cols + c] = value;
              }
            }
          }
          gc++;
        }
      });
    });
  }
  return { cols, rows, cells, missing };
}

export interface CaretLine {
  /** The line's words as [start, end) in the draft's words (UTF-16 units, the line feed left out). */
  start: number;
  end: number;
  /** The line's box in cells, relative to the laid-out block's top left. */
  col: number;
  row: number;
  cols: number;
  rows: number;
}

export interface CaretStop {
  /** A place between characters (UTF-16 units; never inside a surrogate pair). */
  index: number;
  line: number;
  /** The caret's column: the left edge of the character after it, or the line's end. */
  col: number;
}

export interface CaretGeometry { lines: CaretLine[]; carets: CaretStop[] }

/**
 * The caret positions and line boxes of words in a stitch font, in the
 * cells of the laid-out block (before turns, trimming and effects). A
 * character the font cannot draw takes no room: its caret stop shares the
 * column of the next one.
 */
export function caretGeometry(font: StitchFont, scale: number, settings: StitchLayoutSettings): CaretGeometry {
  const { lines, lineHeight } = arrange(font, scale, settings);
  const out: CaretGeometry = { lines: [], carets: [] };
  lines.forEach((line, li) => {
    out.lines.push({ start: line.start, end: line.start + line.text.length, col: line.left, row: line.top, cols: line.right - line.left, rows: lineHeight });
    const byAt = new Map(line.items.map((item, i) => [item.at, line.xs[i]!] as const));
    const stops: number[] = [];
    for (let at = 0; at < line.text.length; at += line.text.codePointAt(at)! > 0xffff ? 2 : 1) stops.push(at);
    stops.push(line.text.length);
    // Walking backwards, a stop without an item of its own takes the column of the next.
    let next = line.right;
    const cols = stops.map(() => 0);
    for (let i = stops.length - 1; i >= 0; i--) {
      const x = byAt.get(stops[i]!);
      if (x !== undefined) next = x;
      cols[i] = next;
    }
    stops.forEach((at, i) => out.carets.push({ index: line.start + at, line: li, col: cols[i]! }));
  });
  return out;
}

/** A stitch font's rows from one line to the next at a size, with no added line spacing. */
export function naturalLeading(font: Pick<StitchFont, 'height' | 'leading'>, sizeRows: number): number {
  return font.height * Math.max(1, Math.round(finite(sizeRows) / font.height)) + font.leading;
}

/** A stitch font as a source of the lettering engine. */
export function stitchSource(font: StitchFont): StitchLetteringSource {
  return {
    kind: 'stitch',
    height: font.height,
    leading: font.leading,
    layout: (scale, settings) => layoutStitchFont(font, scale, settings),
  };
}

/** The built-in stitch fonts, the block capitals (the default) first. */
export const stitchFonts = Object.freeze({
  list: builtInAlphabets as readonly StitchFont[],
  defaultId: DEFAULT_ALPHABET_ID,
  byId(id: string): StitchFont | undefined {
    return builtInAlphabets.find((f) => f.id === id);
  },
});
