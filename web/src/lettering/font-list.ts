/**
 * The font list and the font browser as data: every font the user can
 * letter with, from seven sources without repeats, grouped by where it
 * comes from and filtered by kind, words and readability; and the web
 * fonts catalogue's families filtered and ranked by how well they stitch.
 * The views draw these lists; nothing here loads or measures a font.
 */
import type { StitchFont } from './stitch-font';

export type FontKind = 'blocky' | 'sans' | 'serif' | 'display' | 'script' | 'mono';
export type FontHome = 'stitching' | 'yours' | 'downloaded' | 'computer';
export type FontBadge = 'clear' | 'big' | 'checking';

export interface FontListEntry {
  id: string;
  name: string;
  home: FontHome;
  kind: FontKind | null;
  styles: number;
  capitals: boolean;
  /** The stitch font itself, for stitch fonts. */
  bitmap?: StitchFont;
  /** Readable size in rows; null when no size up to 24 is clear; undefined while not known. */
  minRows?: number | null;
  note?: { key: string; vars?: Record<string, string | number> };
}

/** A catalogue category as a kind; anything unknown reads as sans. */
export function kindOfCategory(category: string | null | undefined): FontKind {
  switch ((category ?? '').toLowerCase().replace(/_/g, '-')) {
    case 'display': return 'display';
    case 'sans-serif': return 'sans';
    case 'serif': return 'serif';
    case 'handwriting': return 'script';
    case 'monospace': return 'mono';
    default: return 'sans';
  }
}

export interface ShippedOutlineFont { id: string; name: string; pixel: boolean; category: string | null; hasBold: boolean; minReadableRows: number; capitalsOnly?: boolean }
export interface UserFontFileEntry { id: string; name: string; file: string; pixel?: boolean; minRows?: number | null }
export interface DownloadedWebFont { id: string; family: string; pixel?: boolean; category?: string | null; weights?: number; italics?: boolean; files: number; minRows?: number | null }
export interface InstalledFamily { id: string; name: string; kind?: FontKind | null; faces: number; pixel?: boolean; minRows?: number | null }

export interface FontListSources {
  builtInStitch: readonly StitchFont[];
  shipped: readonly ShippedOutlineFont[];
  /** The user's stitch fonts: the library's, then those the chart carries. */
  userStitch: readonly StitchFont[];
  userFiles: readonly UserFontFileEntry[];
  chartFiles: readonly UserFontFileEntry[];
  downloaded: readonly DownloadedWebFont[];
  /** Null while the installed-font scan is not ready. */
  installed: readonly InstalledFamily[] | null;
}

const hasLowercase = (font: StitchFont) => Object.keys(font.glyphs).some((ch) => ch >= 'a' && ch <= 'z');

/** Every font of the list, in source order; an id already listed is not listed again. */
export function fontListEntries(sources: FontListSources): FontListEntry[] {
  const out: FontListEntry[] = [];
  const seen = new Set<string>();
  const add = (entry: FontListEntry) => {
    if (seen.has(entry.id)) return;
    seen.add(entry.id);
    out.push(entry);
  };
  for (const f of sources.builtInStitch) {
    add({
      id: f.id, name: f.name, home: 'stitching', kind: 'blocky', styles: 1, capitals: !hasLowercase(f), bitmap: f, minRows: f.height,
      note: { key: 'fonts.list.note.builtIn', vars: { a: f.height, b: f.height * 2 } },
    });
  }
  for (const f of sources.shipped) {
    add({
      id: f.id, name: f.name, home: 'stitching', kind: f.pixel ? 'blocky' : kindOfCategory(f.category), styles: f.hasBold ? 2 : 1,
      capitals: f.capitalsOnly === true, minRows: f.minReadableRows,
    });
  }
  for (const f of sources.userStitch) {
    add({ id: f.id, name: f.name || f.id, home: 'yours', kind: 'blocky', styles: 1, capitals: !hasLowercase(f), bitmap: f, minRows: f.height, note: { key: 'fonts.list.note.made' } });
  }
  for (const f of sources.userFiles) {
    add({ id: f.id, name: f.name, home: 'yours', kind: f.pixel ? 'blocky' : null, styles: 1, capitals: false, minRows: f.minRows, note: { key: 'fonts.list.note.file', vars: { file: f.file } } });
  }
  for (const f of sources.chartFiles) {
    add({ id: f.id, name: f.name, home: 'yours', kind: f.pixel ? 'blocky' : null, styles: 1, capitals: false, minRows: f.minRows, note: { key: 'fonts.tag.inChart' } });
  }
  for (const f of sources.downloaded) {
    const styles = f.weights ? f.weights * (f.italics ? 2 : 1) : f.files;
    add({
      id: f.id, name: f.family, home: 'downloaded', kind: f.pixel ? 'blocky' : f.category ? kindOfCategory(f.category) : 'sans', styles, capitals: false, minRows: f.minRows,
    });
  }
  for (const f of sources.installed ?? []) {
    add({ id: f.id, name: f.name, home: 'computer', kind: f.pixel ? 'blocky' : (f.kind ?? null), styles: f.faces, capitals: false, minRows: f.minRows });
  }
  return out;
}

