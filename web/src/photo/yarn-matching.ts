/**
 * Matching a palette to a yarn line (nearest yarn by CIEDE2000 through the
 * core's nearest-colour finder) and recommending a colour count from how far
 * the palette merges before colours start to differ plainly.
 */
import { createNearestColorFinder, paletteMergePlan, rgbToOklab, suggestedColorCount, type Rgb } from '../core';
import type { YarnLine } from '../yarn/library';
import { assignNearest, reducePalette } from './colour-reduction';
import { finish } from './work';

/** A yarn line as the conversion matches against it. */
export interface ColourCatalog {
  id: string;
  brand: string;
  line?: string;
  kind?: string;
  colors: readonly CatalogColour[];
}

export interface CatalogColour {
  code: string;
  name: string;
  rgb: Rgb;
  source?: { catalogId: string; brand: string; line?: string };
}

/** What a result colour says of the yarn it was matched to. */
export interface CatalogEntry {
  catalogId: string;
  brand: string;
  line?: string;
  code: string;
  name: string;
}

/** A yarn line of the library as a catalogue: its matchable shades. */
export function catalogOfYarnLine(line: YarnLine): ColourCatalog {
  return {
    id: line.id,
    brand: line.brand,
    line: line.line,
    kind: 'yarn',
    colors: line.matchable.filter((s) => s.rgb).map((s) => ({ code: s.code, name: s.name, rgb: s.rgb! })),
  };
}

function emptyCatalogError(catalog: { id: unknown }): RangeError {
  return new RangeError(`Catalog ${JSON.stringify(String(catalog.id))} has no colors.`);
}

/** Nearest catalogue colour index for each colour; the catalogue must hold at least one. */
function nearestCatalogIndices(colours: readonly Rgb[], catalog: { id: unknown; colors: readonly { rgb: Rgb }[] }): number[] {
  if (!Array.isArray(catalog.colors) || catalog.colors.length === 0) throw emptyCatalogError(catalog);
  const finder = createNearestColorFinder(catalog.colors.map((c, key) => ({ key, rgb: c.rgb })));
  return colours.map((c) => finder.nearest(c).key);
}

export function catalogEntryOf(catalog: ColourCatalog, yarn: CatalogColour): CatalogEntry {
  const from = yarn.source ?? { catalogId: catalog.id, brand: catalog.brand, ...(catalog.line !== undefined ? { line: catalog.line } : {}) };
  return { catalogId: from.catalogId, brand: from.brand, ...(from.line !== undefined ? { line: from.line } : {}), code: yarn.code, name: yarn.name };
}

export interface MatchedPalette {
  palette: Rgb[];
  entries: CatalogEntry[];
  /** Palette colours lost because two matched the same yarn. */
  merged: number;
}

/** Each palette colour becomes its nearest yarn; colours landing on one yarn merge at the first's place. */
export function matchPaletteToCatalog(palette: readonly Rgb[], catalog: ColourCatalog): MatchedPalette {
  const nearest = nearestCatalogIndices(palette, catalog);
  const used = new Map<number, number>();
  const out: MatchedPalette = { palette: [], entries: [], merged: 0 };
  for (const index of nearest) {
    if (used.has(index)) {
      out.merged++;
      continue;
    }
    used.set(index, out.palette.length);
    const yarn = catalog.colors[index]!;
    out.palette.push({ r: yarn.rgb.r, g: yarn.rgb.g, b: yarn.rgb.b });
    out.entries.push(catalogEntryOf(catalog, yarn));
  }
  return out;
}

/** The distinct catalogue colours used by some colours, in order of first use, and each colour's index among them. */
export function matchCatalogueColours<C extends { rgb: Rgb }>(
  colours: readonly Rgb[],
  catalog: { id: string; colors: readonly C[] },
): { colors: C[]; indexOf: number[] } {
  const nearest = nearestCatalogIndices(colours, catalog);
  const place = new Map<number, number>();
  const used: C[] = [];
  const indexOf = nearest.map((index) => {
    let at = place.get(index);
    if (at === undefined) {
      at = used.length;
      place.set(index, at);
      used.push(catalog.colors[index]!);
    }
    return at;
  });
  return { colors: used, indexOf };
}

const SAMPLE_SQUARES = 60_000;
/** A merge this far apart (CIEDE2000) or more is a colour the chart needs. */
const NEEDED_DIFFERENCE = 10;

/** The recommended colour count for squares with their opaque mask; `cap` 20 from the picture session. */
export function recommendColourCount(rgb: Uint8Array, opaque: Uint8Array, cap = 40): number {
  let count = opaque.length;
  let sampleRgb = rgb, sampleOpaque = opaque;
  if (count > SAMPLE_SQUARES) {
    const k = Math.ceil(count / SAMPLE_SQUARES);
    const n = Math.ceil(count / k);
    sampleRgb = new Uint8Array(n * 3);
    sampleOpaque = new Uint8Array(n);
    for (let j = 0, i = 0; i < count; i += k, j++) {
      sampleRgb.set(rgb.subarray(i * 3, i * 3 + 3), j * 3);
      sampleOpaque[j] = opaque[i]!;
    }
    count = n;
  }
  const lab = new Float32Array(count * 3);
  const ok = [0, 0, 0];
  for (let i = 0; i < count; i++) {
    rgbToOklab(sampleRgb[i * 3]!, sampleRgb[i * 3 + 1]!, sampleRgb[i * 3 + 2]!, ok);
    lab.set(ok, i * 3);
  }
  const { palette } = finish(reducePalette(sampleRgb, lab, sampleOpaque, cap));
  if (palette.length <= 2) return Math.max(1, Math.min(cap, palette.length));
  const keys = finish(assignNearest(sampleRgb, lab, sampleOpaque, palette));
  const counts = new Array<number>(palette.length).fill(0);
  for (const key of keys) if (key > 0) counts[key - 1]!++;
  const plan = paletteMergePlan(palette.map((c, k) => ({ key: k + 1, rgb: c, count: counts[k]!, order: k })));
  return Math.max(1, Math.min(cap, suggestedColorCount(plan, NEEDED_DIFFERENCE)));
}
