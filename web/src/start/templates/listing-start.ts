// Starting a blank chart from a store listing of blank sizes: the listing is
// read again, turned into a size template of the template system and started
// through the one template chart builder, titled "{name} {size}".
import type { Listing, StoreRead, ListingDetail } from '../../store';
import type { Settings } from '../../settings';
import type { Lookup } from '../../strings';
import { CATEGORIES, isSizeTemplate, type SizeStitch, type SizeTemplate } from './definition';
import { cardDef } from '../../pattern-maker/cards';
import { WIZARD_ENTRIES } from '../../pattern-maker/entries';
import { templateChart } from './start-template';
import type { TemplateStartDeps } from './start-template';

export type ListingStartOutcome = 'complete' | 'unavailable' | 'failed';

/**
 * The first `max` characters of a text, never half a character; a text of
 * astral characters stops early so it also keeps within `max` UTF-16 units,
 * the template system's own count.
 */
export function cutText(text: string, max: number): string {
  let out = '';
  let n = 0;
  for (const ch of text) {
    if (n === max || out.length + ch.length > max) break;
    out += ch;
    n++;
  }
  return out;
}

/**
 * The size template a listing stands for, with the ready sizes of one shape;
 * null when the result is not a usable size template (no ready size with
 * counts, counts beyond a chart, a label too long).
 */
export function sizeTemplateOf(listing: Listing, shapeId: string): SizeTemplate | null {
  const sizes = listing.sizes
    .filter((s) => s.shapeId === shapeId && s.state === 'ready' && s.cols !== null && s.rows !== null)
    .map((s) => ({ id: s.id, label: s.label, unit: 'stitches', measure: 'flat', width: s.cols, length: s.rows, cols: s.cols, rows: s.rows }));
  const definition = {
    schemaVersion: 1,
    id: listing.id,
    version: listing.version,
    name: cutText(listing.name, 80),
    category: (CATEGORIES as readonly string[]).includes(listing.category) ? listing.category : 'accessory',
    description: cutText(listing.description, 2000),
    construction: 'flat',
    suggestedCrafts: ['graphghan'],
    notes: '',
    priceUsd: null,
    status: 'published',
    generic: false,
    kind: 'size',
    stitches: [...listing.stitches],
    repeatRules: null,
    sizes,
    zones: [{ id: 'body', label: 'Charted area', kind: 'charted', rect: { x: 0, y: 0, width: 1, height: 1 } }],
  };
  return isSizeTemplate(definition) ? definition : null;
}

export interface ListingStartDeps extends Omit<TemplateStartDeps, 'settings'> {
  settings: { get(): Settings };
  readDetail(listingId: string): Promise<StoreRead<ListingDetail> | null>;
}

/**
 * "Start a blank chart": the listing's detail read afresh must still offer
 * the stitch and the size ready with its counts.
 */
export async function startListingBlank(
  deps: ListingStartDeps,
  listingId: string,
  shapeId: string,
  sizeId: string,
  stitch: SizeStitch,
): Promise<ListingStartOutcome> {
  const read = await deps.readDetail(listingId);
  if (read === null || !read.ok) return 'unavailable';
  const listing = read.value.listing;
  if (listing.kind !== 'size_template' || !listing.stitches.includes(stitch)) return 'unavailable';
  const size = listing.sizes.find((s) => s.shapeId === shapeId && s.id === sizeId);
  if (!size || size.state !== 'ready' || size.cols === null || size.rows === null) return 'unavailable';
  const template = sizeTemplateOf(listing, shapeId);
  if (template === null || !template.sizes.some((s) => s.id === sizeId)) return 'unavailable';
  const title = deps.t('store.v2.blankTitle', { name: listing.name, size: size.label });
  let id: string | null;
  try {
    const pattern = await templateChart(template, sizeId, stitch, deps.settings.get(), deps.t, 'graphghan', title);
    const snapshot = deps.documents.getSnapshot();
    const active = snapshot.tabs.find((x) => x.id === snapshot.activeId);
    id = await deps.documents.createChart({ pattern, baseName: title, numbered: false }, active?.kind === 'start' ? active.id : undefined);
  } catch {
    return 'failed';
  }
  return id === null ? 'failed' : 'complete';
}

/** The pattern maker's card for a garment listing: the first engine it knows that has a card. */
export function garmentCardOf(listing: Listing): string | null {
  if (listing.kind !== 'garment_generator') return null;
  for (const engineId of listing.engineIds) {
    const entry = WIZARD_ENTRIES.find((e) => e.engineId === engineId);
    if (entry && cardDef(entry.cardId) !== null) return entry.cardId;
  }
  return null;
}

/** "Make it in the pattern maker": the listing read afresh, then the pattern maker at its garment's card. */
export async function makeItInPatternMaker(
  deps: Pick<ListingStartDeps, 'readDetail'> & { openPatternMaker(cardId: string): void },
  listingId: string,
): Promise<ListingStartOutcome> {
  const read = await deps.readDetail(listingId);
  const card = read?.ok ? garmentCardOf(read.value.listing) : null;
  if (card === null) return 'unavailable';
  deps.openPatternMaker(card);
  return 'complete';
}
