/**
 * The objects library in the editor: the merged list (built-ins, then the
 * user's items), saving the selection as a motif, using and deleting items,
 * and adding the colours a motif needs. The list lives in the editor's tool
 * memory; the user's items are saved whole after every change.
 */
import { addPaletteEntry, copyStamp, isEmptySelection } from '../core';
import { motifLibraryItems, type LibraryItem, type MotifRecord } from '../motifs';
import {
  libraryItemId, matchMotifSwatches, memoryLibraryStore, motifFromStamp, uniqueName, type LibraryEntry, type LibraryStore, type StitchFont,
} from '../lettering';
import { cancelDraft, currentDraft, setMotifLookup, setUserFontLookup, startDraft, updateBorderSpec } from './drafts';
import { automaticName, nextLetter, symbolForNewColor } from './palette-naming';
import type { ToolHost } from './tools/tool-host';
import { SIDE_PANEL_KEYS, type UiPatch } from './ui-store';

interface LibraryState {
  store: LibraryStore;
  user: LibraryEntry[];
  list: LibraryItem[];
  loaded: Promise<void> | null;
  revision: number;
  listeners: Set<() => void>;
}

const MEMORY_KEY = 'lettering.library';

const isLibraryStore = (v: unknown): v is LibraryStore =>
  typeof v === 'object' && v !== null && typeof (v as LibraryStore).load === 'function' && typeof (v as LibraryStore).save === 'function';

function stateOf(host: ToolHost): LibraryState {
  let state = host.toolMemory.get(MEMORY_KEY) as LibraryState | undefined;
  if (!state) {
    const store = isLibraryStore(host.props.library) ? host.props.library : memoryLibraryStore();
    state = { store, user: [], list: motifLibraryItems([]), loaded: null, revision: 0, listeners: new Set() };
    host.toolMemory.set(MEMORY_KEY, state);
    setMotifLookup(host, (id) => motifById(host, id));
    setUserFontLookup(host, (id) => {
      const item = stateOf(host).user.find((i) => i.kind === 'alphabet' && (i as unknown as { alphabet: StitchFont }).alphabet.id === id);
      return item ? (item as unknown as { alphabet: StitchFont }).alphabet : null;
    });
  }
  return state;
}

function relist(host: ToolHost): void {
  const state = stateOf(host);
  state.list = motifLibraryItems(state.user as unknown as LibraryItem[]);
  state.revision++;
  for (const listener of [...state.listeners]) listener();
}

/** Loads the user's items once per editor; a failed load counts as none. */
export function ensureLibrary(host: ToolHost): Promise<void> {
  const state = stateOf(host);
  state.loaded ??= state.store.load().then(
    (items) => {
      const early = state.user;
      const ids = new Set(early.map((i) => i.id));
      state.user = [...early, ...items.filter((i) => !ids.has(i.id))];
      relist(host);
    },
    () => relist(host),
  );
  return state.loaded;
}

export const libraryList = (host: ToolHost): readonly LibraryItem[] => stateOf(host).list;
export const libraryRevision = (host: ToolHost): number => stateOf(host).revision;
export const libraryPersistent = (host: ToolHost): boolean => stateOf(host).store.persistent;

export function subscribeLibrary(host: ToolHost, listener: () => void): () => void {
  const state = stateOf(host);
  state.listeners.add(listener);
  return () => state.listeners.delete(listener);
}

export function motifById(host: ToolHost, id: string): MotifRecord | null {
  const item = stateOf(host).list.find((i) => i.id === id);
  return item && item.kind === 'motif' ? (item as unknown as MotifRecord) : null;
}

async function saveUserItems(host: ToolHost): Promise<boolean> {
  const state = stateOf(host);
  try {
    return await state.store.save(state.user);
  } catch {
    return false;
  }
}

/** Adds or replaces one of the user's items and saves; answers whether the file was written. */
export async function putLibraryItem(host: ToolHost, item: LibraryEntry): Promise<boolean> {
  await ensureLibrary(host);
  const state = stateOf(host);
  state.user = [item, ...state.user.filter((i) => i.id !== item.id)];
  relist(host);
  return saveUserItems(host);
}

