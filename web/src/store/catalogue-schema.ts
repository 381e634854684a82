// The shapes of the store's signed documents (the catalogue and one listing's
// detail) and the rules that tie their parts together. A document that breaks
// any of them is refused whole: the store pages never show half a catalogue.
import {
  bool,
  charCount,
  fail,
  integer,
  list,
  map,
  matching,
  nullable,
  number,
  oneOf,
  optional,
  record,
  text,
  type Check,
  type ShapeValue,
} from '../remote-config/checks';
import { parseIsoTime } from '../remote-config/iso-time';
import { isSemVer } from '../remote-config/semver';
import { isSha256Hex, isStoreId } from './fields';

const id: Check<string> = (value, path) => (isStoreId(value) ? value : fail(path, 'must be an id'));
const sha256: Check<string> = (value, path) =>
  isSha256Hex(value) ? value : fail(path, 'must be 64 lower-case hexadecimal characters');
const dateTime: Check<string> = (value, path) =>
  typeof value === 'string' && charCount(value) <= 64 && parseIsoTime(value) !== null
    ? value
    : fail(path, 'must be a date and time');
const semver: Check<string> = (value, path) =>
  typeof value === 'string' && value.length <= 256 && isSemVer(value) ? value : fail(path, 'must be a version');
const longText = text(4_000);
const positive = integer(1, Number.MAX_SAFE_INTEGER);

export const LISTING_KINDS = ['size_template', 'pattern_file', 'garment_generator', 'bundle', 'graphic_pack'] as const;
export type ListingKind = (typeof LISTING_KINDS)[number];

/** The platform words a listing may name; this build runs as "linux". */
export const PLATFORM_WORDS = ['windows', 'macos', 'ipad', 'linux'] as const;

const measurements = map(id, number(0, 10_000, { above: true }), { max: 200, reason: 'must hold at most 200 measurements' });

const sizeOption = record({
  id,
  shapeId: id,
  label: text(100, 1),
  state: oneOf(['ready', 'held'] as const),
  reason: optional(longText, ''),
  unit: oneOf(['in', 'cm'] as const),
  body: optional(measurements, {}),
  finished: optional(measurements, {}),
  gauge: optional(longText, ''),
  fit: optional(longText, ''),
  cols: optional(nullable(integer(1, 10_000)), null),
  rows: optional(nullable(integer(1, 10_000)), null),
});
export type SizeOption = ReturnType<typeof sizeOption>;

const MEDIA_PATH = /^\/store\/[A-Za-z0-9/_-]+\.(?:webp|png|jpg|jpeg)$/;
const picture = record({
  path: matching(MEDIA_PATH, 500, 'must be a picture path under /store/'),
  sha256,
  alt: text(500, 1),
  role: oneOf(['front', 'back', 'detail'] as const),
  status: oneOf(['illustration', 'sample'] as const),
  graphicId: optional(nullable(id), null),
});
export type StorePicture = ReturnType<typeof picture>;

const packGraphic = record({
  id,
  name: text(80, 1),
  kind: oneOf(['art', 'logo'] as const),
  sizes: list(record({ cols: integer(1, 200), rows: integer(1, 200) }), { min: 1, max: 4 }),
});

const graphicPackInfo = record(
  {
    graphics: list(packGraphic, { min: 1, max: 12 }),
    file: record({ sha256, byteCount: integer(1, 8_388_608) }),
  },
  (value, path) => {
    if (new Set(value.graphics.map((g) => g.id)).size !== value.graphics.length) fail(path, 'graphic ids must be unique');
  },
);
export type GraphicPackInfo = ReturnType<typeof graphicPackInfo>;

const bundleInfo = record(
  { components: list(record({ id }), { min: 1, max: 100 }) },
  (value, path) => {
    if (new Set(value.components.map((c) => c.id)).size !== value.components.length) fail(path, 'components must be unique');
  },
);

const requirements = record({
  minAppVersion: semver,
  capabilities: list(id, { max: 100 }),
  platforms: list(oneOf(PLATFORM_WORDS), { min: 1, max: 3 }),
});

const listingShape = {
  id,
  kind: oneOf(LISTING_KINDS),
  name: text(200, 1),
  description: optional(longText, ''),
  changelog: optional(longText, ''),
  category: id,
  tags: optional(list(id, { max: 100 }), []),
  familyId: optional(nullable(id), null),
  parentId: optional(nullable(id), null),
  provenance: oneOf(['first_party', 'creator'] as const),
  version: positive,
  contentSchema: positive,
  requirements,
  saleState: oneOf(['available', 'coming_soon', 'retired'] as const),
  downloadState: oneOf(['available', 'withheld'] as const),
  downloadReason: optional(longText, ''),
  sizes: optional(list(sizeOption, { max: 300 }), []),
  media: optional(list(picture, { max: 20 }), []),
  engineIds: optional(list(id, { max: 100 }), []),
  stitches: optional(list(oneOf(['sc', 'hdc'] as const), { max: 2 }, 'stitches must be unique'), []),
  bundle: optional(nullable(bundleInfo), null),
  graphicPack: optional(nullable(graphicPackInfo), null),
};

