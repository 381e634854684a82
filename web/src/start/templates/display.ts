// How size templates read on screen: the name and meta lines, size labels
// without their counts, size groups and quick sizes, and stitch names.
import type { TileMemory } from '../../settings';
import type { Lookup } from '../../strings';
import type { SizeStitch, SizeTemplate } from './definition';

type Size = SizeTemplate['sizes'][number];

export const templateTileId = (id: string): string => `template.${id}`;

export function nameLine(t: Lookup, template: Pick<SizeTemplate, 'category'>): string {
  return t(`store.category.${template.category}`);
}

const upperFirst = (s: string): string => (s ? s[0]!.toUpperCase() + s.slice(1) : s);

/** The part of the name after " — ", or after the category's name. */
export function rangeOf(t: Lookup, template: Pick<SizeTemplate, 'name' | 'category'>): string {
  const dash = template.name.indexOf(' — ');
  if (dash >= 0) return upperFirst(template.name.slice(dash + 3).trim());
  const category = nameLine(t, template);
  const name = template.name;
  if (name.toLowerCase().startsWith(category.toLowerCase())) {
    const rest = name.slice(category.length);
    if (rest.startsWith(', ')) return upperFirst(rest.slice(2).trim());
    if (rest.startsWith(' ')) return upperFirst(rest.trim());
  }
  return '';
}

export function metaLine(t: Lookup, template: Pick<SizeTemplate, 'name' | 'category' | 'sizes'>): string {
  const range = rangeOf(t, template);
  const count = template.sizes.length;
  return range ? t('tpl.tile.meta', { range, count }) : t('tpl.tile.metaSizes', { count });
}

const COUNT_TAIL = /\s*[·—-]\s*\d+\s*(?:sts?|stitches)?\s*[×x]\s*\d+\s*(?:rows?)?\s*$/i;

/** A size's label without a trailing "· 120 sts × 120 rows". */
export function sizeLabel(size: Pick<Size, 'label'>): string {
  return size.label.replace(COUNT_TAIL, '').trim() || size.label;
}

export interface SizeGroup {
  name: string;
  sizes: Size[];
}

/** Sizes whose labels share the part before " — ", when such groups help. */
export function sizeGroups(template: Pick<SizeTemplate, 'sizes'>): SizeGroup[] | null {
  const groups: SizeGroup[] = [];
  for (const size of template.sizes) {
    const label = sizeLabel(size);
    const at = label.indexOf(' — ');
    const name = at >= 0 ? label.slice(0, at) : label;
    const group = groups.find((g) => g.name === name);
    if (group) group.sizes.push(size);
    else groups.push({ name, sizes: [size] });
  }
  const singles = groups.filter((g) => g.sizes.length === 1).length;
  if (groups.length >= 2 && singles <= groups.length / 2 && groups.length < template.sizes.length) return groups;
  return null;
}

export interface QuickSize {
  size: Size;
  label: string;
}

/** Up to four sizes to pick at once: one per group (the last used in it, else its first), else the first four. */
export function quickSizes(template: Pick<SizeTemplate, 'sizes'>, lastSizeId?: string): QuickSize[] {
  const groups = sizeGroups(template);
  if (!groups) return template.sizes.slice(0, 4).map((size) => ({ size, label: sizeLabel(size) }));
  return groups.slice(0, 4).map((g) => {
    const size = g.sizes.find((s) => s.id === lastSizeId) ?? g.sizes[0]!;
    const cut = g.name.search(/ \/| \(/);
    return { size, label: cut >= 0 ? g.name.slice(0, cut) : g.name };
  });
}

export function stitchName(t: Lookup, stitch: SizeStitch, terms: 'US' | 'UK'): string {
  return t(`tpl.stitchName.${stitch}.${terms}`);
}

/** "sc"/"hdc" in US terms, "dc"/"htr" in UK terms. */
export function stitchShort(stitch: SizeStitch, terms: 'US' | 'UK'): string {
  if (terms === 'US') return stitch;
  return stitch === 'sc' ? 'dc' : 'htr';
}

/** The remembered stitch when still offered, else the first offered, else sc. */
export function chosenStitch(template: Pick<SizeTemplate, 'stitches'>, memory?: TileMemory): SizeStitch {
  const offered = template.stitches;
  if (memory?.stitch && (offered as readonly string[]).includes(memory.stitch)) return memory.stitch as SizeStitch;
  return offered[0] ?? 'sc';
}

/** Templates by their last use, newest first; never-used ones keep their order after them. */
export function byLastUse<T extends { id: string }>(templates: readonly T[], tiles: Readonly<Record<string, TileMemory>>): T[] {
  const usedAt = (id: string) => (Object.hasOwn(tiles, templateTileId(id)) ? (tiles[templateTileId(id)]?.usedAt ?? -1) : -1);
  return templates
    .map((tpl, i) => ({ tpl, i, at: usedAt(tpl.id) }))
    .sort((a, b) => (b.at >= 0 || a.at >= 0 ? b.at - a.at : 0) || a.i - b.i)
    .map((x) => x.tpl);
}
