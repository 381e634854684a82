/**
 * The motif library's list: the built-in motifs, alphabets and borders, with
 * the user's saved items laid over them by id.
 */
import { builtInAlphabets, type AlphabetRecord } from './alphabets';
import { BUILT_IN_DATE, builtInBorders, builtInMotifs, type BorderRecord, type LibraryItemBase, type MotifRecord } from './built-in-motifs';

export interface AlphabetItem extends LibraryItemBase { kind: 'alphabet'; alphabet: AlphabetRecord }
export interface BorderItem extends LibraryItemBase { kind: 'border'; border: BorderRecord }
export type BuiltInItem = MotifRecord | AlphabetItem | BorderItem;

/** A library entry as the user's saved items give it: at least an id and a name. */
export interface LibraryItem { id: string; name: string; updatedAt?: string; builtIn?: boolean; [field: string]: unknown }

const dated = { createdAt: BUILT_IN_DATE, updatedAt: BUILT_IN_DATE, builtIn: true };

/** The built-in entries: motifs, then alphabets, then borders. */
export function builtInMotifItems(): BuiltInItem[] {
  return [
    ...builtInMotifs.map((m) => structuredClone(m)),
    ...builtInAlphabets.map((a): AlphabetItem => ({
      id: `builtin.alphabet.${a.id}`, kind: 'alphabet', name: a.name, category: 'Alphabets', tags: ['alphabet', 'text'], ...dated, alphabet: a,
    })),
    ...builtInBorders.map((b): BorderItem => ({
      id: `builtin.border.${b.id}`, kind: 'border', name: b.name, category: 'Borders', tags: ['border', 'edging'], ...dated, border: b,
    })),
  ];
}

const updatedOf = (item: LibraryItem) => (typeof item.updatedAt === 'string' ? item.updatedAt : '');

/**
 * Built-ins first, then the user's items, newest first. A user item with a
 * built-in's id takes its place and is no longer marked built-in; of two user
 * items with one id the newer wins.
 */
export function motifLibraryItems(userItems: readonly LibraryItem[]): LibraryItem[] {
  const users = userItems
    .filter((i) => i && typeof i === 'object' && typeof i.id === 'string' && typeof i.name === 'string')
    .map((item, at) => ({ item, at }))
    .sort((a, b) => (updatedOf(a.item) < updatedOf(b.item) ? 1 : updatedOf(a.item) > updatedOf(b.item) ? -1 : a.at - b.at))
    .map((x) => x.item);
  const byId = new Map<string, LibraryItem>();
  for (const item of users) if (!byId.has(item.id)) byId.set(item.id, { ...item, builtIn: false });
  const builtIns = builtInMotifItems() as unknown as LibraryItem[];
  const builtInIds = new Set(builtIns.map((b) => b.id));
  const out = builtIns.map((b) => byId.get(b.id) ?? b);
  for (const [id, item] of byId) if (!builtInIds.has(id)) out.push(item);
  return out;
}

/** A new user item's id: the prefix, the time in base 36 and a random number below 1,000,000 in base 36. */
export function newLibraryItemId(prefix: string, now = Date.now(), random = Math.random): string {
  return `${prefix}.${now.toString(36)}.${Math.floor(random() * 1_000_000).toString(36)}`;
}

/** The name itself when free (ignoring case), else the first free of "name 2" … "name 999"; null when all are taken. */
export function uniqueItemName(name: string, taken: readonly string[]): string | null {
  const used = new Set(taken.map((t) => t.toLowerCase()));
  if (!used.has(name.toLowerCase())) return name;
  for (let n = 2; n <= 999; n++) if (!used.has(`${name} ${n}`.toLowerCase())) return `${name} ${n}`;
  return null;
}
