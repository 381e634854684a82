// What the store pages show of a catalogue: the places, the listings a search
// and the chosen filters keep, the choices each filter offers, the
// collections and what a result card says. Plain functions of the catalogue,
// so a key press costs one pass over the listings.
import type { Listing, StoreCatalogue, StoreFamily, StorePicture } from '../catalogue-schema';

export type StorePlace = 'patterns' | 'graphics';

/** The categories the pages name; any other category is not shown. */
export const SHOWN_CATEGORIES = ['blanket', 'scarf', 'hat', 'pillow', 'bag', 'decor', 'garment-panel', 'accessory'] as const;

export const isShownCategory = (category: string): boolean => (SHOWN_CATEGORIES as readonly string[]).includes(category);

/** Asking for "graphics" while graphics are off shows "patterns". */
export function placeOf(asked: StorePlace | undefined, graphicsEnabled: boolean): StorePlace {
  return asked === 'graphics' && graphicsEnabled ? 'graphics' : 'patterns';
}

export interface StoreFilter {
  search: string;
  sectionId: string | null;
  category: string | null;
  familyId: string | null;
}

export const NO_FILTER: StoreFilter = Object.freeze({ search: '', sectionId: null, category: null, familyId: null });

export const hasFilter = (f: StoreFilter): boolean =>
  f.search.trim() !== '' || f.sectionId !== null || f.category !== null || f.familyId !== null;

/** Whether a listing belongs to the place at all (before any filter). */
export function inPlace(listing: Listing, place: StorePlace): boolean {
  if (place === 'graphics') return listing.kind === 'graphic_pack';
  // Garments are reached from the pattern maker; packs from their own place.
  return listing.kind !== 'graphic_pack' && listing.kind !== 'garment_generator';
}

/** The listings of the chosen section, else of every section in order and then every listing, each once. */
export function candidates(catalogue: StoreCatalogue, sectionId: string | null): Listing[] {
  const byId = new Map(catalogue.listings.map((l) => [l.id, l]));
  const seen = new Set<string>();
  const out: Listing[] = [];
  const take = (id: string) => {
    if (seen.has(id)) return;
    const listing = byId.get(id);
    if (listing === undefined) return;
    seen.add(id);
    out.push(listing);
  };
  const section = sectionId === null ? undefined : catalogue.sections.find((s) => s.id === sectionId);
  if (sectionId !== null) {
    for (const id of section?.listingIds ?? []) take(id);
    return out;
  }
  for (const s of catalogue.sections) for (const id of s.listingIds) take(id);
  for (const l of catalogue.listings) take(l.id);
  return out;
}

/** The lower-cased words a search looks through: name, description, tags, category and collection name. */
export function searchText(listing: Listing, families: ReadonlyMap<string, StoreFamily>): string {
  const family = listing.familyId === null ? '' : (families.get(listing.familyId)?.name ?? '');
  return [listing.name, listing.description, listing.tags.join(' '), listing.category, family].join(' ').toLowerCase();
}

/**
 * A catalogue made ready for searching: each listing's search text is made
 * once, not on every key press.
 */
export interface BrowseIndex {
  catalogue: StoreCatalogue;
  families: ReadonlyMap<string, StoreFamily>;
  texts: ReadonlyMap<string, string>;
  /** The candidates without a chosen section. */
  all: readonly Listing[];
}

export function browseIndex(catalogue: StoreCatalogue): BrowseIndex {
  const families = new Map(catalogue.families.map((f) => [f.id, f]));
  const texts = new Map(catalogue.listings.map((l) => [l.id, searchText(l, families)]));
  return { catalogue, families, texts, all: candidates(catalogue, null) };
}

/** The listings the place shows for the filter, in candidate order. */
export function filterListings(index: BrowseIndex, place: StorePlace, filter: StoreFilter): Listing[] {
  const needle = filter.search.trim().toLowerCase();
  const section = place === 'graphics' ? null : filter.sectionId;
  const from = section === null ? index.all : candidates(index.catalogue, section);
  return from.filter((l) => {
    if (!inPlace(l, place)) return false;
    if (place === 'patterns') {
      if (filter.category !== null && l.category !== filter.category) return false;
      if (filter.familyId !== null && l.familyId !== filter.familyId) return false;
    }
    return needle === '' || (index.texts.get(l.id) ?? '').includes(needle);
  });
}

