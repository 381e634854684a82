/** Grouping cells by the symbol they hold: seeds from the inkiest cells, refined as aligned means and merged when alike. */
import { type Template, cellWindowTemplate, matchGlyphs, meanGlyph, templateSimilarity } from './glyphs';

export interface GlyphGroup { t: Template; count: number }

const MOST_SEEDS = 48;
const NEW_SEED_BELOW = 0.62;
const SAME_TEMPLATE_ABOVE = 0.86;
const ROUNDS = 4;

/** Per template, its cells (as indices into `cells`) from a match. */
export function membersOf(labels: Int16Array, templates: number): number[][] {
  const out: number[][] = Array.from({ length: templates }, () => []);
  for (let k = 0; k < labels.length; k++) if (labels[k] >= 0) out[labels[k]].push(k);
  return out;
}

export function clusterGlyphs(crops: Uint8Array, cells: readonly number[], inks: Float64Array): GlyphGroup[] {
  if (!cells.length) return [];
  const step = Math.max(1, Math.floor(cells.length / 2500));
  const sample: number[] = [];
  for (let k = 0; k < cells.length; k += step) sample.push(cells[k]);
  sample.sort((a, b) => inks[b] - inks[a] || a - b);
  let seeds: Template[] = [];
  for (const cell of sample) {
    if (seeds.length >= MOST_SEEDS) break;
    if (!seeds.length || matchGlyphs(crops, [cell], seeds, 1).best[0] < NEW_SEED_BELOW) seeds.push(cellWindowTemplate(crops, cell));
  }
  let counts: number[] = [];
  const fewest = Math.max(2, Math.floor(0.001 * cells.length));
  for (let round = 0; round < ROUNDS; round++) {
    if (!seeds.length) return [];
    const m = matchGlyphs(crops, cells, seeds);
    const groups: GlyphGroup[] = [];
    membersOf(m.labels, seeds.length).forEach((members) => {
      if (members.length < fewest) return;
      groups.push({ t: meanGlyph(crops, members.map((k) => cells[k]), members.map((k) => m.shift[k])), count: members.length });
    });
    groups.sort((a, b) => b.count - a.count);
    const kept: GlyphGroup[] = [];
    for (const g of groups) if (!kept.some((k) => templateSimilarity(g.t, k.t) > SAME_TEMPLATE_ABOVE)) kept.push(g);
    const lost = kept.length < seeds.length;
    seeds = kept.map((g) => g.t);
    counts = kept.map((g) => g.count);
    if (round > 0 && !lost) break;
  }
  return seeds.map((t, i) => ({ t, count: counts[i] }));
}
