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

type Item = { glyph: StitchGlyph; wordStart: boolean } | { space: true };

const finite = (v: number) => (Number.isFinite(v) ? v : 0);

/** The glyph for a character: its own, else its upper case, else its lower case. */
function glyphFor(font: StitchFont, ch: string): StitchGlyph | undefined {
  return glyphOf(font, ch) ?? glyphOf(font, ch.toUpperCase()) ?? glyphOf(font, ch.toLowerCase());
}

function lineItems(font: StitchFont, line: string, missing: Set<string>): Item[] {
  const items: Item[] = [];
  let previous = '';
  for (const ch of line) {
    if (ch === ' ') items.push({ space: true });
    else {
      let glyph = glyphFor(font, ch);
      if (!glyph) {
        missing.add(ch);
        glyph = font.fallback ? glyphOf(font, font.fallback) : undefined;
      }
      if (glyph) items.push({ glyph, wordStart: previous === ' ' });
    }
    previous = ch;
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

/**
 * Words laid out at scale k = max(1, floor(scale)): glyph cells drawn k × k,
 * tracking plus the rounded letter spacing between items (not scaled), the
 * space width scaled, lines aligned within the widest.
 */
export function layoutStitchFont(font: StitchFont, scale: number, settings: StitchLayoutSettings): StitchLayout {
  const k = Math.max(1, Math.floor(finite(scale)));
  const gap = font.tracking + Math.round(finite(settings.letterSpacing));
  const missing = new Set<string>();
  const lines = settings.text.replace(/\r/g, '').split('\n').map((line) => lineItems(font, line, missing));
  const natural = lines.map((items) => placeLine(items, k, gap, font.spaceWidth, () => 0));
  const widest = Math.max(0, ...natural.map((l) => l.width));
  const lineHeight = font.height * k;
  const pitch = Math.max(1, lineHeight + font.leading + Math.round(finite(settings.lineSpacing)));
  const rows = lines.length === 0 ? 0 : (lines.length - 1) * pitch + lineHeight;
  const cols = widest;
  if (cols > MAX_SIDE || rows > MAX_SIDE) throw new LetteringError('tooBig', 'The lettering is larger than a chart can be.');
  const cells = new Uint8Array(cols * rows);

  lines.forEach((items, li) => {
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
    const top = li * pitch;
    items.forEach((item, i) => {
      if ('space' in item) return;
      const x0 = placed.xs[i]! + shift;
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
  });
  return { cols, rows, cells, missing: [...missing] };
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
