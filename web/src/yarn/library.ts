/**
 * The yarn library: lines of real yarns with their weight, skein size and
 * shades, normalised once from stored records (bad records are skipped, never
 * fatal), with lookups by id and shade number, search and nearest shades.
 */
import { closestItems, createNearestColorFinder, parseHex, rgbToLab, type Lab, type Rgb } from '../core';
import { STORED_YARN_LINES } from './catalogue';

export interface YarnShade {
  name: string;
  code: string;
  hex: string | null;
  rgb: Rgb | null;
  lab: Lab | null;
  discontinued: boolean;
  notSolid: boolean;
  codeKind: 'item' | 'shade';
}

export interface YarnLine {
  id: string;
  brand: string;
  line: string;
  fullName: string;
  weight: number;
  yards: number | null;
  grams: number | null;
  shades: YarnShade[];
  /** Shades still made. */
  currentCount: number;
  /** Shades with a colour, still made and of one colour: the ones matching may offer. */
  matchable: YarnShade[];
  checkedOn: string | null;
  source: { kind: 'maker' } | { kind: 'official-store'; store: string };
}

export interface YarnLibrary {
  lines: readonly YarnLine[];
  findLine(id: string): YarnLine | undefined;
  findShade(lineId: string, code: unknown): YarnShade | undefined;
  stats: { lines: number; currentShades: number };
}

const HEX = /^#[0-9A-F]{6}$/;
const isText = (v: unknown): v is string => typeof v === 'string';
const positive = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : null);

/** A real calendar date written YYYY-MM-DD, else null. */
function checkedDate(v: unknown): string | null {
  if (!isText(v) || !/^\d{4}-\d{2}-\d{2}$/.test(v)) return null;
  const d = new Date(`${v}T00:00:00Z`);
  return !Number.isNaN(d.getTime()) && d.toISOString().slice(0, 10) === v ? v : null;
}

