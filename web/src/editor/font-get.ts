/**
 * The font browser's side of the text tool: the browsed web fonts catalogue
 * as browser families, opening and closing the browser, getting a family
 * onto the computer (and taking that back), and "Use it" for a family the
 * user already has.
 */
import type { FamilyRecord, FontsourceList, OutlineFace, WebFontCatalogue } from '../fonts';
import { measureKeys, openOutlineFont } from '../fonts';
import { loadFontParser } from '../fonts/fontFile';
import { feelsOfTags, kindOfCategory, type BrowserFamily } from '../lettering';
import { chooseFont, editorFonts, fontHasItalic, letteringOf, noteFontUsed, setFontListOpen } from './font-choice';
import { textSpecOf, updateTextSpec } from './text-place';
import type { ToolHost } from './tools/tool-host';

/** The catalogue the browser shows, or none (the list then has no "Browse Fonts"). */
export const browseCatalogue = (host: ToolHost): WebFontCatalogue | null => letteringOf(host)?.downloads.browsed() ?? null;

export function openBrowseFonts(host: ToolHost, familyId: string | null = null): void {
  const catalogue = browseCatalogue(host);
  if (!catalogue) return;
  editorFonts(host);
  void catalogue.open().catch(() => undefined);
  host.store.set({ browseFontsOpen: true, browseFontsFamily: familyId });
}

/** Closes the browser; "Back to my chart" closes the font list too. */
export function closeBrowseFonts(host: ToolHost, options: { list?: boolean } = {}): void {
  host.store.set({ browseFontsOpen: false, browseFontsFamily: null });
  if (options.list) setFontListOpen(host, false);
}

const WIDTHS = { narrow: 'narrow', normal: 'normal', wide: 'wide' } as const;

/** One catalogue family as the browser sorts and filters it. */
export function browserFamilyOf(host: ToolHost, record: FamilyRecord): BrowserFamily {
  const lettering = letteringOf(host);
  const entry = (browseCatalogue(host) as Partial<FontsourceList> | null)?.entry?.(record.id);
  const weights = [...new Set(record.styles.map((s) => s.weight))].sort((a, b) => a - b);
  const hasItalic = record.styles.some((s) => s.style === 'italic');
  const measured = lettering?.measures.get(measureKeys.browserCard(record.id));
  const shipped = lettering?.shipped.get(`google:${record.id}`);
  const category = record.categories[0] ?? null;
  const pixel = measured?.pixel === true || entry?.pixel === true || !!shipped?.grid;
  const minRows = entry?.minRows !== undefined ? entry.minRows : measured ? measured.minRows : shipped?.minReadableRows;
  return {
    id: record.id, family: record.name, kind: pixel ? 'blocky' : kindOfCategory(category), category, weights, hasItalic,
    width: entry?.widthClass && Object.hasOwn(WIDTHS, entry.widthClass) ? WIDTHS[entry.widthClass as keyof typeof WIDTHS] : 'normal',
    lowercase: entry?.hasLowercase !== false, variable: entry?.variable === true || record.axes.length > 0, feels: feelsOfTags(entry?.feel ?? []),
    styles: Math.max(1, weights.length) * (hasItalic ? 2 : 1), ...(minRows !== undefined ? { minRows } : {}),
  };
}

export function browserFamilies(host: ToolHost): BrowserFamily[] {
  const catalogue = browseCatalogue(host);
  if (!catalogue) return [];
  const blocked = catalogue.getState().blocked;
  return catalogue.getState().families.filter((f) => !blocked.has(f.id)).map((f) => browserFamilyOf(host, f));
}

export type FamilyState = 'yours' | 'computer' | 'get';

/** "In your fonts" when downloaded or shipped, "On this computer" when installed under the same name, else "Get". */
export function familyState(host: ToolHost, family: Pick<BrowserFamily, 'id' | 'family'>): FamilyState {
  const lettering = letteringOf(host);
  if (lettering?.shipped.has(`google:${family.id}`)) return 'yours';
  if (browseCatalogue(host)?.downloaded().some((r) => r.familyId === family.id)) return 'yours';
  const name = family.family.toLowerCase();
  if (lettering?.systemFonts?.getState().families.some((f) => f.family.toLowerCase() === name)) return 'computer';
  return 'get';
}

