/**
 * Printed text on any page surface: a character the asked-for font lacks is
 * set in its partner (sans ↔ mono, sansBold ↔ monoBold) when that has it;
 * fitting a text to a width with "…" and wrapping paragraphs with a hanging
 * indent.
 */
import type { PageSurface, PrintFontKey, Rgb } from './page-surface';
import type { PrintFonts } from './pdf-page';

export type TextAlign = 'left' | 'center' | 'right';

const PARTNER: Readonly<Record<PrintFontKey, PrintFontKey>> = { sans: 'mono', mono: 'sans', sansBold: 'monoBold', monoBold: 'sansBold' };
/** A paragraph that starts with this invisible separator prints bold. */
export const BOLD_PARAGRAPH = '\u2063';
const ELLIPSIS = '…';
export const MAX_LINE_CHARS = 4096;

export interface TextRun { text: string; fontKey: PrintFontKey }

/** Consecutive characters set in the same font. */
export function textRuns(fonts: PrintFonts, text: string, fontKey: PrintFontKey): TextRun[] {
  const runs: TextRun[] = [];
  const partner = PARTNER[fontKey];
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    const key = !fonts[fontKey].hasGlyph(code) && fonts[partner].hasGlyph(code) ? partner : fontKey;
    const last = runs[runs.length - 1];
    if (last && last.fontKey === key) last.text += ch;
    else runs.push({ text: ch, fontKey: key });
  }
  return runs;
}

export function measureText(fonts: PrintFonts, text: string, fontKey: PrintFontKey, size: number): number {
  const main = fonts[fontKey];
  const partner = fonts[PARTNER[fontKey]];
  let mainUnits = 0;
  let partnerUnits = 0;
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    const id = main.glyphId(code);
    if (id === 0 && !main.hasGlyph(code) && partner.hasGlyph(code)) partnerUnits += partner.advance(partner.glyphId(code));
    else mainUnits += main.advance(id);
  }
  return (mainUnits * size) / main.metrics.unitsPerEm + (partnerUnits * size) / partner.metrics.unitsPerEm;
}

/** Draws the text with its baseline at y, aligned on x; returns its width. */
export function drawText(
  surface: PageSurface, fonts: PrintFonts, text: string, x: number, baseline: number,
  fontKey: PrintFontKey, size: number, colour: Rgb, align: TextAlign = 'left',
): number {
  const runs = textRuns(fonts, text, fontKey);
  const widths = runs.map((run) => fonts[run.fontKey].measure(run.text, size));
  const total = widths.reduce((a, b) => a + b, 0);
  let at = align === 'right' ? x - total : align === 'center' ? x - total / 2 : x;
  runs.forEach((run, i) => {
    surface.text(run.text, at, baseline, run.fontKey, size, colour);
    at += widths[i]!;
  });
  return total;
}

/** The text, or its longest start that fits (a text too long for any line is always cut) with "…" after it; empty when not one character fits. */
export function fitText(fonts: PrintFonts, text: string, fontKey: PrintFontKey, size: number, width: number, forceEllipsis = false): string {
  if (!forceEllipsis && text.length <= MAX_LINE_CHARS && measureText(fonts, text, fontKey, size) <= width) return text;
  // No printed line holds more characters than this; the rest of a longer text never shows.
  const chars = Array.from(text.slice(0, MAX_LINE_CHARS));
  const fits = (n: number) => measureText(fonts, chars.slice(0, n).join('').trimEnd() + ELLIPSIS, fontKey, size) <= width;
  let lo = 0;
  let hi = forceEllipsis ? chars.length : chars.length - 1;
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (fits(mid)) lo = mid; else hi = mid - 1;
  }
  return lo === 0 ? '' : chars.slice(0, lo).join('').trimEnd() + ELLIPSIS;
}

export interface WrappedLine { text: string; indent: number; bold: boolean }

/**
 * Lines for the width: paragraphs at line breaks, words at white space,
 * over-wide words between characters; continuation lines indented. Widths
 * add up glyph by glyph, so each character is measured once.
 */
export function wrapText(fonts: PrintFonts, text: string, fontKey: PrintFontKey, size: number, width: number, indent = 0): WrappedLine[] {
  const lines: WrappedLine[] = [];
  for (const raw of text.split('\n')) {
    const bold = raw.startsWith(BOLD_PARAGRAPH);
    const paragraph = bold ? raw.slice(BOLD_PARAGRAPH.length) : raw;
    const key: PrintFontKey = bold ? (fontKey === 'mono' ? 'monoBold' : 'sansBold') : fontKey;
    const words = paragraph.split(/\s+/).filter(Boolean);
    if (words.length === 0) { lines.push({ text: '', indent: 0, bold }); continue; }
    const start = lines.length;
    const space = measureText(fonts, ' ', key, size);
    const room = () => (lines.length > start ? width - indent : width);
    let line = '';
    let lineWidth = 0;
    const push = () => { lines.push({ text: line, indent: lines.length > start ? indent : 0, bold }); line = ''; lineWidth = 0; };
    for (const word of words) {
      const wordWidth = measureText(fonts, word, key, size);
      if (line && lineWidth + space + wordWidth <= room()) { line += ` ${word}`; lineWidth += space + wordWidth; continue; }
      if (line) push();
      if (wordWidth <= room()) { line = word; lineWidth = wordWidth; continue; }
      for (const ch of word) {
        const chWidth = measureText(fonts, ch, key, size);
        if (line && lineWidth + chWidth > room()) push();
        line += ch;
        lineWidth += chWidth;
      }
    }
    if (line) push();
  }
  return lines;
}
