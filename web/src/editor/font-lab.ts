/**
 * The font maker: a stitch font drawn letter by letter, with its own undo
 * (one step per stroke), kept in the UI store's `fontLab` while it is open
 * and saved as an alphabet item of the objects library.
 */
import { fontFileName, FontFileTooLarge, readFontFile, writeFontFile, type FontShareService } from '../lettering';
import { libraryItemId, readChartFonts, stitchFontId, uniqueName, CHAR_GROUPS, type CharGroup, type StitchFont, type StitchGlyph } from '../lettering';
import {
  blankGlyph, checkStitchFont, deleteGlyph, glyphOf, newStitchFont, setGlyph, stitchFonts, usualWidth, cellValue,
} from '../lettering';
import { FONTS_KEY } from '../core';
import { ensureLibrary, libraryList, libraryPersistent, putLibraryItem } from './library-ops';
import { cancelDraft, currentDraft } from './drafts';
import type { ToolHost } from './tools/tool-host';
import { SIDE_PANEL_KEYS, type UiPatch } from './ui-store';

export type Pen = 'main' | 'accent' | 'erase';

export interface FontLabState {
  font: StitchFont;
  itemId: string | null;
  char: string;
  group: CharGroup;
  pen: Pen;
  sample: string;
  saved: StitchFont | null;
  past: StitchFont[];
  future: StitchFont[];
  strokeOpen: boolean;
  strokePushed: boolean;
  /** The keyboard cursor on the drawing grid. */
  cursor: { col: number; row: number };
  /** The unsaved-changes question is showing. */
  closing: boolean;
}

const MAX_STEPS = 500;

export const fontLabOf = (host: ToolHost): FontLabState | null => (host.store.get().fontLab as FontLabState | null) ?? null;
export const fontLabChanged = (lab: FontLabState): boolean => lab.font !== lab.saved;

function put(host: ToolHost, lab: FontLabState | null): void {
  host.store.set({ fontLab: lab });
}

/** The fonts lettering can use: the user's, the built-in ones, then those the chart carries; the first of an id wins. */
export function availableFonts(host: ToolHost): StitchFont[] {
  const seen = new Set<string>();
  const out: StitchFont[] = [];
  const add = (f: StitchFont) => {
    if (seen.has(f.id)) return;
    seen.add(f.id);
    out.push(f);
  };
  for (const item of libraryList(host)) if (item.kind === 'alphabet' && !item.builtIn) add((item as unknown as { alphabet: StitchFont }).alphabet);
  for (const f of stitchFonts.list) add(f);
  for (const f of readChartFonts(host.doc.pattern.extensions[FONTS_KEY])) add(f);
  return out;
}

function userFontItem(host: ToolHost, fontId: string): { id: string } | null {
  const item = libraryList(host).find((i) => i.kind === 'alphabet' && !i.builtIn && (i as unknown as { alphabet: StitchFont }).alphabet.id === fontId);
  return item ? { id: item.id } : null;
}

const takenNames = (host: ToolHost) => libraryList(host).map((i) => String(i.name));

/** The inspector given over to the font maker: any draft closed, the other side panels shut. */
function fontMakerPatch(host: ToolHost, patch: UiPatch): UiPatch {
  if (currentDraft(host)) cancelDraft(host);
  const open: UiPatch = { ...patch, inspectorOpen: true, inspectorHidden: false, colorOpenKey: null };
  for (const k of SIDE_PANEL_KEYS) (open as Record<string, unknown>)[k] = false;
  return open;
}

export function openFontLab(host: ToolHost, lab: FontLabState): void {
  const s = host.store.get();
  // Coming from the start panel keeps where that panel was opened from.
  const returnsToText = s.fontStartOpen ? s.fontLabReturnsToText : s.tool === 'text';
  host.store.set(fontMakerPatch(host, { fontLab: lab, fontStartOpen: false, fontLabReturnsToText: returnsToText }));
}

/** "Make a font" without a starting point: the start panel (from nothing, from a built-in font, or a shared file). */
export function showFontStart(host: ToolHost): void {
  if (!host.canEdit() || fontLabOf(host)) return;
  host.store.set(fontMakerPatch(host, { fontStartOpen: true, fontLabReturnsToText: host.store.get().tool === 'text' }));
}

export function closeFontStart(host: ToolHost): void {
  if (!host.store.get().fontStartOpen) return;
  const back = host.store.get().fontLabReturnsToText;
  host.store.set({ fontStartOpen: false, fontLabReturnsToText: false });
  if (back) host.setTool('text');
}