export interface FilterChoices {
  sections: { id: string; name: string }[];
  categories: string[];
  families: StoreFamily[];
}

/** Only what the place holds: sections with a listing of it, their shown categories, collections with one. */
export function filterChoices(catalogue: StoreCatalogue, place: StorePlace): FilterChoices {
  const held = new Map(catalogue.listings.filter((l) => inPlace(l, place)).map((l) => [l.id, l]));
  const sections = catalogue.sections.filter((s) => s.listingIds.some((id) => held.has(id))).map((s) => ({ id: s.id, name: s.name }));
  const categories: string[] = [];
  const familyIds = new Set<string>();
  for (const l of held.values()) {
    if (isShownCategory(l.category) && !categories.includes(l.category)) categories.push(l.category);
    if (l.familyId !== null) familyIds.add(l.familyId);
  }
  categories.sort((a, b) => SHOWN_CATEGORIES.indexOf(a as never) - SHOWN_CATEGORIES.indexOf(b as never));
  return { sections, categories, families: catalogue.families.filter((f) => familyIds.has(f.id)) };
}

export const frontPicture = (listing: Listing): StorePicture | null =>
  listing.media.find((m) => m.role === 'front') ?? null;

export interface CollectionTile {
  family: StoreFamily;
  count: number;
  pictures: StorePicture[];
  /** The one picture status all its pictures share, else null. */
  badge: StorePicture['status'] | null;
}

/** Every collection with a pattern file on sale or coming, with up to four front pictures. */
export function collections(catalogue: StoreCatalogue): CollectionTile[] {
  return catalogue.families.flatMap((family) => {
    const members = catalogue.listings.filter(
      (l) => l.familyId === family.id && l.kind === 'pattern_file' && l.saleState !== 'retired',
    );
    if (members.length === 0) return [];
    const pictures = members.map(frontPicture).filter((p): p is StorePicture => p !== null).slice(0, 4);
    const statuses = new Set(pictures.map((p) => p.status));
    const badge = statuses.size === 1 ? pictures[0]!.status : null;
    return [{ family, count: members.length, pictures, badge }];
  });
}

/** The line above a card's name: its collection, else its parent's name, else its category. */
export function cardContext(listing: Listing, index: BrowseIndex): { kind: 'text'; text: string } | { kind: 'category'; category: string } {
  const family = listing.familyId === null ? undefined : index.families.get(listing.familyId);
  if (family) return { kind: 'text', text: family.name };
  if (listing.parentId !== null) {
    const parent = index.catalogue.listings.find((l) => l.id === listing.parentId);
    if (parent) return { kind: 'text', text: parent.name };
  }
  return { kind: 'category', category: listing.category };
}

/** A pack card's facts: its graphic count and whether any graphic takes the user's words. */
export function packFacts(listing: Listing): { graphics: number; words: boolean } {
  const graphics = listing.graphicPack?.graphics ?? [];
  return { graphics: graphics.length, words: graphics.some((g) => g.kind === 'logo') };
}

/** A download's progress in whole per cent: 0 for an unknown total, never above 100. */
export function percentOf(received: number, total: number): number {
  if (!(total > 0) || !Number.isFinite(received) || received <= 0) return 0;
  return Math.min(100, Math.floor((received / total) * 100));
}

/** A picture's address: the store's media address, the path, "?v=" and its SHA-256. */
export function pictureAddress(mediaBase: string, picture: Pick<StorePicture, 'path' | 'sha256'>): string {
  return `${mediaBase.replace(/\/+$/, '')}${picture.path}?v=${picture.sha256}`;
}

/** The listing's page on the maker's site. */
export function shareablePage(webHost: string, listingId: string): string {
  return `${webHost.replace(/\/+$/, '')}/store/listings/${encodeURIComponent(listingId)}`;
}