// Library items carry wall-clock times (ids and dates), not the editor's own clock.
/** Saves the selection's box (else the whole chart) as a motif; answers the new item's id. */
export async function saveSelectionAsMotif(host: ToolHost, name: string): Promise<string | null> {
  if (!host.canEdit()) {
    host.toast(host.t(host.editBlockedReasonKey()));
    return null;
  }
  await ensureLibrary(host);
  const { pattern } = host.doc;
  const sel = host.doc.selection;
  const box = sel && !isEmptySelection(sel) ? { col: sel.col, row: sel.row, cols: sel.cols, rows: sel.rows } : { col: 0, row: 0, ...pattern.grid };
  const { stamp } = copyStamp(pattern, box);
  if (stamp.cols === 0 || stamp.rows === 0) return null;
  const state = stateOf(host);
  const wanted = name.trim() || host.t('objects.library.defaultName');
  const unique = uniqueName(wanted, state.list.map((i) => String(i.name)));
  const now = new Date(Date.now()).toISOString();
  const motif = motifFromStamp(stamp, pattern.palette, { id: libraryItemId('motif', Date.now()), name: unique, now });
  state.user = [motif, ...state.user];
  relist(host);
  const saved = await saveUserItems(host);
  host.toast(host.t(saved ? 'objects.library.saved' : 'objects.library.saveFailed', { name: unique }));
  return motif.id;
}

/** Removes a user's item (built-ins stay) and saves. */
export async function deleteLibraryItem(host: ToolHost, id: string): Promise<boolean> {
  await ensureLibrary(host);
  const state = stateOf(host);
  const item = state.list.find((i) => i.id === id);
  if (!item || item.builtIn) return false;
  state.user = state.user.filter((i) => i.id !== id);
  if (host.store.get().librarySelected === id) host.store.set({ librarySelected: null });
  relist(host);
  return saveUserItems(host);
}

/** Adds, in one step, a palette colour for every swatch of the motif the palette lacks. */
export function addMissingMotifColors(host: ToolHost, motifId: string): number {
  const motif = motifById(host, motifId);
  if (!motif || !host.canEdit()) return 0;
  const { missing } = matchMotifSwatches(motif, host.doc.pattern.palette);
  if (missing.length === 0) return 0;
  const label = host.t('objects.library.addedColorsHistory', { name: motif.name });
  const done = host.run(label, 'addColor', () => {
    for (const index of missing) {
      const swatch = motif.swatches[index]!;
      const pattern = host.doc.pattern;
      const given = swatch.name.trim().slice(0, 60);
      const rgb = { ...swatch.rgb };
      host.doc.execute(addPaletteEntry({
        name: given || automaticName(pattern, rgb, (id) => host.t(`colorName.${id}`)),
        abbrev: nextLetter(pattern), rgb, symbolId: symbolForNewColor(pattern, rgb),
        ...(given ? {} : { nameAuto: true }),
      }));
    }
  });
  if (!done) return 0;
  host.toast(host.t('objects.library.addedColors', { count: missing.length, name: motif.name }));
  return missing.length;
}

/** Uses an item: a motif starts a draft (adding its colours first), a border chooses the border tool with it. */
export async function useLibraryItem(host: ToolHost, id: string): Promise<void> {
  await ensureLibrary(host);
  const item = stateOf(host).list.find((i) => i.id === id);
  if (!item) return;
  host.store.set({ librarySelected: id });
  if (item.kind === 'motif') {
    addMissingMotifColors(host, id);
    if (host.store.get().tool !== 'draw') host.setTool('draw', { keepPanel: true });
    if (currentDraft(host)) cancelDraft(host);
    startDraft(host, { kind: 'motif', itemId: id });
  } else if (item.kind === 'alphabet') {
    const font = (item as unknown as { alphabet: { id: string } }).alphabet;
    host.store.set({ textSpec: { ...host.store.get().textSpec, alphabetId: font.id } });
    host.setTool('text');
  } else if (item.kind === 'border') {
    const border = (item as unknown as { border: { id: string } }).border;
    if (host.store.get().tool === 'border') updateBorderSpec(host, { borderId: border.id });
    else {
      host.store.set({ borderSpec: { ...host.store.get().borderSpec, borderId: border.id } });
      host.setTool('border');
    }
  }
}

/** Opens the library panel (with the inspector, closing the other side views) or closes it. */
export function toggleLibrary(host: ToolHost): void {
  const s = host.store.get();
  if (s.libraryOpen) {
    host.store.set({ libraryOpen: false });
    return;
  }
  const patch: UiPatch = { libraryOpen: true, inspectorOpen: true, inspectorHidden: false, colorOpenKey: null, chartFocus: null };
  for (const k of SIDE_PANEL_KEYS) if (k !== 'libraryOpen') (patch as Record<string, unknown>)[k] = false;
  host.store.set(patch);
  void ensureLibrary(host);
}
