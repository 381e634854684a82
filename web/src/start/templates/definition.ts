// Size templates: the definition format the catalogue and the cache share,
// its validator (every broken rule, each with its message), and the turn of a
// store listing into a size template.
import { isCraft } from '../../core/crafts';
import { chartLimits } from '../../core/pattern';

export const CATEGORIES = ['blanket', 'scarf', 'hat', 'pillow', 'bag', 'decor', 'garment-panel', 'accessory'] as const;
export const CONSTRUCTIONS = ['flat', 'in-the-round', 'c2c', 'panels'] as const;
export const TEMPLATE_KINDS = ['file', 'size'] as const;
export const SIZE_STITCHES = ['sc', 'hdc'] as const;
export const SIZE_UNITS = ['in', 'cm', 'stitches', 'tiles'] as const;
export const MEASURES = ['flat', 'circumference'] as const;
export const ZONE_KINDS = ['charted', 'plain', 'shaping', 'border', 'fringe'] as const;

export type TemplateCategory = (typeof CATEGORIES)[number];
export type SizeStitch = (typeof SIZE_STITCHES)[number];

/** The program's own placeholder templates, which the catalogue may update. */
export const GENERIC_TEMPLATE_IDS = [
  'blanket-baby-c2c', 'blanket-baby-flat', 'blanket-bed-c2c', 'blanket-bed-flat', 'lovey-c2c', 'scarf-skinny',
  'scarf-standard', 'beanie-size-run', 'pillow-square', 'dishcloth', 'bookmark', 'placemat',
] as const;

export interface TemplateSize {
  id: string;
  label: string;
  unit: (typeof SIZE_UNITS)[number];
  measure: (typeof MEASURES)[number];
  width: number;
  length: number;
  headCircumferenceIn?: { min: number; max: number };
  notes?: string;
  cols?: number;
  rows?: number;
}

export interface TemplateZone {
  id: string;
  label: string;
  kind: (typeof ZONE_KINDS)[number];
  rect: { x: number; y: number; width: number; height: number };
}

export interface TemplateDefinition {
  schemaVersion: 1;
  id: string;
  version: number;
  name: string;
  category: TemplateCategory;
  description: string;
  construction: (typeof CONSTRUCTIONS)[number];
  suggestedCrafts: string[];
  notes: string;
  priceUsd: number | null;
  status: 'placeholder' | 'published';
  generic: boolean;
  kind?: (typeof TEMPLATE_KINDS)[number];
  stitches?: SizeStitch[];
  repeatRules: { horizontalRepeatMustDivide: boolean } | null;
  sizes: TemplateSize[];
  zones: TemplateZone[];
  preview?: { svg: string };
}

/** A usable size template: a valid definition of kind size. */
export type SizeTemplate = Omit<TemplateDefinition, 'kind' | 'stitches' | 'sizes'> & {
  kind: 'size';
  stitches: SizeStitch[];
  sizes: (TemplateSize & { cols: number; rows: number })[];
};

const KEBAB = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const own = (r: Record<string, unknown>, k: string): unknown => (Object.hasOwn(r, k) ? r[k] : undefined);
const isKebab = (v: unknown): v is string => typeof v === 'string' && v.length <= 64 && KEBAB.test(v);
const isText = (v: unknown, max: number): v is string => typeof v === 'string' && v.length <= max;
const isInt = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v);
const isPositive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;
const oneOf = <T extends string>(list: readonly T[], v: unknown): v is T => typeof v === 'string' && (list as readonly string[]).includes(v);
const hasDuplicates = (list: readonly unknown[]): boolean => new Set(list).size !== list.length;

/** Scripts, event handlers, links and foreign objects: none may reach a preview. */
const UNSAFE_SVG = /<\s*script|<\s*foreignObject|\son[a-z]+\s*=|(?:xlink:)?href\s*=|<\s*a[\s>]|javascript:|<\s*iframe|<\s*object|<\s*embed/i;

