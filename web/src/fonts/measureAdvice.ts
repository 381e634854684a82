// What measuring is for: the keys fonts are measured under, where their bytes
// come from, and the sizes and badges the text panel and font browser show.
import type { RemoteConfigPayload } from '../remote-config';
import { parseOutlineFontId } from './fontIds';
import type { FontBytesProducer, FontMeasureCache } from './measureCache';
import { chooseFace, type SystemFontLibrary } from './systemFontLibrary';

export const measureKeys = Object.freeze({
  /** An installed font, measured on the regular face of its family. */
  system: (faceKey: string) => `sys:${faceKey}`,
  /** A user font file is measured under its own id. */
  user: (userFontId: string) => userFontId,
  /** A downloaded web font that is not one of the shipped fonts. */
  downloaded: (familyId: string) => `dl:${familyId}`,
  /** A family card of the font browser, measured on the bytes its preview loaded. */
  browserCard: (familyId: string) => `gf:${familyId}`,
});

export interface MeasureTargetSources {
  isShipped(id: string): boolean;
  systemFonts: Pick<SystemFontLibrary, 'family' | 'bytes'> | null;
  userFontBytes(id: string): Promise<Uint8Array | null>;
  /** The downloaded regular file of a web font, or null when it is not downloaded. */
  downloadedRegular(familyId: string): Promise<Uint8Array | null>;
}

/**
 * The text tool's measure key and byte producer for an outline font id; null
 * for shipped fonts (their catalogue carries their readable size), stitch
 * fonts, and installed families not listed yet.
 */
export function measureTargetFor(id: string, sources: MeasureTargetSources): { key: string; produce: FontBytesProducer } | null {
  const ref = parseOutlineFontId(id, sources.isShipped);
  if (!ref) return null;
  switch (ref.kind) {
    case 'shipped':
      return null;
    case 'user':
      return { key: measureKeys.user(ref.id), produce: () => sources.userFontBytes(ref.id) };
    case 'downloaded':
      return { key: measureKeys.downloaded(ref.familyId), produce: () => sources.downloadedRegular(ref.familyId) };
    case 'system': {
      const family = sources.systemFonts?.family(ref.family);
      const face = family && chooseFace(family.faces, false, false);
      if (!face || !sources.systemFonts) return null;
      const library = sources.systemFonts;
      return { key: measureKeys.system(face.key), produce: () => library.bytes(face.key) };
    }
  }
}

export const DEFAULT_OTHER_READABLE_ROWS = 12;
/** Outline fonts with no legible size up to the measured range read as this many rows. */
export const UNMEASURABLE_READABLE_ROWS = 24;

/** The configured readable rows of fonts of no known category, while a font is not measured. */
export function configuredReadableRows(config: RemoteConfigPayload | null | undefined): number {
  const value = config?.flags.lettering?.readableRowsByCategory?.other;
  return typeof value === 'number' && Number.isInteger(value) && value >= 3 && value <= 60 ? value : DEFAULT_OTHER_READABLE_ROWS;
}

export type ReadableFont =
  | { kind: 'stitch'; height: number }
  | { kind: 'shipped'; minReadableRows: number }
  /** Any other outline font, by its measure key (null when it has none). */
  | { kind: 'outline'; key: string | null };

/** The text panel's smallest advised size for a font. */
export function readableRows(font: ReadableFont, measures: Pick<FontMeasureCache, 'get'>, config: RemoteConfigPayload | null | undefined): number {
  if (font.kind === 'stitch') return font.height;
  if (font.kind === 'shipped') return font.minReadableRows;
  const fact = font.key === null ? undefined : measures.get(font.key);
  if (!fact) return configuredReadableRows(config);
  return fact.minRows ?? UNMEASURABLE_READABLE_ROWS;
}

export type SizeBadge = 'clear' | 'big' | 'checking';

/** The font browser's badge for a font at a size. */
export function sizeBadge(
  font: { kind: 'stitch'; height: number } | { kind: 'outline'; key: string | null },
  size: number,
  measures: Pick<FontMeasureCache, 'get'>,
): SizeBadge {
  if (font.kind === 'stitch') return size >= font.height ? 'clear' : 'big';
  const fact = font.key === null ? undefined : measures.get(font.key);
  if (!fact) return 'checking';
  return fact.minRows === null || fact.minRows > size ? 'big' : 'clear';
}

/** A measured pixel font counts as blocky in the font browser. */
export function measuredBlocky(key: string, measures: Pick<FontMeasureCache, 'get'>): boolean {
  return measures.get(key)?.pixel === true;
}
