// What a font file says about itself: its format, names, embedding
// permission and licence. The user font library decides from these facts
// whether a font may travel inside chart files.
import type opentype from 'opentype.js';

export type FontFormat = 'truetype' | 'opentype' | 'woff' | 'woff2' | 'collection' | 'unknown';
export type FontEmbedding = 'installable' | 'editable' | 'print' | 'restricted';
export type LicenceId = 'OFL-1.1' | 'Apache-2.0' | 'UFL-1.0';

export interface LicenceFacts {
  copyright?: string;
  description?: string;
  url?: string;
  id?: LicenceId;
  text?: string;
}

export interface FontFacts {
  family: string;
  style: string;
  embedding: FontEmbedding;
  /** How many of A–Z, a–z and 0–9 have a glyph with an outline. */
  letters: number;
  licence: LicenceFacts;
}

/** A file the parser cannot read, or a font lacking what lettering needs. */
export class FontFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'FontFileError';
  }
}

export function sniffFontFormat(bytes: Uint8Array): FontFormat {
  if (bytes.length < 4) return 'unknown';
  const tag = String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]);
  switch (tag) {
    case '\0\x01\0\0':
    case 'true':
      return 'truetype';
    case 'OTTO':
      return 'opentype';
    case 'wOFF':
      return 'woff';
    case 'wOF2':
      return 'woff2';
    case 'ttcf':
      return 'collection';
    default:
      return 'unknown';
  }
}

type FontParser = Pick<typeof opentype, 'parse'>;
let parser: FontParser | null = null;

/**
 * Loads the font parser, a chunk of its own that the start of the program
 * does without. Every reading of font bytes below waits for it first.
 */
export async function loadFontParser(): Promise<void> {
  parser ??= (await import('opentype.js')).default;
}

/** Hands the parser in where it is loaded with the code (the measuring worker, build scripts). */
export function useFontParser(loaded: FontParser): void {
  parser = loaded;
}

export function parseFontFile(bytes: Uint8Array): opentype.Font {
  if (!parser) throw new FontFileError('The font reader is not loaded yet.');
  let font: opentype.Font;
  try {
    font = parser.parse(bytes.slice().buffer);
  } catch (failure) {
    throw new FontFileError(`Not a font file this app can read (${failure instanceof Error ? failure.message : String(failure)}).`);
  }
  if (!font.unitsPerEm) throw new FontFileError('Font has no units per em.');
  return font;
}

type LocalisedNames = Partial<Record<string, Record<string, string>>>;

/** A name record from the Windows, then Unicode, then Macintosh names, English first. */
export function fontNameRecord(font: opentype.Font, key: string): string | null {
  const names = font.names as unknown as Record<string, LocalisedNames | Record<string, string> | undefined>;
  for (const platform of ['windows', 'unicode', 'macintosh']) {
    const record = (names[platform] as LocalisedNames | undefined)?.[key];
    if (!record || typeof record !== 'object') continue;
    const text = Object.hasOwn(record, 'en') ? record.en : Object.values(record)[0];
    if (typeof text === 'string' && text !== '') return text;
  }
  const plain = (names as Record<string, unknown>)[key];
  if (plain && typeof plain === 'object') {
    const text = Object.hasOwn(plain, 'en') ? (plain as Record<string, unknown>).en : Object.values(plain)[0];
    if (typeof text === 'string' && text !== '') return text;
  }
  return null;
}

export function firstName(font: opentype.Font, keys: readonly string[], fallback: string): string {
  for (const key of keys) {
    const text = fontNameRecord(font, key);
    if (text) return text;
  }
  return fallback;
}

export const FAMILY_NAME_KEYS = ['typographicFamily', 'preferredFamily', 'fontFamily'] as const;
const STYLE_NAME_KEYS = ['typographicSubfamily', 'preferredSubfamily', 'fontSubfamily'] as const;

export function fontEmbedding(fsType: number | undefined | null): FontEmbedding {
  if (typeof fsType !== 'number') return 'restricted';
  // Bitmap embedding only: the outlines themselves may not travel.
  if (fsType & 0x0200) return 'restricted';
  if ((fsType & 0x000f) === 0) return 'installable';
  if (fsType & 0x0008) return 'editable';
  if (fsType & 0x0004) return 'print';
  return 'restricted';
}

export function mayTravelInChart(embedding: FontEmbedding): boolean {
  return embedding === 'installable' || embedding === 'editable';
}

