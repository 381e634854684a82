/**
 * One material table over all pieces of a package: the same yarn (or
 * thread) carries the same symbol and letter on every piece, two different
 * yarns never share one, and the package's colour key counts each yarn
 * once with its stitches and amounts summed over the pieces and the number
 * of times each piece is made.
 */
import { letterLabel, noStitchOf, type PaletteEntry, type Pattern } from '../../core';
import { CHART_SYMBOLS } from '../../render/symbols';
import { chartYardage, crossStitchFloss } from '../../yarn';
import type { PrecomputedTotals } from '../colour-key';

const KNOWN_SYMBOLS = new Set(CHART_SYMBOLS.map((s) => s.id));
const text = (v: unknown) => (typeof v === 'string' ? v.trim().toLowerCase() : '');
const hex = (v: number) => Math.max(0, Math.min(255, Math.round(v))).toString(16).padStart(2, '0');

/** What makes two palette entries the same material: the shade of a yarn line or thread, else the colour and its name. */
export function materialIdentity(entry: PaletteEntry): string {
  const t = entry.thread;
  if (t && text(t.code)) return `t\u0000${text(t.brand)}\u0000${text(t.code)}`;
  const y = entry.yarn;
  if (y && text(y.colorCode) && (text(y.lineId) || text(y.line))) return `y\u0000${text(y.lineId) || `${text(y.brand)}\u0000${text(y.line)}`}\u0000${text(y.colorCode)}`;
  return `c\u0000${hex(entry.rgb.r)}${hex(entry.rgb.g)}${hex(entry.rgb.b)}\u0000${text(entry.name)}`;
}

export interface MaterialTable {
  /** The package's palette: one entry per material, keys from 1 in first-seen order. */
  palette: PaletteEntry[];
  /** A piece's chart with its palette's symbols, letters and order taken from the table (cells unchanged). */
  apply(pattern: Pattern): Pattern;
  /** The package key of a piece's palette key. */
  keyOf(pattern: Pattern, key: number): number | undefined;
}

const ordered = (palette: readonly PaletteEntry[]) => palette
  .map((entry, position) => ({ entry, position }))
  .sort((a, b) => a.entry.order - b.entry.order || a.position - b.position)
  .map(({ entry }) => entry);

/**
 * The table over the given charts (the printed pieces first, then charts
 * whose colours only need a key row). A material keeps the symbol and
 * letter it first came with unless an earlier material holds them already;
 * then it takes the next free symbol and the next free letter.
 */
export function materialTable(patterns: readonly Pattern[]): MaterialTable {
  const byIdentity = new Map<string, PaletteEntry>();
  const usedSymbols = new Set<string>();
  const usedLetters = new Set<string>();
  const palette: PaletteEntry[] = [];
  let nextSymbol = 0;
  let nextLetter = 0;
  for (const pattern of patterns) {
    for (const entry of ordered(pattern.palette)) {
      const identity = materialIdentity(entry);
      if (byIdentity.has(identity)) continue;
      let symbolId = entry.symbolId;
      if (!KNOWN_SYMBOLS.has(symbolId) || usedSymbols.has(symbolId)) {
        while (nextSymbol < CHART_SYMBOLS.length && usedSymbols.has(CHART_SYMBOLS[nextSymbol]!.id)) nextSymbol++;
        symbolId = nextSymbol < CHART_SYMBOLS.length ? CHART_SYMBOLS[nextSymbol++]!.id : '';
      }
      if (symbolId) usedSymbols.add(symbolId);
      let abbrev = entry.abbrev?.trim() ?? '';
      if (!abbrev || usedLetters.has(abbrev.toUpperCase())) {
        do abbrev = letterLabel(nextLetter++);
        while (usedLetters.has(abbrev));
      }
      usedLetters.add(abbrev.toUpperCase());
      const shared: PaletteEntry = { ...structuredClone(entry), key: palette.length + 1, symbolId, abbrev, order: palette.length };
      byIdentity.set(identity, shared);
      palette.push(shared);
    }
  }
  const sharedOf = (entry: PaletteEntry) => byIdentity.get(materialIdentity(entry));
  return {
    palette,
    apply(pattern) {
      const entries = pattern.palette.map((entry) => {
        const shared = sharedOf(entry);
        return shared ? { ...entry, symbolId: shared.symbolId, abbrev: shared.abbrev, order: shared.order } : entry;
      });
      return { ...pattern, palette: entries };
    },
    keyOf(pattern, key) {
      const entry = pattern.palette.find((e) => e.key === key);
      return entry ? sharedOf(entry)?.key : undefined;
    },
  };
}

function yardsByKey(pattern: Pattern): Map<number, number> | null {
  try {
    const estimate = pattern.craft === 'crossStitch' ? crossStitchFloss(pattern) : chartYardage(pattern);
    return estimate ? new Map(estimate.perColor.map((line) => [line.key, line.yards])) : null;
  } catch {
    return null;
  }
}

/**
 * The package's counts and amounts in table keys: every piece's stitches
 * (and yards, when every piece has an estimate) times how often it is
 * made; `keyOnly` charts add their colours as rows without counts.
 */
export function packageTotals(table: MaterialTable, pieces: readonly { pattern: Pattern; quantity: number }[], keyOnly: readonly Pattern[] = []): PrecomputedTotals {
  const counts = new Map<number, number>();
  const yards = new Map<number, number>();
  let yardsKnown = true;
  let noStitch = 0;
  for (const { pattern, quantity } of pieces) {
    const perKey = new Map<number, number>();
    for (const cell of pattern.cells) perKey.set(cell, (perKey.get(cell) ?? 0) + 1);
    for (const [key, count] of perKey) {
      const shared = key === 0 ? 0 : table.keyOf(pattern, key);
      if (shared === undefined) continue;
      counts.set(shared, (counts.get(shared) ?? 0) + count * quantity);
    }
    const estimate = yardsByKey(pattern);
    if (!estimate) yardsKnown = false;
    for (const [key, amount] of estimate ?? []) {
      const shared = table.keyOf(pattern, key);
      if (shared !== undefined) yards.set(shared, (yards.get(shared) ?? 0) + amount * quantity);
    }
    noStitch += (noStitchOf(pattern)?.count() ?? 0) * quantity;
  }
  const keyOnlyKeys = new Set<number>();
  for (const pattern of keyOnly) for (const entry of pattern.palette) {
    const shared = table.keyOf(pattern, entry.key);
    if (shared !== undefined) keyOnlyKeys.add(shared);
  }
  return {
    counts, ...(yardsKnown && yards.size > 0 ? { yards } : {}), ...(noStitch > 0 ? { noStitch } : {}),
    ...(keyOnlyKeys.size > 0 ? { keyOnly: keyOnlyKeys } : {}),
  };
}
