/** The colour key of a plan: the label each key prints as, and its yarn details. */
import { letterLabel, type ColorNaming, type PaletteEntry } from '../core';
import type { ColorKeyEntry, PlanWarning } from './plan';
import type { Wording } from './wording';

export interface ColorKey {
  entries: ColorKeyEntry[];
  labelOf: Map<number, string>;
  warnings: PlanWarning[];
}

const trimmed = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

/** Makes labels unique ignoring case; answers the renamed ones as [label, renamed]. */
function uniqueLabels(labels: string[], wording: Wording): { out: string[]; renamed: [string, string][] } {
  const taken = new Set<string>();
  const renamed: [string, string][] = [];
  const out = labels.map((label) => {
    let result = label;
    for (let n = 2; taken.has(result.toUpperCase()); n++) result = wording.msg('dedupeLabel', { label, n });
    taken.add(result.toUpperCase());
    if (result !== label) renamed.push([label, result]);
    return result;
  });
  return { out, renamed };
}

export function yarnDetail(entry: PaletteEntry): { detail: string; yarn: ColorKeyEntry['yarn'] } {
  const y = entry.yarn ?? {};
  const brand = trimmed(y.brand);
  const line = trimmed(y.line);
  const colorName = trimmed(y.colorName);
  const code = trimmed(y.colorCode).replace(/^#+/, '');
  if (brand || line || colorName || code) {
    const detail = [brand, line, code ? `#${code}` : ''].filter((s) => s).join(' ');
    return { detail, yarn: { brand, line, colorName, code } };
  }
  const t = entry.thread;
  const tBrand = trimmed(t?.brand);
  const tCode = trimmed(t?.code);
  return {
    detail: [tBrand, tCode].filter((s) => s).join(' '),
    yarn: { brand: tBrand, line: '', colorName: trimmed(t?.name), code: tCode },
  };
}

/**
 * Builds the key from the palette and the number of squares of each key (key
 * 0: blank squares that are stitched; squares under a No stitch mark are not
 * counted as blank).
 */
export function buildColorKey(
  palette: readonly PaletteEntry[],
  counts: ReadonlyMap<number, number>,
  colorNaming: ColorNaming | string | undefined,
  wording: Wording,
): ColorKey {
  const byKey = new Map<number, PaletteEntry>();
  for (const e of palette) if (!byKey.has(e.key)) byKey.set(e.key, e);
  const used = palette
    .map((entry, position) => ({ entry, position }))
    .filter(({ entry }) => (counts.get(entry.key) ?? 0) > 0 && byKey.get(entry.key) === entry)
    .sort((a, b) => a.entry.order - b.entry.order || a.entry.key - b.entry.key || a.position - b.position)
    .map((x) => x.entry);

  const ownLetters = new Set(used.map((e) => trimmed(e.abbrev).toUpperCase()).filter((s) => s));
  let auto = 0;
  const letters = used.map((e) => {
    const own = trimmed(e.abbrev);
    if (own) return own;
    let letter: string;
    do letter = letterLabel(auto++);
    while (ownLetters.has(letter));
    ownLetters.add(letter);
    return letter;
  });
  const names = used.map((e, i) => trimmed(e.name) || letters[i]!);

  const missing = [...counts.keys()].filter((k) => k !== 0 && (counts.get(k) ?? 0) > 0 && !byKey.has(k)).sort((a, b) => a - b);
  const missingLabels = missing.map((k) => `#${k}`);

  const uniqueLetters = uniqueLabels([...letters, ...missingLabels], wording);
  const uniqueNames = uniqueLabels([...names, ...missingLabels], wording);
  const printsNames = colorNaming === 'names';
  const warnings: PlanWarning[] = [];
  for (const [label, renamed] of (printsNames ? uniqueNames : uniqueLetters).renamed) {
    warnings.push({ code: 'duplicateLabel', message: wording.msg('warnDuplicateLabel', { label, renamed }) });
  }

  const entries: ColorKeyEntry[] = used.map((e, i) => {
    const letter = uniqueLetters.out[i]!;
    const nameLabel = uniqueNames.out[i]!;
    const { detail, yarn } = yarnDetail(e);
    return {
      key: e.key,
      label: printsNames ? nameLabel : letter,
      letter,
      nameLabel,
      name: trimmed(e.name) || letter,
      detail,
      yarn,
      cells: counts.get(e.key) ?? 0,
    };
  });
  missing.forEach((key, j) => {
    const letter = uniqueLetters.out[used.length + j]!;
    const nameLabel = uniqueNames.out[used.length + j]!;
    entries.push({
      key,
      label: printsNames ? nameLabel : letter,
      letter,
      nameLabel,
      name: `#${key}`,
      detail: '',
      yarn: { brand: '', line: '', colorName: '', code: '' },
      cells: counts.get(key) ?? 0,
      missing: true,
    });
    warnings.push({ code: 'unknownKey', message: wording.msg('warnUnknownKey', { key }) });
  });
  const blanks = counts.get(0) ?? 0;
  if (blanks > 0) {
    const blank = wording.msg('blank');
    entries.push({
      key: 0,
      label: blank,
      letter: blank,
      nameLabel: blank,
      name: blank,
      detail: '',
      yarn: { brand: '', line: '', colorName: '', code: '' },
      cells: blanks,
    });
  }
  if (used.length === 0 && missing.length === 0) warnings.push({ code: 'noColors', message: wording.msg('warnNoColors') });
  const labelOf = new Map(entries.map((e) => [e.key, e.label]));
  return { entries, labelOf, warnings };
}
