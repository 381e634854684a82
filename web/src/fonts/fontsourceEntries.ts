// The fonts service's family list read field by field: entries that break a
// rule are skipped, optional fields that break theirs are left out. Also the
// file choice for a family and the names of preview subsets.
import { isFamilyId, isPlainObject, isShownText, type FamilyRecord, type FontLicence } from './catalogueTypes';

export const MOOD_TAGS = [
  'Playful',
  'Cute',
  'Childlike',
  'Happy',
  'Calm',
  'Fancy',
  'Sophisticated',
  'Vintage',
  'Loud',
  'Rugged',
  'Futuristic',
  'Artistic',
  'Business',
] as const;

export type WidthClass = 'narrow' | 'normal' | 'wide';

export interface FontsourceEntry {
  type?: 'google';
  id: string;
  family: string;
  license: FontLicence;
  subsets: string[];
  weights: number[];
  styles: ('normal' | 'italic')[];
  defSubset: string;
  category: string;
  variable?: boolean;
  feel?: string[];
  pixel?: boolean;
  hasLowercase?: boolean;
  widthClass?: WidthClass;
  minRows?: number | null;
}

export interface FeelSource {
  id: string;
  attribution: string;
}

const ENTRY_ID = /^[a-z0-9][a-z0-9-]{0,80}$/;
const SUBSET = /^[a-z0-9][a-z0-9-]{0,39}$/;
const SYMBOL_SUBSET = /^(symbols\d*|emoji|math|music)$/;
const CATEGORY = /^[a-z-]{1,32}$/;
// Icon, emoji and symbol families draw pictures, not letters.
const PICTURE_FAMILY = /^(material-(icons|symbols)|noto-(emoji|color-emoji)|noto-sans-symbols)(-|$)/;

const CATEGORY_NAMES: Readonly<Record<string, string>> = {
  'sans-serif': 'SANS_SERIF',
  serif: 'SERIF',
  display: 'DISPLAY',
  handwriting: 'HANDWRITING',
  monospace: 'MONOSPACE',
};

export function familyIdOf(entryId: string): string {
  return entryId.replace(/-/g, '');
}

export function mappedCategory(category: string): string {
  return Object.hasOwn(CATEGORY_NAMES, category) ? CATEGORY_NAMES[category] : 'other';
}

/** One entry as kept, or null when the family is skipped. */
export function readFontsourceEntry(value: unknown): FontsourceEntry | null {
  if (!isPlainObject(value)) return null;
  if (value.type !== undefined && value.type !== 'google') return null;
  const id = value.id;
  if (typeof id !== 'string' || !ENTRY_ID.test(id) || PICTURE_FAMILY.test(id)) return null;
  if (typeof value.family !== 'string') return null;
  const family = value.family.trim();
  if (!isShownText(family, 1, 100)) return null;
  const license = value.license;
  if (license !== 'OFL-1.1' && license !== 'Apache-2.0') return null;

  if (!Array.isArray(value.subsets)) return null;
  const subsets = value.subsets.filter((s): s is string => typeof s === 'string' && SUBSET.test(s));
  if (subsets.every((s) => SYMBOL_SUBSET.test(s))) return null;

  if (!Array.isArray(value.weights)) return null;
  const weights = [
    ...new Set(value.weights.filter((w): w is number => typeof w === 'number' && Number.isInteger(w) && w >= 100 && w <= 1000 && w % 100 === 0)),
  ].sort((a, b) => a - b);
  if (weights.length === 0) return null;

  let styles: ('normal' | 'italic')[] = ['normal'];
  if (value.styles !== undefined) {
    if (!Array.isArray(value.styles) || !value.styles.includes('normal')) return null;
    if (value.styles.includes('italic')) styles = ['normal', 'italic'];
  }

  if (value.category === 'icons') return null;
  const category = typeof value.category === 'string' && CATEGORY.test(value.category) ? value.category : 'other';
  const defSubset =
    typeof value.defSubset === 'string' && subsets.includes(value.defSubset)
      ? value.defSubset
      : subsets.includes('latin')
        ? 'latin'
        : subsets[0];

  const entry: FontsourceEntry = { id, family, license, subsets, weights, styles, defSubset, category };
  if (value.type === 'google') entry.type = 'google';
  if (typeof value.variable === 'boolean') entry.variable = value.variable;
  else if (isPlainObject(value.variable)) entry.variable = true;
  if (Array.isArray(value.feel)) {
    const given = value.feel;
    const feel = MOOD_TAGS.filter((tag) => given.includes(tag));
    if (feel.length > 0) entry.feel = feel;
  }
  if (typeof value.pixel === 'boolean') entry.pixel = value.pixel;
  if (typeof value.hasLowercase === 'boolean') entry.hasLowercase = value.hasLowercase;
  if (value.widthClass === 'narrow' || value.widthClass === 'normal' || value.widthClass === 'wide') entry.widthClass = value.widthClass;
  if (value.minRows === null || (typeof value.minRows === 'number' && Number.isInteger(value.minRows) && value.minRows >= 5 && value.minRows <= 24)) {
    entry.minRows = value.minRows;
  }
  return entry;
}