const NEGATED = /\bnot\b[^.]{0,60}?\b(licensed|licenced|under)\b/i;
const FORBIDDING = /prohibit|no redistribution/i;
const OFL_URL = /(scripts\.sil\.org\/(cms\/scripts\/page\.php\?[^ ]*id=)?ofl|openfontlicense\.org)/i;
const APACHE_URL = /apache\.org\/licenses\/license-2\.0/i;
const UFL_URL = /(ubuntu\.com\/legal\/terms-and-policies\/font-licen[cs]e|font\.ubuntu\.com\/(ufl|licen[cs]e))/i;

/** The licence a font names in its description or URL, unless it says otherwise. */
export function recogniseLicence(description: string, url: string): LicenceId | null {
  if (NEGATED.test(description) || FORBIDDING.test(description)) return null;
  const both = `${description}\n${url}`;
  if (/licensed under the SIL Open Font License/i.test(both) || OFL_URL.test(url)) return 'OFL-1.1';
  if (/licensed under the Apache License/i.test(both) || APACHE_URL.test(url)) return 'Apache-2.0';
  if (/licensed under the Ubuntu Font Licen(ce|se)/i.test(both) || UFL_URL.test(url)) return 'UFL-1.0';
  return null;
}

const LICENCE_IDS = new Set<string>(['OFL-1.1', 'Apache-2.0', 'UFL-1.0']);

function cleanText(value: unknown, max: number): string | undefined {
  if (typeof value !== 'string') return undefined;
  const text = value.replace(/\0/g, '').trim().slice(0, max);
  return text === '' ? undefined : text;
}

/** Licence facts as stored and carried: bounded texts, a safe web address, a text only with a known licence. */
export function sanitizeLicence(raw: unknown): LicenceFacts {
  const r = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  const out: LicenceFacts = {};
  const copyright = cleanText(r.copyright, 2000);
  const description = cleanText(r.description, 8000);
  const url = cleanText(r.url, 500);
  if (copyright) out.copyright = copyright;
  if (description) out.description = description;
  if (url && /^https?:\/\//i.test(url) && !/[\s<>"']/.test(url)) out.url = url;
  if (typeof r.id === 'string' && LICENCE_IDS.has(r.id)) {
    out.id = r.id as LicenceId;
    const text = cleanText(r.text, 65_536);
    if (text) out.text = text;
  }
  return out;
}

const LETTERS = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'];

export function readFontFacts(bytes: Uint8Array): FontFacts {
  const font = parseFontFile(bytes);
  const description = fontNameRecord(font, 'license') ?? '';
  const url = fontNameRecord(font, 'licenseURL') ?? '';
  let letters = 0;
  for (const ch of LETTERS) {
    const index = font.charToGlyphIndex(ch);
    if (index > 0 && font.glyphs.get(index).path.commands.length > 0) letters++;
  }
  const os2 = font.tables.os2 as { fsType?: number } | undefined;
  return {
    family: firstName(font, FAMILY_NAME_KEYS, 'Font'),
    style: firstName(font, STYLE_NAME_KEYS, 'Regular'),
    embedding: fontEmbedding(os2?.fsType),
    letters,
    licence: sanitizeLicence({
      copyright: fontNameRecord(font, 'copyright'),
      description,
      url,
      id: recogniseLicence(description, url) ?? undefined,
    }),
  };
}

export type SharingClass = 'never' | 'open' | 'optIn';

/** Whether a font may travel in charts: never against its permission, freely under a known open licence, else by the user's say. */
export function sharingClass(embedding: FontEmbedding, licence: LicenceFacts): SharingClass {
  if (!mayTravelInChart(embedding)) return 'never';
  return licence.id ? 'open' : 'optIn';
}

export function mayShareInCharts(embedding: FontEmbedding, licence: LicenceFacts, shareInCharts: boolean | undefined): boolean {
  const kind = sharingClass(embedding, licence);
  return kind === 'open' || (kind === 'optIn' && shareInCharts === true);
}

export type AlphabetSource =
  | { kind: 'stitch' | 'shipped' | 'downloaded' | 'system' }
  | { kind: 'user'; embedding: FontEmbedding; licence: LicenceFacts };

/** Whether a font's letters may be saved as a stitch alphabet. */
export function alphabetAllowed(source: AlphabetSource): boolean {
  switch (source.kind) {
    case 'stitch':
    case 'shipped':
    case 'downloaded':
      return true;
    case 'system':
      return false;
    case 'user':
      return source.licence.id !== undefined && source.embedding === 'installable';
  }
}