/** Whether a font is clear at a size: stitch fonts by their height, outline fonts by their readable size once known. */
export function fontBadge(entry: Pick<FontListEntry, 'bitmap' | 'minRows'>, size: number): FontBadge {
  if (entry.bitmap) return size >= entry.bitmap.height ? 'clear' : 'big';
  if (entry.minRows === undefined) return 'checking';
  return entry.minRows === null || entry.minRows > size ? 'big' : 'clear';
}

export type FontGroupId = 'favorites' | 'recents' | FontHome;
export interface FontGroup { id: FontGroupId; entries: FontListEntry[] }

export interface FontListView {
  favourites: readonly string[];
  recents: readonly string[];
  /** How many recent fonts the "recents" group shows. */
  recentCount: number;
  kind: FontKind | 'all';
  filter: string;
  onlyClear: boolean;
  size: number;
  /** The words each group is known by, for the filter ("Made for stitching", …). */
  groupWords?: Partial<Record<FontGroupId, string>>;
  kindWords?: Partial<Record<FontKind, string>>;
}

const HOMES: readonly FontHome[] = ['stitching', 'yours', 'downloaded', 'computer'];

/** Every space-separated word of the filter occurs in one of the texts (lower-cased). */
export function matchesWords(filter: string, texts: readonly string[]): boolean {
  const words = filter.trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return true;
  const hay = texts.join(' ').toLowerCase();
  return words.every((w) => hay.includes(w));
}

/** The list's groups in order; empty groups are left out except "yours". */
export function fontListGroups(entries: readonly FontListEntry[], view: FontListView): { groups: FontGroup[]; count: number } {
  const shown = (e: FontListEntry) =>
    (view.kind === 'all' || e.kind === view.kind) &&
    matchesWords(view.filter, [e.name, e.kind ? (view.kindWords?.[e.kind] ?? e.kind) : '', view.groupWords?.[e.home] ?? e.home]) &&
    (!view.onlyClear || fontBadge(e, view.size) !== 'big');
  const byId = new Map(entries.map((e) => [e.id, e] as const));
  const pick = (ids: readonly string[]) => ids.map((id) => byId.get(id)).filter((e): e is FontListEntry => !!e && shown(e));
  const groups: FontGroup[] = [
    { id: 'favorites', entries: pick(view.favourites) },
    { id: 'recents', entries: pick(view.recents.slice(0, Math.max(0, view.recentCount))) },
    ...HOMES.map((home) => ({ id: home, entries: entries.filter((e) => e.home === home && shown(e)) })),
  ];
  const count = entries.filter((e) => view.kind === 'all' || e.kind === view.kind).length;
  return { groups: groups.filter((g) => g.entries.length > 0 || g.id === 'yours'), count };
}

/** Outline fonts whose readable size is not known, from the last entry to the first (the measure cache takes the newest first). */
export function fontsToMeasure(entries: readonly FontListEntry[]): string[] {
  return entries.filter((e) => !e.bitmap && e.minRows === undefined).map((e) => e.id).reverse();
}

// ---------------------------------------------------------------------------
// The font browser

export interface BrowserFamily {
  id: string;
  family: string;
  kind: FontKind;
  category: string | null;
  weights: readonly number[];
  hasItalic: boolean;
  width: 'narrow' | 'normal' | 'wide';
  lowercase: boolean;
  variable: boolean;
  /** Feel ids ("playful", "elegant"…), not the catalogue's tags. */
  feels: readonly string[];
  styles: number;
  /** Readable size: a number, null (none up to 24), or undefined while not measured. */
  minRows?: number | null;
}

/** The browser's feels and the catalogue's mood tags each stands for. */
export const FEEL_TAGS: Readonly<Record<string, readonly string[]>> = Object.freeze({
  playful: ['Playful'], cute: ['Cute'], kids: ['Childlike'], happy: ['Happy'], calm: ['Calm'], elegant: ['Fancy', 'Sophisticated'],
  vintage: ['Vintage'], bold: ['Loud'], rugged: ['Rugged'], futuristic: ['Futuristic'], artistic: ['Artistic'], clean: ['Business'],
});

/** The feels a family's catalogue tags give it, in the browser's order. */
export function feelsOfTags(tags: readonly string[]): string[] {
  return Object.keys(FEEL_TAGS).filter((feel) => FEEL_TAGS[feel]!.some((tag) => tags.includes(tag)));
}

export interface BrowserFilters {
  search: string;
  size: number;
  clearAt: boolean;
  kinds: readonly FontKind[];
  feels: readonly string[];
  weight: readonly [number, number];
  width: 'narrow' | 'normal' | 'wide' | null;
  minStyles: 0 | 2 | 4 | 8;
  lowercase: boolean;
  italic: boolean;
  variable: boolean;
  /** With feel tags on, searching matches feel words too. */
  feelWords: boolean;
}

