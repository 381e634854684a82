/**
 * The clip-art catalogue: the frozen manifest of sets and drawings, the
 * drawings' SVG texts keyed "sets/{set}/{file}", and the queries the dialog
 * asks of it (view, filter, search) with the credits owed to the open sets.
 */
import manifestJson from './clipart/manifest.json';

export const ORIGINAL_ARTWORK = 'LicenseRef-Original-Artwork';
/** The open sets' maker, named on every card of theirs. */
export const OPEN_SET_AUTHOR = 'Microsoft';

export const CLIP_ART_CATEGORIES = [
  'hearts', 'flowers', 'animals', 'holidays', 'baby', 'sports', 'food', 'nature', 'shapes-borders', 'letters-numbers',
] as const;
export type ClipArtCategory = (typeof CLIP_ART_CATEGORIES)[number];
export type ClipArtStyle = 'flat' | 'high-contrast' | 'bold-geometric' | 'folk-nordic' | 'stitch-pixel';
export type ClipArtView = 'flat' | 'silhouette' | 'stitch';
export type ClipArtFilter = null | 'favourites' | 'recent' | ClipArtCategory;

export interface ClipArtSet {
  id: string;
  name: string;
  licence: string;
  copyright: string;
  attribution?: string;
  dir: string;
  sourceUrl?: string;
  retrieved?: string;
  licenceFile?: string;
  modified?: string;
  package?: string;
  version?: string;
}

export interface ClipArtItem {
  id: string;
  name: string;
  category: ClipArtCategory;
  tags: readonly string[];
  style: ClipArtStyle;
  set: string;
  file: string;
  viewBox: { width: number; height: number };
  sha256: string;
  sourceUrl?: string;
  sourceCommit?: string;
  retrieved?: string;
}

export interface ClipArtManifest {
  formatVersion: 1;
  sets: readonly ClipArtSet[];
  items: readonly ClipArtItem[];
}

function deepFreeze<T>(value: T): T {
  if (value && typeof value === 'object') {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
}

export const clipArtManifest: ClipArtManifest = deepFreeze(manifestJson as unknown as ClipArtManifest);

const svgTexts: ReadonlyMap<string, string> = new Map(
  Object.entries(import.meta.glob<string>('./clipart/sets/*/*.svg', { query: '?raw', import: 'default', eager: true })).map(
    ([path, text]) => [path.replace(/^\.\/clipart\//, ''), text],
  ),
);

/** The key of an item's drawing text. */
export const clipArtKey = (item: Pick<ClipArtItem, 'set' | 'file'>, manifest: ClipArtManifest = clipArtManifest): string => {
  const set = manifest.sets.find((s) => s.id === item.set);
  return `sets/${set?.dir ?? item.set}/${item.file}`;
};

/** The drawing text under "sets/{set}/{file}", or null when there is none. */
export function clipArtSvg(key: string): string | null {
  return svgTexts.get(key) ?? null;
}

const VIEW_STYLES: Readonly<Record<ClipArtView, readonly ClipArtStyle[]>> = {
  flat: ['flat', 'high-contrast'],
  silhouette: ['flat'],
  stitch: ['bold-geometric', 'folk-nordic', 'stitch-pixel'],
};

export interface ClipArtQuery {
  view: ClipArtView;
  filter: ClipArtFilter;
  search: string;
  favourites: readonly string[];
  recent: readonly string[];
}

/** Items of the view, in manifest order; favourites and recent lists ignore the search. */
export function queryClipArt(query: ClipArtQuery, manifest: ClipArtManifest = clipArtManifest): ClipArtItem[] {
  const styles = VIEW_STYLES[query.view] ?? VIEW_STYLES.flat;
  const text = query.search.trim().toLowerCase();
  const favourites = new Set(query.favourites), recent = new Set(query.recent);
  return manifest.items.filter((item) => {
    if (!styles.includes(item.style)) return false;
    if (query.filter === 'favourites') return favourites.has(item.id);
    if (query.filter === 'recent') return recent.has(item.id);
    if (query.filter !== null && item.category !== query.filter) return false;
    if (text === '') return true;
    return item.name.toLowerCase().includes(text) || item.tags.some((t) => t.includes(text)) || item.id.includes(text);
  });
}

/** The recent list's items in the list's order (most recent first). */
export function itemsInOrder(ids: readonly string[], items: readonly ClipArtItem[]): ClipArtItem[] {
  const byId = new Map(items.map((i) => [i.id, i]));
  return ids.flatMap((id) => (byId.has(id) ? [byId.get(id)!] : []));
}

export interface ClipArtCredit {
  set: string;
  name: string;
  licence: string;
  credit: string;
  sourceUrl?: string;
  modified?: string;
}

const collator = new Intl.Collator('en');

/** The open sets' credits, by name and then id. */
export function clipArtCredits(manifest: ClipArtManifest = clipArtManifest): ClipArtCredit[] {
  return manifest.sets
    .filter((s) => s.licence !== ORIGINAL_ARTWORK)
    .map((s) => ({
      set: s.id,
      name: s.name,
      licence: s.licence,
      credit: s.attribution?.trim() ? s.attribution.trim() : s.copyright,
      ...(s.sourceUrl ? { sourceUrl: s.sourceUrl } : {}),
      ...(s.modified ? { modified: s.modified } : {}),
    }))
    .sort((a, b) => collator.compare(a.name, b.name) || collator.compare(a.set, b.set));
}

export const isOpenSet = (setId: string, manifest: ClipArtManifest = clipArtManifest): boolean =>
  manifest.sets.some((s) => s.id === setId && s.licence !== ORIGINAL_ARTWORK);