export function isSafePreviewSvg(svg: unknown): svg is string {
  return typeof svg === 'string' && svg.startsWith('<svg ') && svg.length <= 20_000 && !UNSAFE_SVG.test(svg);
}

/** An SVG preview as a picture address; the page never takes it in as markup. */
export function previewDataUrl(svg: string | undefined): string | null {
  if (!isSafePreviewSvg(svg)) return null;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

function checkSize(size: unknown, i: number, def: Record<string, unknown>, sizeTemplate: boolean, errors: string[]): void {
  const at = `sizes[${i}]`;
  if (!isRecord(size)) {
    errors.push(`${at} must be an object`);
    return;
  }
  if (!isKebab(own(size, 'id'))) errors.push(`${at}.id must be kebab-case, ≤ 64 chars`);
  const label = own(size, 'label');
  if (typeof label !== 'string' || label.length < 1 || label.length > 100) errors.push(`${at}.label must be 1–100 chars`);
  const unit = own(size, 'unit');
  if (!oneOf(SIZE_UNITS, unit)) errors.push(`${at}.unit must be one of ${SIZE_UNITS.join(', ')}`);
  else if (unit === 'tiles' && own(def, 'construction') !== 'c2c') errors.push(`${at}.unit tiles is only for c2c templates`);
  const measure = own(size, 'measure');
  if (!oneOf(MEASURES, measure)) errors.push(`${at}.measure must be one of ${MEASURES.join(', ')}`);
  else if (own(def, 'construction') === 'in-the-round' && measure !== 'circumference') errors.push(`${at}.measure must be circumference in the round`);
  const width = own(size, 'width');
  const length = own(size, 'length');
  if (!isPositive(width)) errors.push(`${at}.width must be > 0`);
  if (!isPositive(length)) errors.push(`${at}.length must be > 0`);
  if ((unit === 'stitches' || unit === 'tiles') && ((isPositive(width) && !isInt(width)) || (isPositive(length) && !isInt(length)))) {
    errors.push(`${at} counts in ${unit} must be whole numbers`);
  }
  const head = own(size, 'headCircumferenceIn');
  if (head !== undefined) {
    const min = isRecord(head) ? own(head, 'min') : undefined;
    const max = isRecord(head) ? own(head, 'max') : undefined;
    if (!isPositive(min) || !isPositive(max) || min > max) errors.push(`${at}.headCircumferenceIn must have 0 < min ≤ max`);
  }
  const notes = own(size, 'notes');
  if (notes !== undefined && !isText(notes, 500)) errors.push(`${at}.notes must be ≤ 500 chars`);
  const cols = own(size, 'cols');
  const rows = own(size, 'rows');
  const count = (v: unknown) => isInt(v) && v >= 1 && v <= chartLimits.maxCols;
  if (sizeTemplate) {
    if (!count(cols) || !count(rows)) errors.push(`${at} must give whole cols and rows of 1–2000`);
    else if (unit !== 'stitches' || measure !== 'flat' || width !== cols || length !== rows) {
      errors.push(`${at} must measure flat in stitches, with width = cols and length = rows`);
    }
  } else if ((cols === undefined) !== (rows === undefined)) {
    errors.push(`${at} must give cols and rows together`);
  } else if (cols !== undefined && (!count(cols) || !count(rows))) {
    errors.push(`${at} must give whole cols and rows of 1–2000`);
  }
}

function checkZone(zone: unknown, i: number, errors: string[]): void {
  const at = `zones[${i}]`;
  if (!isRecord(zone)) {
    errors.push(`${at} must be an object`);
    return;
  }
  if (!isKebab(own(zone, 'id'))) errors.push(`${at}.id must be kebab-case, ≤ 64 chars`);
  const label = own(zone, 'label');
  if (typeof label !== 'string' || label.trim() === '') errors.push(`${at}.label is required`);
  if (!oneOf(ZONE_KINDS, own(zone, 'kind'))) errors.push(`${at}.kind must be one of ${ZONE_KINDS.join(', ')}`);
  const rect = own(zone, 'rect');
  const r = isRecord(rect) ? rect : {};
  const [x, y, w, h] = ['x', 'y', 'width', 'height'].map((k) => own(r, k));
  const unit = (v: unknown): v is number => typeof v === 'number' && v >= 0 && v <= 1;
  if (!unit(x) || !unit(y) || !isPositive(w) || !isPositive(h) || x + w > 1 + 1e-9 || y + h > 1 + 1e-9) {
    errors.push(`${at}.rect must lie inside the piece`);
  }
}

/** Every broken rule of a definition, with its message; none for a usable one. */
export function templateProblems(value: unknown): string[] {
  if (!isRecord(value)) return ['a template must be an object'];
  const def = value;
  const errors: string[] = [];
  if (own(def, 'schemaVersion') !== 1) errors.push('schemaVersion must be 1');
  if (!isKebab(own(def, 'id'))) errors.push('id must be kebab-case, ≤ 64 chars');
  const version = own(def, 'version');
  if (!isInt(version) || version < 1) errors.push('version must be an integer ≥ 1');
  const name = own(def, 'name');
  if (typeof name !== 'string' || name.trim() === '' || name.length > 80) errors.push('name must be 1–80 chars');
  if (!oneOf(CATEGORIES, own(def, 'category'))) errors.push(`category must be one of ${CATEGORIES.join(', ')}`);
  if (!isText(own(def, 'description'), 2000)) errors.push('description must be ≤ 2000 chars');
  const construction = own(def, 'construction');
  if (!oneOf(CONSTRUCTIONS, construction)) errors.push(`construction must be one of ${CONSTRUCTIONS.join(', ')}`);
  const crafts = own(def, 'suggestedCrafts');
  if (!Array.isArray(crafts) || crafts.length === 0 || !crafts.every(isCraft)) errors.push('suggestedCrafts must be a non-empty list of craft modes');
  else if (hasDuplicates(crafts)) errors.push('suggestedCrafts has duplicates');
  if (!isText(own(def, 'notes'), 4000)) errors.push('notes must be ≤ 4000 chars');
  const price = own(def, 'priceUsd');
  if (!(price === null || (typeof price === 'number' && Number.isFinite(price) && price >= 0 && Math.abs(Math.round(price * 100) - price * 100) < 1e-6))) {
    errors.push('priceUsd must be null (price not set) or a non-negative amount with at most 2 decimals');
  }
  if (!oneOf(['placeholder', 'published'], own(def, 'status'))) errors.push('status must be placeholder or published');
  if (typeof own(def, 'generic') !== 'boolean') errors.push('generic must be a boolean');
  const kind = own(def, 'kind');
  if (kind !== undefined && !oneOf(TEMPLATE_KINDS, kind)) errors.push(`kind must be one of ${TEMPLATE_KINDS.join(', ')}`);
  const sizeTemplate = kind === 'size';
  const stitches = own(def, 'stitches');
  if (sizeTemplate) {
    if (!Array.isArray(stitches) || stitches.length === 0 || !stitches.every((s) => oneOf(SIZE_STITCHES, s))) {
      errors.push(`a size template must offer stitches from ${SIZE_STITCHES.join(', ')}`);
    } else if (hasDuplicates(stitches)) errors.push('stitches has duplicates');
    if (construction !== 'flat') errors.push('a size template is worked flat, row by row');
  } else if (stitches !== undefined) errors.push('only a size template lists stitches');
  const repeat = own(def, 'repeatRules');
  if (!(repeat === null || (isRecord(repeat) && typeof own(repeat, 'horizontalRepeatMustDivide') === 'boolean'))) {
    errors.push('repeatRules must be null or { horizontalRepeatMustDivide: boolean }');
  } else if (construction === 'in-the-round' && repeat === null) errors.push('in-the-round templates must state repeatRules');
  const sizes = own(def, 'sizes');
  if (!Array.isArray(sizes) || sizes.length < 1 || sizes.length > 100) errors.push('sizes must have 1–100 entries');
  else {
    sizes.forEach((s, i) => checkSize(s, i, def, sizeTemplate, errors));
    const ids = sizes.map((s) => (isRecord(s) ? own(s, 'id') : undefined));
    if (hasDuplicates(ids)) errors.push('sizes have duplicate ids');
  }
  const zones = own(def, 'zones');
  if (!Array.isArray(zones) || zones.length > 50) errors.push('zones must be a list of ≤ 50');
  else {
    zones.forEach((z, i) => checkZone(z, i, errors));
    if (hasDuplicates(zones.map((z) => (isRecord(z) ? own(z, 'id') : undefined)))) errors.push('zones have duplicate ids');
  }
  const preview = own(def, 'preview');
  if (preview !== undefined) {
    const svg = isRecord(preview) ? own(preview, 'svg') : undefined;
    if (typeof svg !== 'string' || !svg.startsWith('<svg ') || svg.length > 20_000) errors.push('preview.svg must be an inline <svg> ≤ 20 KB');
    else if (UNSAFE_SVG.test(svg)) errors.push('preview.svg must not contain scripts, event handlers, links or foreignObject');
  }
  return errors;
}

export function isSizeTemplate(value: unknown): value is SizeTemplate {
  return isRecord(value) && own(value, 'kind') === 'size' && templateProblems(value).length === 0;
}

/** The catalogue's and the cache's listing record. */
export interface SizeListing {
  id: string;
  version: number;
  name: string;
  category: string;
  description: string;
  generic: boolean;
  status: string;
  priceUsd: number | null;
  forSale: boolean;
  sizes: { id: string; label: string; cols: number; rows: number }[];
  kind: 'size';
  stitches: string[];
  previewSvg?: string;
  notes?: string;
}

/** The size template a listing stands for; the validator decides whether it is usable. */
export function templateFromListing(listing: Record<string, unknown>): Record<string, unknown> {
  const sizes = own(listing, 'sizes');
  const previewSvg = own(listing, 'previewSvg');
  return {
    schemaVersion: 1,
    id: own(listing, 'id'),
    version: own(listing, 'version'),
    name: own(listing, 'name'),
    category: own(listing, 'category'),
    description: own(listing, 'description') ?? '',
    construction: 'flat',
    suggestedCrafts: ['graphghan'],
    notes: typeof own(listing, 'notes') === 'string' ? own(listing, 'notes') : '',
    priceUsd: own(listing, 'priceUsd') ?? null,
    status: own(listing, 'status'),
    generic: own(listing, 'generic'),
    kind: 'size',
    stitches: own(listing, 'stitches'),
    repeatRules: null,
    sizes: Array.isArray(sizes)
      ? sizes.map((s) =>
          isRecord(s)
            ? {
                id: own(s, 'id'),
                label: own(s, 'label'),
                unit: 'stitches',
                measure: 'flat',
                width: own(s, 'cols'),
                length: own(s, 'rows'),
                cols: own(s, 'cols'),
                rows: own(s, 'rows'),
              }
            : s,
        )
      : sizes,
    zones: [{ id: 'body', label: 'Charted area', kind: 'charted', rect: { x: 0, y: 0, width: 1, height: 1 } }],
    ...(previewSvg !== undefined ? { preview: { svg: previewSvg } } : {}),
  };
}

/** The cache record of a usable size template. */
export function listingOf(t: SizeTemplate, forSale: boolean): SizeListing {
  return {
    id: t.id,
    version: t.version,
    name: t.name,
    category: t.category,
    description: t.description,
    generic: t.generic,
    status: t.status,
    priceUsd: t.priceUsd,
    forSale,
    sizes: t.sizes.map((s) => ({ id: s.id, label: s.label, cols: s.cols, rows: s.rows })),
    kind: 'size',
    stitches: [...t.stitches],
    ...(t.preview ? { previewSvg: t.preview.svg } : {}),
    ...(t.notes ? { notes: t.notes } : {}),
  };
}