/** What a get or "Use it" changed, for its Undo. */
export interface GetRecord {
  familyId: string;
  previous: string;
  previousItalic: boolean;
  /** The family was downloaded by this get (Undo then removes it). */
  wasNew: boolean;
}

/**
 * Downloads a family (regular, bold when the words are bold, italic when they
 * are italic and the family has one), lets the loader read it afresh, and
 * makes it the text's font. A failure leaves the text spec as it was.
 */
export async function getGoogleFont(host: ToolHost, familyId: string): Promise<GetRecord> {
  const catalogue = browseCatalogue(host);
  if (!catalogue) throw new Error('no web fonts catalogue');
  const spec = textSpecOf(host);
  const wasNew = !catalogue.downloaded().some((r) => r.familyId === familyId);
  const hasItalic = !!catalogue.family(familyId)?.styles.some((s) => s.style === 'italic');
  await catalogue.download(familyId, { bold: spec.bold, italic: spec.italic && hasItalic });
  const id = `google:${familyId}`;
  editorFonts(host).loader?.forget(id);
  chooseFont(host, id);
  noteFontUsed(host, id);
  return { familyId, previous: spec.alphabetId, previousItalic: spec.italic, wasNew };
}

/** "Use it" on a family the user has: chosen and noted; its Undo only restores the previous font. */
export function useFamily(host: ToolHost, familyId: string): GetRecord {
  const spec = textSpecOf(host);
  const id = `google:${familyId}`;
  chooseFont(host, id);
  noteFontUsed(host, id);
  return { familyId, previous: spec.alphabetId, previousItalic: spec.italic, wasNew: false };
}

/** Undo of a get: the previous font (and its italic, when it has one) comes back; a new download is removed. */
export async function undoGetGoogleFont(host: ToolHost, record: GetRecord): Promise<void> {
  updateTextSpec(host, { alphabetId: record.previous, italic: record.previousItalic && fontHasItalic(host, record.previous) });
  if (!record.wasNew) return;
  const id = `google:${record.familyId}`;
  try {
    await browseCatalogue(host)?.remove(record.familyId);
  } catch {
    // The previous font is back either way; the files stay until the next try.
  }
  editorFonts(host).loader?.forget(id);
}

// ---------------------------------------------------------------------------
// Cards: measuring and preview faces

/** Families a card shows, measured under "gf:" with the bytes the card's preview loads. */
export function measureCards(host: ToolHost, familyIds: readonly string[]): void {
  const lettering = letteringOf(host);
  const catalogue = browseCatalogue(host);
  if (!lettering || !catalogue) return;
  for (const id of familyIds) lettering.measures.request(measureKeys.browserCard(id), async () => (await previewBytes(catalogue, id, '')) ?? null);
}

/** How many preview faces are kept; the oldest goes first. */
export const MAX_PREVIEW_FACES = 240;
const FACES_KEY = 'text.previewFaces';

async function previewBytes(catalogue: WebFontCatalogue, familyId: string, text: string): Promise<Uint8Array | null> {
  const list = catalogue as Partial<FontsourceList>;
  if (typeof list.previewFont === 'function' && text !== '') return list.previewFont(familyId, text);
  return (await catalogue.preview(familyId, false)).regular;
}

/** A family's face for its card's words, fetched once per family and words; null when it cannot be had. */
export function previewFace(host: ToolHost, familyId: string, text: string, onReady: () => void): OutlineFace | null | undefined {
  let faces = host.toolMemory.get(FACES_KEY) as Map<string, OutlineFace | null | Promise<void>> | undefined;
  if (!faces) host.toolMemory.set(FACES_KEY, (faces = new Map()));
  const key = `${familyId}\n${text}`;
  const known = faces.get(key);
  if (known !== undefined) return known instanceof Promise ? undefined : known;
  const catalogue = browseCatalogue(host);
  if (!catalogue) return null;
  const store = faces;
  store.set(key, (async () => {
    let face: OutlineFace | null = null;
    try {
      await loadFontParser();
      const bytes = await previewBytes(catalogue, familyId, text);
      face = bytes && openOutlineFont(bytes, { id: `gf:${familyId}` });
    } catch {
      face = null;
    }
    store.set(key, face);
    onReady();
  })());
  while (store.size > MAX_PREVIEW_FACES) store.delete(store.keys().next().value!);
  return undefined;
}