/** "Open a font someone shared" on the start panel: the font is added to the library, then opened for changing. */
export async function startFromSharedFont(host: ToolHost): Promise<void> {
  const id = await importFont(host);
  if (id && host.store.get().fontStartOpen) await editFont(host, id);
}

function freshState(font: StitchFont, itemId: string | null, saved: StitchFont | null): FontLabState {
  return {
    font, itemId, char: 'A', group: 'uppercase', pen: 'main', sample: 'Hello', saved, past: [], future: [],
    strokeOpen: false, strokePushed: false, cursor: { col: 0, row: 0 }, closing: false,
  };
}

/** "Make a font": from nothing (7 rows, counted as saved) or from a template (so closing asks). */
export async function newFont(host: ToolHost, templateId?: string | null): Promise<void> {
  if (!host.canEdit()) return;
  await ensureLibrary(host);
  const template = templateId ? (availableFonts(host).find((f) => f.id === templateId) ?? null) : null;
  const name = uniqueName(host.t('font.lab.defaultName'), takenNames(host));
  const font = newStitchFont(stitchFontId(Date.now()), name, template?.height ?? 7, template?.baseline, template);
  openFontLab(host, freshState(font, null, template ? null : font));
}

/** "Change this font": the user's own font opens in place; any other opens as a copy. */
export async function editFont(host: ToolHost, fontId: string): Promise<void> {
  if (!host.canEdit()) return;
  await ensureLibrary(host);
  const font = availableFonts(host).find((f) => f.id === fontId);
  if (!font) return;
  const item = userFontItem(host, fontId);
  if (item) {
    const copy = structuredClone(font);
    openFontLab(host, freshState(copy, item.id, copy));
    return;
  }
  const name = uniqueName(host.t('font.lab.copyName', { name: font.name }), takenNames(host));
  openFontLab(host, freshState({ ...structuredClone(font), id: stitchFontId(Date.now()), name }, null, null));
}

/** A change of the font: history by stroke (only a stroke's first change is a step). */
export function changeFont(host: ToolHost, change: (font: StitchFont) => StitchFont): void {
  const lab = fontLabOf(host);
  if (!lab) return;
  const next = change(lab.font);
  if (next === lab.font) return;
  const pushes = !lab.strokeOpen || !lab.strokePushed;
  const past = pushes ? [...lab.past, lab.font].slice(-MAX_STEPS) : lab.past;
  put(host, { ...lab, font: next, past, future: pushes ? [] : lab.future, strokePushed: lab.strokeOpen ? true : lab.strokePushed });
}

export function updateFontLab(host: ToolHost, patch: Partial<Omit<FontLabState, 'font' | 'past' | 'future'>>): void {
  const lab = fontLabOf(host);
  if (lab) put(host, { ...lab, ...patch });
}

export function undoFontLab(host: ToolHost): boolean {
  const lab = fontLabOf(host);
  if (!lab || lab.past.length === 0) return false;
  put(host, { ...lab, font: lab.past.at(-1)!, past: lab.past.slice(0, -1), future: [lab.font, ...lab.future], strokeOpen: false, strokePushed: false });
  return true;
}

export function redoFontLab(host: ToolHost): boolean {
  const lab = fontLabOf(host);
  if (!lab || lab.future.length === 0) return false;
  put(host, { ...lab, font: lab.future[0]!, past: [...lab.past, lab.font], future: lab.future.slice(1), strokeOpen: false, strokePushed: false });
  return true;
}

/** The glyph being drawn: the character's own, else a blank one of the usual width. */
export function currentGlyph(lab: FontLabState): StitchGlyph {
  return glyphOf(lab.font, lab.char) ?? blankGlyph(usualWidth(lab.font), lab.font.height);
}

const penValue = (pen: Pen): 0 | 1 | 2 => (pen === 'main' ? 1 : pen === 'accent' ? 2 : 0);
const CELL_CHAR = ['.', '#', 'o'] as const;

export function cellAt(lab: FontLabState, col: number, row: number): 0 | 1 | 2 | null {
  const g = currentGlyph(lab);
  if (row < 0 || col < 0 || row >= g.rows.length || col >= g.width) return null;
  return cellValue(g.rows[row]![col] ?? '.');
}

