// "My stash": the user's own yarn as the colours a photo is matched to. The
// usable stash shades become the run's catalogue (each colour of the chart
// becomes its nearest owned shade, two landing on one shade merge), and
// "Make my chart" turns the matched colours back into palette entries that
// name the owned yarn.
import type { CraftId, PaletteEntry } from '../core';
import { fnv1aUnits } from '../core/fnv1a';
import type { CatalogEntry, ColourCatalog } from '../photo';
import type { StashCandidate } from '../yarn/stash-entries';
import { MAX_COLORS, MIN_COLORS } from './screen-state';

const STASH_PREFIX = 'stash:';

/** The catalogue of the usable stash shades, or null when fewer than two are usable. Its id changes with the shades. */
export function stashCatalog(shades: readonly StashCandidate[]): ColourCatalog | null {
  if (shades.length < MIN_COLORS) return null;
  let hash: number | undefined;
  for (const s of shades) hash = fnv1aUnits(`${s.id}\u0000${s.rgb.r},${s.rgb.g},${s.rgb.b}\u0000`, hash);
  return {
    id: `${STASH_PREFIX}${shades.length}:${(hash ?? 0).toString(16)}`,
    brand: '',
    kind: 'yarn',
    // The code names the stash entry, so the chart can name the owned yarn again.
    colors: shades.map((s) => ({
      code: s.id,
      name: s.name,
      rgb: { r: s.rgb.r, g: s.rgb.g, b: s.rgb.b },
      source: { catalogId: STASH_PREFIX, brand: s.brand ?? '', ...('line' in s ? { line: s.line } : {}) },
    })),
  };
}

export const isStashCatalog = (id: string | undefined): boolean => typeof id === 'string' && id.startsWith(STASH_PREFIX);

/** The colour slider's top with "My stash": the usable shades, at most 40. */
export const stashColourLimit = (shades: number): number => Math.max(MIN_COLORS, Math.min(MAX_COLORS, shades));

/** The yarn or thread record of a palette entry made from an owned shade; null when the entry is not one of them. */
export function stashPaletteFacts(entry: CatalogEntry, shades: readonly StashCandidate[], craft: CraftId): Pick<PaletteEntry, 'name' | 'yarn' | 'thread'> | null {
  if (entry.catalogId !== STASH_PREFIX) return null;
  const shade = shades.find((s) => s.id === entry.code);
  if (!shade) return null;
  if (craft === 'crossStitch') return { name: shade.name, thread: { brand: shade.brand ?? '', code: 'code' in shade ? shade.code : '', name: shade.name } };
  // Written as the editor writes a linked shade: the weight stays the library's number.
  const yarn: Record<string, unknown> = { colorName: shade.name };
  if (shade.brand) yarn.brand = shade.brand;
  if ('lineId' in shade) {
    yarn.lineId = shade.lineId;
    yarn.line = shade.line;
    yarn.colorCode = shade.code;
  }
  if (shade.weight !== undefined) yarn.weight = shade.weight;
  if (shade.yardsPerSkein !== undefined) yarn.yardsPerSkein = shade.yardsPerSkein;
  if ('gramsPerSkein' in shade && shade.gramsPerSkein !== undefined) yarn.gramsPerSkein = shade.gramsPerSkein;
  return { name: shade.name, yarn: yarn as NonNullable<PaletteEntry['yarn']> };
}
