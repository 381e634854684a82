/**
 * How a new palette colour is dressed: its automatic name from the nearest
 * named colour, its next free letter code and a symbol of fitting density.
 * Pure functions of the palette, for the palette operations and the tools.
 */
import { deltaE2000Rgb, letterLabel, lightness, type Pattern, type Rgb } from '../core';
import { CHART_SYMBOLS, looksAlike, type ChartSymbol } from '../render';

/** Named colours an automatic name comes from (the nearest one). */
export const NAMED_COLORS: readonly { id: string; rgb: Rgb }[] = [
  ['black', 20, 20, 20], ['charcoal', 64, 64, 64], ['gray', 128, 128, 128], ['silver', 192, 192, 192], ['white', 250, 250, 250],
  ['cream', 243, 234, 210], ['beige', 222, 205, 175], ['tan', 196, 160, 120], ['brown', 120, 72, 40], ['chocolate', 75, 45, 30],
  ['red', 200, 30, 35], ['burgundy', 115, 20, 40], ['coral', 240, 115, 95], ['pink', 240, 160, 190], ['dustyRose', 200, 140, 145],
  ['orange', 240, 130, 30], ['peach', 250, 195, 160], ['mustard', 205, 160, 40], ['yellow', 245, 215, 40], ['lemon', 250, 240, 140],
  ['olive', 120, 125, 40], ['sage', 160, 175, 140], ['green', 50, 150, 60], ['forest', 30, 80, 45], ['mint', 170, 225, 190],
  ['teal', 20, 125, 125], ['aqua', 90, 200, 210], ['skyBlue', 135, 190, 235], ['blue', 40, 90, 200], ['denim', 70, 100, 140],
  ['navy', 25, 35, 80], ['lavender', 185, 170, 220], ['purple', 110, 50, 150], ['plum', 95, 40, 75],
].map(([id, r, g, b]) => Object.freeze({ id: id as string, rgb: Object.freeze({ r: r as number, g: g as number, b: b as number }) }));

/** The twenty colours offered when adding one; the first is the default. */
export const STARTER_COLORS: readonly string[] = [
  'black', 'gray', 'white', 'cream', 'tan', 'brown', 'red', 'burgundy', 'pink', 'orange', 'mustard', 'yellow', 'sage', 'green', 'teal',
  'skyBlue', 'blue', 'navy', 'lavender', 'purple',
];

export const namedColor = (id: string): Rgb => NAMED_COLORS.find((c) => c.id === id)!.rgb;

/** The id of the nearest named colour. */
export function nearestNamedColor(rgb: Rgb): string {
  let best = NAMED_COLORS[0]!;
  let bestD = Infinity;
  for (const c of NAMED_COLORS) {
    const d = deltaE2000Rgb(rgb, c.rgb);
    if (d < bestD) {
      bestD = d;
      best = c;
    }
  }
  return best.id;
}

/** The nearest colour's name, numbered " 2", " 3"… while the palette already has it (ignoring case). */
export function automaticName(pattern: Pick<Pattern, 'palette'>, rgb: Rgb, nameOf: (id: string) => string): string {
  const base = nameOf(nearestNamedColor(rgb));
  const taken = new Set(pattern.palette.map((e) => e.name.trim().toLowerCase()));
  if (!taken.has(base.toLowerCase())) return base;
  for (let n = 2; ; n++) if (!taken.has(`${base} ${n}`.toLowerCase())) return `${base} ${n}`;
}

/** The first of A, B, … Z, AA, AB … that no colour uses. */
export function nextLetter(pattern: Pick<Pattern, 'palette'>): string {
  const taken = new Set(pattern.palette.map((e) => e.abbrev.toUpperCase()));
  for (let i = 0; ; i++) if (!taken.has(letterLabel(i))) return letterLabel(i);
}

export const LETTER_CODE = /^[A-Za-z0-9]{1,3}$/;

/**
 * A new colour's symbol: among the first max(30, palette + 1) symbols that do
 * not look like one in use (else every such symbol of the set, else those
 * first ones), less those other colours hold, the one whose ink density is
 * closest to 1 − L ÷ 100.
 */
export function symbolForNewColor(pattern: Pick<Pattern, 'palette'>, rgb: Rgb, set: readonly ChartSymbol[] = CHART_SYMBOLS): string {
  const used = pattern.palette.map((e) => e.symbolId).filter((id) => id !== '');
  const unlike = (s: ChartSymbol) => !used.some((u) => looksAlike(u, s.id));
  const first = set.slice(0, Math.max(30, pattern.palette.length + 1));
  let pool = first.filter(unlike);
  if (pool.length === 0) pool = set.filter(unlike);
  if (pool.length === 0) pool = first;
  pool = pool.filter((s) => !used.includes(s.id));
  if (pool.length === 0) return '';
  const want = 1 - lightness(rgb) / 100;
  let best = pool[0]!;
  for (const s of pool) if (Math.abs(s.density - want) < Math.abs(best.density - want)) best = s;
  return best.id;
}