/** Writes one cell of the current glyph (0 erases); outside the glyph or unchanged does nothing. */
export function paintCell(host: ToolHost, col: number, row: number, value: 0 | 1 | 2): void {
  const lab = fontLabOf(host);
  if (!lab) return;
  const old = cellAt(lab, col, row);
  if (old === null || old === value) return;
  const g = currentGlyph(lab);
  const rows = g.rows.map((line, r) => (r === row ? line.slice(0, col) + CELL_CHAR[value] + line.slice(col + 1) : line));
  changeFont(host, (font) => setGlyph(font, lab.char, { width: g.width, rows }));
}

/** A press on the drawing grid: erase when the pen erases or the cell already holds the pen's value, else the pen. */
export function beginStroke(host: ToolHost, col: number, row: number): 0 | 1 | 2 {
  const lab = fontLabOf(host);
  if (!lab) return 0;
  const value = lab.pen === 'erase' || cellAt(lab, col, row) === penValue(lab.pen) ? 0 : penValue(lab.pen);
  put(host, { ...lab, strokeOpen: true, strokePushed: false });
  paintCell(host, col, row, value);
  return value;
}

export function endStroke(host: ToolHost): void {
  const lab = fontLabOf(host);
  if (lab?.strokeOpen) put(host, { ...lab, strokeOpen: false, strokePushed: false });
}

/** Space or Enter at the grid's cursor: erase when the pen erases or the cell is not empty, else the pen. */
export function toggleAtCursor(host: ToolHost): void {
  const lab = fontLabOf(host);
  if (!lab) return;
  const { col, row } = lab.cursor;
  paintCell(host, col, row, lab.pen === 'erase' || cellAt(lab, col, row) !== 0 ? 0 : penValue(lab.pen));
}

export function moveCursor(host: ToolHost, dc: number, dr: number): void {
  const lab = fontLabOf(host);
  if (!lab) return;
  const g = currentGlyph(lab);
  const col = Math.min(g.width - 1, Math.max(0, lab.cursor.col + dc));
  const row = Math.min(g.rows.length - 1, Math.max(0, lab.cursor.row + dr));
  put(host, { ...lab, cursor: { col, row } });
}

export function chooseChar(host: ToolHost, char: string): void {
  const group = CHAR_GROUPS.find((g) => g.chars.includes(char))?.id;
  updateFontLab(host, { char, ...(group ? { group } : {}), cursor: { col: 0, row: 0 } });
}

export function chooseGroup(host: ToolHost, group: CharGroup): void {
  const first = CHAR_GROUPS.find((g) => g.id === group)?.chars[0];
  if (first) updateFontLab(host, { group, char: first, cursor: { col: 0, row: 0 } });
}

export function clearLetter(host: ToolHost): void {
  const lab = fontLabOf(host);
  if (lab) changeFont(host, (font) => (glyphOf(font, lab.char) ? deleteGlyph(font, lab.char) : font));
}

/** Saves the font as the user's library item; answers whether it was saved. */
export async function saveFont(host: ToolHost): Promise<boolean> {
  const lab = fontLabOf(host);
  if (!lab) return false;
  if (!host.canEdit()) {
    host.toast(host.t(host.editBlockedReasonKey()));
    return false;
  }
  if (checkStitchFont(lab.font).length > 0) {
    host.toast(host.t('font.lab.needsName'));
    return false;
  }
  await ensureLibrary(host);
  const now = new Date(Date.now()).toISOString();
  const existing = lab.itemId ? libraryList(host).find((i) => i.id === lab.itemId) : undefined;
  const itemId = lab.itemId ?? libraryItemId('alphabet', Date.now());
  const item = {
    id: itemId, kind: 'alphabet' as const, name: lab.font.name, category: 'Fonts', tags: ['font', 'text'],
    createdAt: typeof existing?.createdAt === 'string' ? existing.createdAt : now, updatedAt: now, builtIn: false, alphabet: lab.font,
  };
  const written = await putLibraryItem(host, item);
  const current = fontLabOf(host);
  if (current) put(host, { ...current, itemId, saved: current.font === lab.font ? current.font : lab.font });
  host.store.set({ textSpec: { ...host.store.get().textSpec, alphabetId: lab.font.id } });
  if (!written) {
    host.toast(host.t('objects.library.saveFailed', { name: lab.font.name }));
    return false;
  }
  host.toast(host.t(libraryPersistent(host) ? 'font.lab.saved' : 'font.lab.savedSession', { name: lab.font.name }));
  return true;
}

