/**
 * Mapping a stamp's converted colours onto the chart: reuse of a near chart
 * colour, else the nearest shade of the yarn catalogue, else the colour itself.
 * Each answer carries an id; colours with the same id are one chart colour.
 */
import { createNearestColorFinder, type Rgb } from '../core';
import { matchCatalogueColours, type CatalogEntry, type ColourCatalog } from '../photo';

export interface ArtPaletteEntry {
  key: number;
  rgb: Rgb;
  /** Set for chart colours from a yarn line: the line's id and the colour's code. */
  catalog?: { catalogId: string; code: string };
}

export interface ResolvedArtColour {
  id: string;
  rgb: Rgb;
  catalog?: CatalogEntry | { catalogId: string; code: string };
  reusedPaletteKey?: number;
  reused: boolean;
}

const byte = (v: number) => Math.min(255, Math.max(0, Math.round(v)));

function paletteAnswer(entry: ArtPaletteEntry): ResolvedArtColour {
  return {
    id: `p:${entry.key}`,
    rgb: { ...entry.rgb },
    reusedPaletteKey: entry.key,
    reused: true,
    ...(entry.catalog ? { catalog: { ...entry.catalog } } : {}),
  };
}

export function resolveArtColours(
  colours: readonly Rgb[],
  target: { palette?: readonly ArtPaletteEntry[]; catalog?: ColourCatalog | null },
  reuse: boolean,
  tolerance: number,
): ResolvedArtColour[] {
  const palette = target.palette ?? [];
  const out: (ResolvedArtColour | null)[] = colours.map(() => null);
  if (reuse && palette.length > 0) {
    const finder = createNearestColorFinder(palette.map((p, i) => ({ key: i, rgb: p.rgb })));
    colours.forEach((rgb, i) => {
      const near = finder.nearest(rgb);
      if (near.deltaE <= tolerance) out[i] = paletteAnswer(palette[near.key]!);
    });
  }
  const rest = out.flatMap((answer, i) => (answer ? [] : [i]));
  const catalog = target.catalog;
  if (rest.length > 0 && catalog && catalog.colors.length > 0) {
    const matched = matchCatalogueColours(rest.map((i) => colours[i]!), catalog);
    rest.forEach((i, at) => {
      const yarn = matched.colors[matched.indexOf[at]!]!;
      const from = yarn.source ?? { catalogId: catalog.id, brand: catalog.brand, line: catalog.line };
      const entry: CatalogEntry = {
        catalogId: from.catalogId,
        brand: from.brand,
        ...(from.line !== undefined ? { line: from.line } : {}),
        code: yarn.code,
        name: yarn.name,
      };
      const owned = reuse ? palette.find((p) => p.catalog && p.catalog.catalogId === entry.catalogId && p.catalog.code === entry.code) : undefined;
      out[i] = owned ? paletteAnswer(owned) : { id: `c:${entry.catalogId}:${entry.code}`, rgb: { ...yarn.rgb }, catalog: entry, reused: false };
    });
  }
  return out.map((answer, i) => {
    if (answer) return answer;
    const c = colours[i]!;
    const rgb = { r: byte(c.r), g: byte(c.g), b: byte(c.b) };
    return { id: `r:${rgb.r * 65536 + rgb.g * 256 + rgb.b}`, rgb, reused: false };
  });
}