/** The rules within one listing, beyond each field's own. */
function listingRules(l: ShapeValue<typeof listingShape>, path: string): void {
  if (l.parentId === l.id) fail(`${path}.parentId`, 'must not name the listing itself');
  const keys = new Set(l.sizes.map((s) => `${s.shapeId}/${s.id}`));
  if (keys.size !== l.sizes.length) fail(`${path}.sizes`, 'shape and size ids must be unique together');
  if ((l.kind === 'bundle') !== (l.bundle !== null)) fail(`${path}.bundle`, 'is present exactly on bundles');
  if (l.bundle?.components.some((c) => c.id === l.id)) fail(`${path}.bundle`, 'must not hold the listing itself');
  if (l.kind === 'size_template') {
    if (l.stitches.length === 0) fail(`${path}.stitches`, 'a size template needs stitches');
    if (l.sizes.some((s) => s.state === 'ready' && (s.cols === null || s.rows === null))) {
      fail(`${path}.sizes`, 'every ready size of a size template has cols and rows');
    }
  }
  if (l.kind === 'garment_generator' && l.engineIds.length === 0) fail(`${path}.engineIds`, 'a garment needs an engine');
  if (l.kind === 'graphic_pack') {
    if (l.graphicPack === null) fail(`${path}.graphicPack`, 'a graphic pack needs its pack details');
    if (l.contentSchema !== 1) fail(`${path}.contentSchema`, 'must be 1 for a graphic pack');
    if (l.engineIds.length > 0 || l.sizes.length > 0) fail(path, 'a graphic pack has no engines and no sizes');
    if (l.provenance !== 'first_party') fail(`${path}.provenance`, 'a graphic pack is first party');
    if (!l.requirements.capabilities.includes('graphic-pack')) fail(`${path}.requirements`, 'needs the graphic-pack capability');
  } else if (l.graphicPack !== null) {
    fail(`${path}.graphicPack`, 'only graphic packs carry pack details');
  }
  const graphics = new Set(l.graphicPack?.graphics.map((g) => g.id) ?? []);
  for (const [i, m] of l.media.entries()) {
    if (m.graphicId === null) continue;
    if (l.kind !== 'graphic_pack' || m.role !== 'detail' || !graphics.has(m.graphicId)) {
      fail(`${path}.media[${i}].graphicId`, 'names a graphic of the pack on a detail picture only');
    }
  }
}

export const listing = record(listingShape, listingRules);
export type Listing = ReturnType<typeof listing>;

const section = record(
  { id, name: text(200, 1), listingIds: list(id, { max: 1_000 }, 'a listing appears once in its section') },
);
export type StoreSection = ReturnType<typeof section>;

const family = record({ id, name: text(200, 1), description: optional(longText, '') });
export type StoreFamily = ReturnType<typeof family>;

function unique(ids: string[], path: string, what: string): void {
  if (new Set(ids).size !== ids.length) fail(path, `${what} ids must be unique`);
}

/** The rules across the catalogue's parts. */
function catalogueRules(c: { sections: StoreSection[]; families: StoreFamily[]; listings: Listing[] }, path: string): void {
  unique(c.listings.map((l) => l.id), `${path}.listings`, 'listing');
  unique(c.sections.map((s) => s.id), `${path}.sections`, 'section');
  unique(c.families.map((f) => f.id), `${path}.families`, 'family');
  const byId = new Map(c.listings.map((l) => [l.id, l]));
  const families = new Set(c.families.map((f) => f.id));
  for (const s of c.sections) {
    for (const member of s.listingIds) if (!byId.has(member)) fail(`${path}.sections`, `${s.id} names a missing listing`);
  }
  for (const l of c.listings) {
    if (l.familyId !== null && !families.has(l.familyId)) fail(`${path}.listings`, `${l.id} names a missing family`);
    for (const component of l.bundle?.components ?? []) {
      const target = byId.get(component.id);
      if (target === undefined || target.kind === 'bundle' || target.kind === 'graphic_pack') {
        fail(`${path}.listings`, `${l.id} bundles a missing listing, a bundle or a pack`);
      }
    }
  }
  // Parent chains: each listing is walked at most once overall, so a
  // thousand listings cost a thousand steps however the chains run.
  const settled = new Set<string>();
  for (const start of c.listings) {
    const onPath = new Set<string>();
    let at: Listing | undefined = start;
    while (at !== undefined && !settled.has(at.id)) {
      if (onPath.has(at.id)) fail(`${path}.listings`, `${start.id} has a parent loop`);
      onPath.add(at.id);
      if (at.parentId === null) break;
      const parent = byId.get(at.parentId);
      if (parent === undefined) fail(`${path}.listings`, `${at.id} names a missing parent`);
      at = parent;
    }
    for (const seen of onPath) settled.add(seen);
  }
}

const complete: Check<true> = (value, path) => (bool(value, path) ? true : fail(path, 'must be true'));

const catalogueShape = {
  v: oneOf([2] as const),
  revision: sha256,
  issuedAt: dateTime,
  publishedAt: dateTime,
  complete,
  sections: list(section, { max: 100 }),
  families: list(family, { max: 200 }),
  listings: list(listing, { max: 1_000 }),
};

export const catalogueDocument = record(catalogueShape, (value: ShapeValue<typeof catalogueShape>, path) =>
  catalogueRules(value, path),
);
export type StoreCatalogue = ReturnType<typeof catalogueDocument>;

export const detailDocument = record({ v: oneOf([2] as const), revision: sha256, issuedAt: dateTime, listing });
export type ListingDetail = ReturnType<typeof detailDocument>;