/** Closes the font maker; with unsaved changes it asks first (unless told to discard). */
export function closeFontLab(host: ToolHost, discard = false): void {
  const lab = fontLabOf(host);
  if (!lab) return;
  if (!discard && fontLabChanged(lab)) {
    put(host, { ...lab, closing: true });
    return;
  }
  const back = host.store.get().fontLabReturnsToText;
  host.store.set({ fontLab: null, fontLabReturnsToText: false });
  if (back) host.setTool('text');
}

/** "Save font" in the closing question: save, then close when saving worked. */
export async function saveAndClose(host: ToolHost): Promise<void> {
  if (await saveFont(host)) closeFontLab(host, true);
}

function shareService(host: ToolHost): FontShareService | null {
  const fonts = host.props.fonts as Partial<FontShareService> | null | undefined;
  return fonts && typeof fonts.write === 'function' && typeof fonts.read === 'function' ? (fonts as FontShareService) : null;
}

/** "Save a font to share": the font maker's font, else the current one. */
export async function exportFont(host: ToolHost): Promise<void> {
  const service = shareService(host);
  if (!service) {
    host.toast(host.t('font.share.unavailable'));
    return;
  }
  const lab = fontLabOf(host);
  const id = host.store.get().textSpec.alphabetId;
  const font = lab?.font ?? availableFonts(host).find((f) => f.id === id) ?? availableFonts(host)[0];
  if (!font) return;
  try {
    if (await service.write(fontFileName(font), writeFontFile(font, new Date(Date.now())))) {
      host.toast(host.t('font.share.saved', { name: font.name }));
    }
  } catch {
    host.toast(host.t('font.share.saveFailed'));
  }
}

/**
 * "Open a font someone shared": read, check, and add to the library under a
 * unique name (a new id when its id is taken). Answers the added font's id.
 */
export async function importFont(host: ToolHost): Promise<string | null> {
  if (!host.canEdit()) return null;
  const service = shareService(host);
  if (!service) {
    host.toast(host.t('font.share.unavailable'));
    return null;
  }
  let text: string | null;
  try {
    text = await service.read();
  } catch (failure) {
    host.toast(host.t(failure instanceof FontFileTooLarge ? 'font.share.damaged' : 'font.share.readFailed'));
    return null;
  }
  if (text === null) return null;
  const read = readFontFile(text);
  if (!read.ok) {
    host.toast(host.t(`font.share.${read.reason}`));
    return null;
  }
  await ensureLibrary(host);
  const taken = libraryList(host).some((i) => i.kind === 'alphabet' && (i as unknown as { alphabet: StitchFont }).alphabet.id === read.font.id);
  const font = { ...read.font, id: taken ? stitchFontId(Date.now()) : read.font.id, name: uniqueName(read.font.name, takenNames(host)) };
  const now = new Date(Date.now()).toISOString();
  const written = await putLibraryItem(host, {
    id: libraryItemId('alphabet', Date.now()), kind: 'alphabet', name: font.name, category: 'Fonts', tags: ['font', 'text'],
    createdAt: now, updatedAt: now, builtIn: false, alphabet: font,
  });
  host.store.set({ textSpec: { ...host.store.get().textSpec, alphabetId: font.id } });
  host.toast(host.t(written ? 'font.share.added' : 'objects.library.saveFailed', { name: font.name }));
  return font.id;
}

/** Fonts the chart carries that the user's library does not have. */
export function chartOnlyFonts(host: ToolHost): StitchFont[] {
  const mine = new Set(
    libraryList(host).filter((i) => i.kind === 'alphabet').map((i) => (i as unknown as { alphabet: StitchFont }).alphabet.id),
  );
  return readChartFonts(host.doc.pattern.extensions[FONTS_KEY]).filter((f) => !mine.has(f.id) && !stitchFonts.byId(f.id));
}

/** "Keep this font": adds a font the chart carries to the library under a unique name. */
export async function keepChartFont(host: ToolHost, fontId: string): Promise<boolean> {
  await ensureLibrary(host);
  const font = chartOnlyFonts(host).find((f) => f.id === fontId);
  if (!font || checkStitchFont(font).length > 0) return false;
  const name = uniqueName(font.name, takenNames(host));
  const now = new Date(Date.now()).toISOString();
  const written = await putLibraryItem(host, {
    id: libraryItemId('alphabet', Date.now()), kind: 'alphabet', name, category: 'Fonts', tags: ['font', 'text'],
    createdAt: now, updatedAt: now, builtIn: false, alphabet: { ...font, name },
  });
  host.toast(host.t(written ? 'font.share.added' : 'objects.library.saveFailed', { name }));
  return written;
}
