// Lettering the user's words into a logo's text slots: the largest scale of
// the stitch font that fits each slot, in the palette colour that stands out
// most against what the slot's box is mostly stitched in.
import { EMPTY_CELL, type PackDrawing, type PackSize, type PackTextSlot } from '../../store';
import { layoutStitchFont, type StitchFont, type StitchLayout } from '../../lettering';
import type { Rgb } from '../../core';

export type SlotState =
  | { state: 'empty' }
  | { state: 'tooBig'; fits: number }
  | { state: 'ok'; scale: number; shrunk: boolean; missing: string[] };

export interface FilledSlots {
  cells: Uint8Array;
  palette: PackDrawing['palette'];
  slots: Record<string, SlotState>;
  ready: boolean;
}

const MAX_SCALE = 6;

/** The words a slot keeps: breaks and tabs as spaces, cut after `maxChars` letters, trimmed. */
export function slotWords(typed: string, maxChars: number): string {
  const plain = typed.replace(/[\r\n\t]/g, ' ');
  let out = '';
  let letters = 0;
  for (const ch of plain) {
    if (/\s/u.test(ch)) {
      out += ch;
      continue;
    }
    if (letters === maxChars) break;
    out += ch;
    letters++;
  }
  return out.trim();
}

/** What a field keeps as the user types: everything up to the `maxChars`-th letter. */
export function cutTyped(typed: string, maxChars: number): string {
  let out = '';
  let letters = 0;
  for (const ch of typed) {
    if (!/\s/u.test(ch)) {
      if (letters === maxChars) break;
      letters++;
    }
    out += ch;
  }
  return out;
}

const letters = (words: string) => [...words].filter((ch) => !/\s/u.test(ch)).length;

function layout(font: StitchFont, words: string, scale: number): StitchLayout | null {
  try {
    return layoutStitchFont(font, scale, { text: words, letterSpacing: 0, lineSpacing: 0, align: 'center' });
  } catch {
    return null;
  }
}

const fits = (l: StitchLayout | null, slot: PackTextSlot): l is StitchLayout => l !== null && l.cols <= slot.w && l.rows <= slot.h;

// Relative luminance with the 0.03928 channel threshold the contrast rule names.
function luminance(c: Rgb): number {
  const ch = (v: number) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
}

function contrast(a: Rgb, b: Rgb): number {
  const la = luminance(a);
  const lb = luminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

/** The palette index the words are stitched in for this slot's box. */
export function letteringColour(drawing: Pick<PackDrawing, 'palette'>, cells: Uint8Array, cols: number, slot: PackTextSlot): number {
  const counts = new Map<number, number>();
  for (let y = slot.y; y < slot.y + slot.h; y++) {
    for (let x = slot.x; x < slot.x + slot.w; x++) {
      const v = cells[y * cols + x]!;
      if (v === EMPTY_CELL) continue;
      // A Map keeps first-met order, which settles ties in row order below.
      counts.set(v, (counts.get(v) ?? 0) + 1);
    }
  }
  if (counts.size === 0) return 0;
  let ground = -1;
  let most = 0;
  for (const [index, n] of counts) {
    if (n > most) {
      ground = index;
      most = n;
    }
  }
  const base = drawing.palette[ground]!.rgb;
  let best = -1;
  let bestRatio = -1;
  drawing.palette.forEach((colour, i) => {
    if (i === ground) return;
    const ratio = contrast(base, colour.rgb);
    if (ratio > bestRatio) {
      best = i;
      bestRatio = ratio;
    }
  });
  // A one-colour drawing has nothing to set the words apart with but itself.
  return best === -1 ? ground : best;
}

/** The most letters of the words' beginning that fit the slot at scale 1. */
function lettersThatFit(font: StitchFont, words: string, slot: PackTextSlot): number {
  const chars = [...words];
  let best = 0;
  let text = '';
  for (const ch of chars) {
    text += ch;
    if (/\s/u.test(ch)) continue;
    if (!fits(layout(font, text.trim(), 1), slot)) break;
    best = letters(text);
  }
  return best;
}

/**
 * The logo at one size and colouring with the typed words (by slot id)
 * lettered in. `ready` is false while any slot's words are too long for it.
 */
export function fillTextSlots(
  size: PackSize,
  colouring: 'full' | 'simple',
  slots: readonly PackTextSlot[],
  sizeIndex: number,
  typed: Readonly<Record<string, string>>,
  font: StitchFont,
): FilledSlots {
  const drawing = size[colouring];
  const cells = drawing.cells.slice();
  const states: Record<string, SlotState> = Object.create(null) as Record<string, SlotState>;
  for (const slot of slots) {
    if (slot.sizeIndex !== sizeIndex) continue;
    const words = slotWords(Object.hasOwn(typed, slot.id) ? (typed[slot.id] ?? '') : '', slot.maxChars);
    if (words === '') {
      states[slot.id] = { state: 'empty' };
      continue;
    }
    let stamp: StitchLayout | null = null;
    let scale = MAX_SCALE;
    for (; scale >= 1; scale--) {
      const l = layout(font, words, scale);
      if (fits(l, slot)) {
        stamp = l;
        break;
      }
    }
    if (stamp === null) {
      states[slot.id] = { state: 'tooBig', fits: lettersThatFit(font, words, slot) };
      continue;
    }
    // The colour is read from the drawing as drawn, before any words go in.
    const colour = letteringColour(drawing, drawing.cells, size.cols, slot);
    const top = slot.y + Math.floor((slot.h - stamp.rows) / 2);
    const left = slot.align === 'center' ? slot.x + Math.floor((slot.w - stamp.cols) / 2) : slot.x;
    for (let r = 0; r < stamp.rows; r++) {
      for (let c = 0; c < stamp.cols; c++) {
        if (stamp.cells[r * stamp.cols + c] !== 0) cells[(top + r) * size.cols + left + c] = colour;
      }
    }
    states[slot.id] = { state: 'ok', scale, shrunk: scale < MAX_SCALE, missing: stamp.missing };
  }
  return { cells, palette: drawing.palette, slots: states, ready: !Object.values(states).some((s) => s.state === 'tooBig') };
}
