// Ranking palette entries: how the query fits an entry's label and keywords
// (its tier), then how often and how lately the entry was chosen.

export const GROUP_ORDER = ['context', 'recent', 'suggested', 'commands', 'tools', 'files', 'new', 'settings', 'help'] as const;
export type PaletteGroup = (typeof GROUP_ORDER)[number];

export interface PaletteEntry {
  /** A command id, or "tab:", "recent:", "new:", "help:" and the like followed by what it names. */
  id: string;
  label: string;
  keywords: readonly string[];
  group: PaletteGroup;
  caption?: string;
  icon?: string;
  shortcut?: string | null;
  tags?: readonly string[];
  enabled: boolean;
  reason?: string | null;
  contextual?: boolean;
  /** True for registry commands (they may keep the palette open). */
  command?: boolean;
  run: () => void;
}

export interface Usage {
  count: number;
  last: number;
}

export interface RankedEntry {
  entry: PaletteEntry;
  tier: number;
  score: number;
}

const DAY_MS = 86_400_000;
const CONTEXT_BONUS = 1000;

/** Lower case, accents removed, anything but a–z, 0–9 and space turned to space, spaces collapsed. */
export function normalize(text: string): string {
  return text
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9 ]/g, ' ')
    .replace(/ +/g, ' ')
    .trim();
}

/** Whether `needles` occur in `hay` in order, each found after the last. */
function inOrder(hay: readonly string[] | string, needles: readonly string[] | string, fits: (h: string, n: string) => boolean): boolean {
  let at = 0;
  for (const needle of needles) {
    while (at < hay.length && !fits(hay[at], needle)) at++;
    if (at === hay.length) return false;
    at++;
  }
  return true;
}

/** 3 starts the text; 2 starts a word, starts words in order or spells initials; 1 letters in order; 0 no fit. */
export function tierOf(normalizedText: string, normalizedQuery: string): number {
  const text = normalizedText;
  const query = normalizedQuery;
  if (!query || !text) return 0;
  if (text.startsWith(query)) return 3;
  const words = text.split(' ');
  if (words.some((w) => w.startsWith(query))) return 2;
  const queryWords = query.split(' ');
  if (queryWords.length > 1 && inOrder(words, queryWords, (w, q) => w.startsWith(q))) return 2;
  const letters = query.replace(/ /g, '');
  if (letters.length >= 2 && letters.length <= words.length && inOrder(words.map((w) => w[0]), letters, (a, b) => a === b)) return 2;
  return inOrder(text.replace(/ /g, ''), letters, (a, b) => a === b) ? 1 : 0;
}

/** count × 0.5^(days since last use ÷ 7). */
export function usageWeight(usage: Usage | undefined, now: number): number {
  if (!usage || !Number.isFinite(usage.count) || !Number.isFinite(usage.last)) return 0;
  const days = Math.max(0, now - usage.last) / DAY_MS;
  return usage.count * Math.pow(0.5, days / 7);
}

function groupRank(group: PaletteGroup): number {
  return GROUP_ORDER.indexOf(group);
}

/** The entries that match, best first within each group, groups in their fixed order. */
export function rankEntries(
  entries: readonly PaletteEntry[],
  query: string,
  usage: Readonly<Record<string, Usage>>,
  now: number,
  locale = 'en',
): RankedEntry[] {
  const q = normalize(query);
  if (!q) return [];
  const collator = new Intl.Collator(locale);
  const ranked: RankedEntry[] = [];
  for (const entry of entries) {
    let tier = 0;
    for (const text of [entry.label, ...entry.keywords]) {
      tier = Math.max(tier, tierOf(normalize(text), q));
      if (tier === 3) break;
    }
    if (!tier) continue;
    const weight = Object.prototype.hasOwnProperty.call(usage, entry.id) ? usageWeight(usage[entry.id], now) : 0;
    ranked.push({ entry, tier, score: (entry.contextual ? CONTEXT_BONUS : 0) + weight });
  }
  ranked.sort(
    (a, b) =>
      groupRank(a.entry.group) - groupRank(b.entry.group) ||
      b.tier - a.tier ||
      b.score - a.score ||
      collator.compare(a.entry.label, b.entry.label),
  );
  return ranked;
}

export const SUGGESTED_IDS = ['edit.flipH', 'color.whereUsed', 'chart.changeSize', 'color.replace', 'view.zoomFit'] as const;
const EMPTY_LIST_MAX = 5;

/** With no query: context entries, then up to 5 recent, then up to 5 enabled suggestions, none twice. */
export function emptyView(entries: readonly PaletteEntry[], recent: readonly string[]): PaletteEntry[] {
  const byId = new Map(entries.map((e) => [e.id, e]));
  const shown = new Set<string>();
  const out: PaletteEntry[] = [];
  for (const entry of entries) {
    if (entry.group === 'context') {
      out.push(entry);
      shown.add(entry.id);
    }
  }
  let added = 0;
  for (const id of recent) {
    if (added === EMPTY_LIST_MAX) break;
    const entry = byId.get(id);
    if (!entry || shown.has(id)) continue;
    out.push({ ...entry, group: 'recent' });
    shown.add(id);
    added++;
  }
  added = 0;
  for (const id of SUGGESTED_IDS) {
    if (added === EMPTY_LIST_MAX) break;
    const entry = byId.get(id);
    if (!entry || !entry.enabled || shown.has(id)) continue;
    out.push({ ...entry, group: 'suggested' });
    shown.add(id);
    added++;
  }
  return out;
}