/** A shade number as text: trimmed, without leading "#" signs or blanks; "0123" becomes "123". */
export function normalizeShadeCode(value: unknown): string {
  let text: string;
  if (typeof value === 'number' && Number.isFinite(value)) text = String(value);
  else if (isText(value)) text = value;
  else return '';
  text = text.trim().replace(/^[#\s]+/, '');
  return /^0\d{3}$/.test(text) ? text.slice(1) : text;
}

function readShade(entry: unknown): YarnShade | null {
  if (!Array.isArray(entry) || entry.length < 4) return null;
  const [name, code, hex, flags] = entry as unknown[];
  if (!isText(name) || name.trim() === '' || !isText(flags)) return null;
  const number = isText(code) ? code.trim() : typeof code === 'number' && Number.isFinite(code) ? String(code) : '';
  if (number === '') return null;
  const goodHex = isText(hex) && HEX.test(hex) ? hex : null;
  const rgb = goodHex ? parseHex(goodHex) : null;
  return {
    name: name.trim(), code: number, hex: goodHex, rgb, lab: rgb ? rgbToLab(rgb) : null,
    discontinued: flags.includes('d'), notSolid: flags.includes('m'), codeKind: flags.includes('i') ? 'item' : 'shade',
  };
}

function readLine(record: unknown): YarnLine | null {
  if (!record || typeof record !== 'object') return null;
  const r = record as Record<string, unknown>;
  if (!isText(r.id) || !isText(r.brand) || !isText(r.line) || !Array.isArray(r.shades)) return null;
  if (!(typeof r.weight === 'number' && Number.isInteger(r.weight) && r.weight >= 0 && r.weight <= 7)) return null;
  const shades: YarnShade[] = [];
  const codes = new Set<string>();
  for (const entry of r.shades) {
    const shade = readShade(entry);
    if (!shade || codes.has(shade.code)) continue;
    codes.add(shade.code);
    shades.push(shade);
  }
  if (shades.length === 0) return null;
  const src = r.source && typeof r.source === 'object' ? (r.source as Record<string, unknown>) : {};
  const store = src.kind === 'official-store' && isText(src.store) ? src.store.trim() : '';
  return {
    id: r.id, brand: r.brand, line: r.line, fullName: `${r.brand} ${r.line}`, weight: r.weight,
    yards: positive(r.yards), grams: positive(r.grams), shades,
    currentCount: shades.filter((s) => !s.discontinued).length,
    matchable: shades.filter((s) => s.rgb && !s.discontinued && !s.notSolid),
    checkedOn: checkedDate(r.checkedOn),
    source: store ? { kind: 'official-store', store } : { kind: 'maker' },
  };
}

/** A library from stored line records; the first line with an id wins, a bad line is left out. */
export function buildYarnLibrary(records: readonly unknown[]): YarnLibrary {
  const lines: YarnLine[] = [];
  const byId = new Map<string, YarnLine>();
  for (const record of records) {
    let line: YarnLine | null = null;
    try {
      line = readLine(record);
    } catch {
      line = null;
    }
    if (!line || byId.has(line.id)) continue;
    byId.set(line.id, line);
    lines.push(line);
  }
  return libraryOf(lines);
}

function libraryOf(lines: YarnLine[]): YarnLibrary {
  const byId = new Map(lines.map((l) => [l.id, l]));
  return Object.freeze({
    lines: Object.freeze(lines),
    findLine: (id: string) => byId.get(id),
    findShade: (lineId: string, code: unknown) => {
      const want = normalizeShadeCode(code);
      return want === '' ? undefined : byId.get(lineId)?.shades.find((s) => s.code === want);
    },
    stats: { lines: lines.length, currentShades: lines.reduce((n, l) => n + l.currentCount, 0) },
  });
}

let full: YarnLibrary | null = null;
let reduced: { key: string; library: YarnLibrary } | null = null;

/** The built-in library, less the lines the remote configuration hides (cached for the last set of hidden ids). */
export function yarnLibrary(hiddenLineIds: readonly unknown[] = []): YarnLibrary {
  full ??= buildYarnLibrary(STORED_YARN_LINES);
  const hidden = [...new Set(hiddenLineIds.filter(isText))].filter((id) => full!.findLine(id)).sort();
  if (hidden.length === 0) return full;
  const key = hidden.join('\n');
  if (reduced?.key !== key) reduced = { key, library: libraryOf(full.lines.filter((l) => !hidden.includes(l.id))) };
  return reduced.library;
}

/** The query is part of the shade's name, or equals its normalised number. */
export function shadeMatchesQuery(shade: YarnShade, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (q === '') return false;
  return shade.name.toLowerCase().includes(q) || normalizeShadeCode(shade.code).toLowerCase() === normalizeShadeCode(q).toLowerCase();
}

/** Lines of one weight by full name, then the others by weight (heaviest first) and full name. */
export function linesByWeight(weight: number, library: YarnLibrary): { mine: YarnLine[]; other: YarnLine[] } {
  const byName = (a: YarnLine, b: YarnLine) => a.fullName.localeCompare(b.fullName);
  return {
    mine: library.lines.filter((l) => l.weight === weight).sort(byName),
    other: library.lines.filter((l) => l.weight !== weight).sort((a, b) => b.weight - a.weight || byName(a, b)),
  };
}

export interface ShadeHit { line: YarnLine; shade: YarnShade }

/** Shades matching a query: still-made first, then by name; at most `limit`. */
export function searchShades(query: string, lines: readonly YarnLine[], limit = 60): ShadeHit[] {
  if (query.trim() === '') return [];
  const hits: ShadeHit[] = [];
  for (const line of lines) for (const shade of line.shades) if (shadeMatchesQuery(shade, query)) hits.push({ line, shade });
  return hits
    .sort((a, b) => Number(a.shade.discontinued) - Number(b.shade.discontinued) || a.shade.name.localeCompare(b.shade.name))
    .slice(0, limit);
}

/** The n matchable shades nearest a colour, in one line or in every line in `linesByWeight` order. */
export function nearestShades(rgb: Rgb, lineId: string | null, weight: number, n: number, library: YarnLibrary): (ShadeHit & { deltaE: number })[] {
  const order = lineId !== null ? [library.findLine(lineId)].filter((l): l is YarnLine => !!l) : (({ mine, other }) => [...mine, ...other])(linesByWeight(weight, library));
  const pool: ShadeHit[] = order.flatMap((line) => line.matchable.map((shade) => ({ line, shade })));
  return closestItems(rgb, pool, (h) => h.shade.rgb!, n).map(({ item, deltaE }) => ({ ...item, deltaE }));
}

/**
 * The nearest matchable shade of one line for each of many colours, as `nearestShades(rgb, line.id, …, 1)`
 * answers for one (ties to the shade first in the line), in one pass: the line's shades are read into colour
 * space once, shades too far in lightness alone are passed by, and a colour met again is answered from the
 * first time, where asking one colour at a time converts and sorts the whole line per colour.
 */
export function nearestShadesInLine(colors: readonly Rgb[], line: YarnLine): (YarnShade | null)[] {
  const shades = line.matchable;
  if (shades.length === 0) return colors.map(() => null);
  const finder = createNearestColorFinder(shades.map((shade, at) => ({ key: at, rgb: shade.rgb! })));
  return colors.map((rgb) => shades[finder.nearest(rgb).key]!);
}

export interface YarnSearch {
  lines: YarnLine[];
  shades: ShadeHit[];
}

/** Lines whose full name holds the query, and up to `limit` matching shades: still-made first, library order kept. */
export function searchYarn(query: string, lines: readonly YarnLine[], limit = 40): YarnSearch {
  const q = query.trim().toLowerCase();
  if (q === '') return { lines: [], shades: [] };
  const current: ShadeHit[] = [];
  const gone: ShadeHit[] = [];
  for (const line of lines) {
    for (const shade of line.shades) {
      if (!shadeMatchesQuery(shade, q)) continue;
      (shade.discontinued ? gone : current).push({ line, shade });
    }
    if (current.length >= limit) break;
  }
  return {
    lines: lines.filter((l) => l.fullName.toLowerCase().includes(q)),
    shades: [...current, ...gone].slice(0, limit),
  };
}

export interface YarnPaletteColor {
  code: string;
  name: string;
  rgb: Rgb;
  source: { catalogId: string; brand: string; line: string };
}

export interface YarnPalette {
  id: string;
  brand: '';
  kind: 'yarn';
  colors: YarnPaletteColor[];
}

/** Every matchable shade of the chosen lines, for matching a picture to; null when there is none. */
export function yarnPaletteFor(lineIds: readonly string[], library: YarnLibrary): YarnPalette | null {
  const colors: YarnPaletteColor[] = [];
  for (const id of lineIds) {
    const line = library.findLine(id);
    if (!line) continue;
    for (const shade of line.matchable) {
      colors.push({ code: shade.code, name: shade.name, rgb: shade.rgb!, source: { catalogId: line.id, brand: line.brand, line: line.line } });
    }
  }
  return colors.length === 0 ? null : { id: `yarn:${lineIds.join('+')}`, brand: '', kind: 'yarn', colors };
}

/** A YYYY-MM-DD date in the locale's medium style (en-US when the locale is refused); other text as it is. */
export function formatCheckedDate(date: string, locale: string): string {
  if (checkedDate(date) === null) return date;
  const when = new Date(`${date}T00:00:00Z`);
  const options: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeZone: 'UTC' };
  try {
    return new Intl.DateTimeFormat(locale, options).format(when);
  } catch {
    return new Intl.DateTimeFormat('en-US', options).format(when);
  }
}

export type SourceWords = (key: 'yarn.source.checked' | 'yarn.source.from', vars: { from: string; date?: string }) => string;

/** Where a line's shade details come from, with the date they were checked when known. */
export function yarnSourceLine(line: YarnLine, words: SourceWords, locale: string): string {
  const from = line.source.kind === 'official-store' ? line.source.store : line.brand;
  return line.checkedOn
    ? words('yarn.source.checked', { from, date: formatCheckedDate(line.checkedOn, locale) })
    : words('yarn.source.from', { from });
}