/** A family passes a weight range when one of its weights lies in it; the full range passes everything. */
export function weightsInRange(weights: readonly number[], range: readonly [number, number]): boolean {
  const [lo, hi] = range;
  if (lo <= 100 && hi >= 900) return true;
  return weights.some((w) => w >= lo && w <= hi);
}

export function browserFilter(families: readonly BrowserFamily[], f: BrowserFilters): BrowserFamily[] {
  return families.filter(
    (x) =>
      matchesWords(f.search, [x.family, x.kind, ...(f.feelWords ? x.feels : [])]) &&
      (!f.clearAt || x.minRows === undefined || (x.minRows !== null && x.minRows <= f.size)) &&
      (f.kinds.length === 0 || f.kinds.includes(x.kind)) &&
      f.feels.every((feel) => x.feels.includes(feel)) &&
      weightsInRange(x.weights, f.weight) &&
      (f.width === null || x.width === f.width) &&
      x.styles >= f.minStyles &&
      (!f.lowercase || x.lowercase) &&
      (!f.italic || x.hasItalic) &&
      (!f.variable || x.variable),
  );
}

export interface StitchScoreConfig { stitchScore?: Partial<Record<string, number>>; heavyAxis?: number }

const DEFAULT_STITCH_SCORE: Readonly<Record<string, number>> = { DISPLAY: 30, SANS_SERIF: 20, SERIF: 5, HANDWRITING: -20, MONOSPACE: 0 };

/** How well a family tends to stitch: its category's score, plus the heavy bonus for a weight of 700 or more. */
export function stitchScore(family: Pick<BrowserFamily, 'category' | 'weights'>, config: StitchScoreConfig = {}): number {
  const category = (family.category ?? '').toUpperCase().replace(/-/g, '_');
  const configured = config.stitchScore?.[category];
  const base = typeof configured === 'number' && configured >= -100 && configured <= 100 ? configured : (DEFAULT_STITCH_SCORE[category] ?? 0);
  const heavy = typeof config.heavyAxis === 'number' ? config.heavyAxis : 10;
  return base + (family.weights.some((w) => w >= 700) ? heavy : 0);
}

/**
 * "Best for stitching": clear at the size first, then not measured yet,
 * then not clear; the outer bands by readable size (none counts as 99),
 * then score, then name; the middle band by score, then name. "A to Z" by name.
 */
export function sortFamilies(families: readonly BrowserFamily[], size: number, sort: 'best' | 'az', config: StitchScoreConfig = {}): BrowserFamily[] {
  const byName = (a: BrowserFamily, b: BrowserFamily) => a.family.localeCompare(b.family);
  if (sort === 'az') return [...families].sort(byName);
  const band = (x: BrowserFamily) => (x.minRows === undefined ? 1 : x.minRows !== null && x.minRows <= size ? 0 : 2);
  const rows = (x: BrowserFamily) => (x.minRows === undefined || x.minRows === null ? 99 : x.minRows);
  const score = new Map(families.map((x) => [x.id, stitchScore(x, config)] as const));
  return [...families].sort((a, b) => {
    const d = band(a) - band(b);
    if (d !== 0) return d;
    if (band(a) !== 1 && rows(a) !== rows(b)) return rows(a) - rows(b);
    return score.get(b.id)! - score.get(a.id)! || byName(a, b);
  });
}

/** How many results show: 36 at first, 36 more each time the end comes near. */
export const BROWSER_PAGE = 36;

/** The weight a family's Bold is drawn in: 700 when it has it, else the weight above 400 nearest 700 (the lighter on a tie); none when nothing is above 400. */
export function boldWeightOf(weights: readonly number[]): number | null {
  if (weights.includes(700)) return 700;
  let best: number | null = null;
  for (const w of [...weights].sort((a, b) => a - b)) {
    if (w > 400 && (best === null || Math.abs(w - 700) < Math.abs(best - 700))) best = w;
  }
  return best;
}

const CAPITALS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';
const LOWERCASE = 'abcdefghijklmnopqrstuvwxyz';
const DIGITS = '0123456789';

/** The lines "Every letter" letters: the capitals (with the digits when there is no lowercase), then the lowercase letters with the digits. */
export function everyLetterLines(lowercase: boolean): string[] {
  return lowercase ? [CAPITALS, LOWERCASE + DIGITS] : [CAPITALS + DIGITS];
}

/** The letters a family has, as the detail view words them: which alphabet and how many writing systems beyond Latin. */
export function lettersOf(lowercase: boolean, subsets: readonly string[]): { alphabet: 'capitals' | 'both'; moreScripts: number } {
  // An "-ext" subset widens a script rather than adding one.
  const scripts = new Set(subsets.map((s) => s.replace(/-ext$/, '')).filter((s) => s !== 'menu' && s !== 'latin'));
  return { alphabet: lowercase ? 'both' : 'capitals', moreScripts: scripts.size };
}