/** The kept entries of a list, each family id once (the first entry wins). */
export function readFontsourceEntries(value: unknown): FontsourceEntry[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: FontsourceEntry[] = [];
  for (const item of value) {
    const entry = readFontsourceEntry(item);
    if (!entry) continue;
    const familyId = familyIdOf(entry.id);
    if (!isFamilyId(familyId) || seen.has(familyId)) continue;
    seen.add(familyId);
    out.push(entry);
  }
  return out;
}

export function readFeelSource(value: unknown): FeelSource | null {
  if (!isPlainObject(value)) return null;
  const { id, attribution } = value;
  if (typeof id !== 'string' || !/^[a-z-]{1,40}$/.test(id)) return null;
  if (typeof attribution !== 'string' || attribution.length > 600 || /[<>]/.test(attribution)) return null;
  return { id, attribution };
}

export function fontFileName(entry: FontsourceEntry, weight: number, style: 'normal' | 'italic'): string {
  return `${entry.defSubset}-${weight}-${style}.ttf`;
}

/** What the browser shows for an entry. */
export function familyRecordOf(entry: FontsourceEntry): FamilyRecord {
  const styles = entry.weights.map((weight) => ({ style: 'normal' as const, weight, file: fontFileName(entry, weight, 'normal') }));
  return {
    id: familyIdOf(entry.id),
    name: entry.family,
    designer: '',
    license: entry.license,
    categories: [mappedCategory(entry.category)],
    subsets: entry.subsets,
    axes: [],
    styles,
    files: [...styles.map((s) => ({ name: s.file, gitBlobSha1: null, bytes: null })), { name: 'LICENSE', gitBlobSha1: null, bytes: null }],
    licenseFile: 'LICENSE',
  };
}

export type FaceFiles = Partial<Record<'regular' | 'bold' | 'italic' | 'boldItalic', string>> & { regular: string };

/** The regular weight (400 or the nearest, the lower on a tie) and the bold weight, if any. */
export function chooseWeights(weights: readonly number[]): { regular: number; bold: number | null } {
  let regular = weights[0];
  for (const w of weights) if (Math.abs(w - 400) < Math.abs(regular - 400)) regular = w;
  let bold: number | null = null;
  if (weights.includes(700) && 700 > regular) bold = 700;
  else {
    const heavy = weights.filter((w) => w >= 600 && w > regular);
    if (heavy.length > 0) bold = heavy[heavy.length - 1];
  }
  return { regular, bold };
}

export function filesOfEntry(entry: FontsourceEntry, bold: boolean, italic: boolean): FaceFiles {
  const weights = chooseWeights(entry.weights);
  const files: FaceFiles = { regular: fontFileName(entry, weights.regular, 'normal') };
  const withBold = bold && weights.bold !== null;
  if (withBold) files.bold = fontFileName(entry, weights.bold!, 'normal');
  if (italic && entry.styles.includes('italic')) {
    files.italic = fontFileName(entry, weights.regular, 'italic');
    if (withBold) files.boldItalic = fontFileName(entry, weights.bold!, 'italic');
  }
  return files;
}

const isPrintable = (cp: number) =>
  cp > 32 && cp <= 0x10ffff && !(cp >= 127 && cp <= 159) && !(cp >= 0xd800 && cp <= 0xdfff) && cp !== 0xfeff;

export const MAX_PREVIEW_CHARS = 128;

/** The name of the preview subset holding the text's characters, or null when there is none to ask for. */
export function previewName(text: string): string | null {
  const points = new Set<number>();
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    if (!isPrintable(cp)) continue;
    points.add(cp);
    if (points.size > MAX_PREVIEW_CHARS) return null;
  }
  if (points.size === 0) return null;
  return `preview-${[...points].sort((a, b) => a - b).map((cp) => cp.toString(16)).join('-')}.ttf`;
}

export const SAMPLE_BASE = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;\'"!?&-()/';

/** A card's sample: the fixed characters, then up to 53 more that the user typed. */
export function sampleText(typed: string): string {
  const seen = new Set(SAMPLE_BASE);
  let out = SAMPLE_BASE;
  let extra = 0;
  for (const ch of typed) {
    if (extra === MAX_PREVIEW_CHARS - SAMPLE_BASE.length) break;
    if (seen.has(ch) || !isPrintable(ch.codePointAt(0)!)) continue;
    seen.add(ch);
    out += ch;
    extra += 1;
  }
  return out;
}
