/**
 * The text tool's fonts in one editor: the font loader that turns outline
 * font ids into faces (a draft waits while its face loads), the user font
 * file flows, the font list's entries from every source with their measured
 * readable sizes, and choosing, starring and noting fonts as used.
 */
import {
  CARRIED_FONTS_EXTENSION, createLetteringFonts, createUserFontFlows, listCarriedFonts, measureKeys, measureTargetFor, offersItalic, parseOutlineFontId,
  type LetteringFonts, type LetteringServices, type UserFontFlows,
} from '../fonts';
import {
  fontListEntries, kindOfCategory, stitchFonts, type DownloadedWebFont, type FontListEntry, type FontListSources,
  type InstalledFamily, type ShippedOutlineFont, type UserFontFileEntry,
} from '../lettering';
import { currentDraft, refreshDraft, setOutlineLookup, startDraft, stitchFontById, waitingAnchor, type OutlineLookup } from './drafts';
import { availableFonts } from './font-lab';
import { setFontFileCarrier, textSpecOf, updateTextSpec } from './text-place';
import { letteringOf } from './lettering-of';
import type { ToolHost } from './tools/tool-host';

/** The largest font file a chart carries when none is configured (2 MB). */
export const DEFAULT_USER_FONT_EMBED_MAX_BYTES = 2_097_152;

export { letteringOf };

interface EditorFonts {
  loader: LetteringFonts | null;
  flows: UserFontFlows | null;
  listeners: Set<() => void>;
  revision: number;
}

const MEMORY_KEY = 'text.fonts';

function fontsChanged(host: ToolHost, state: EditorFonts): void {
  state.revision++;
  for (const listener of [...state.listeners]) listener();
}

/** When a face finishes loading: the mark is cleared and a draft in that font is made again (or started). */
function onFontLoaded(host: ToolHost, id: string): void {
  const s = host.store.get();
  if (s.fontLoading === id) host.store.set({ fontLoading: null });
  const spec = textSpecOf(host);
  if (s.tool === 'text' && spec.alphabetId === id) {
    const draft = currentDraft(host);
    if (draft?.spec.kind === 'text') refreshDraft(host);
    else if (spec.text !== '' || waitingAnchor(host)) startDraft(host, spec, waitingAnchor(host) ?? undefined);
  }
  fontsChanged(host, editorFonts(host));
}

/** The editor's font loader and file flows, made on first need; none without the lettering services. */
export function editorFonts(host: ToolHost): EditorFonts {
  let state = host.toolMemory.get(MEMORY_KEY) as EditorFonts | undefined;
  if (state) return state;
  const lettering = letteringOf(host);
  state = { loader: null, flows: null, listeners: new Set(), revision: 0 };
  host.toolMemory.set(MEMORY_KEY, state);
  if (!lettering) return state;
  const made = state;
  const flows = createUserFontFlows({
    library: lettering.userFonts.library,
    pick: lettering.userFonts.pick,
    t: (key, vars) => host.t(key, vars),
    toast: (message) => host.toast(message),
    fonts: { forget: (id) => made.loader?.forget(id) },
    isShipped: (id) => lettering.shipped.has(id),
    textTool: {
      fontId: () => textSpecOf(host).alphabetId,
      useFont: (id) => chooseFont(host, id),
      useDefaultFont: () => chooseFont(host, stitchFonts.defaultId),
      clearFontQuery: () => host.store.set({ fontQuery: '' }),
    },
    chartExtensions: () => host.doc.pattern.extensions,
    embedMaxBytes: () => userFontEmbedMaxBytes(host),
    licenceText: (id) => lettering.openLicences(id),
  });
  made.flows = flows;
  made.loader = createLetteringFonts({
    shipped: lettering.shipped,
    // The open chart's carried copy stands behind the library's file.
    sources: { ...lettering.sources, user: (id) => flows.userFontBytes(id) },
    onChange: (id) => onFontLoaded(host, id),
  });
  lettering.userFonts.library.subscribe(() => fontsChanged(host, made));
  lettering.measures.subscribe(() => fontsChanged(host, made));
  lettering.prefs.subscribe(() => fontsChanged(host, made));
  lettering.systemFonts?.subscribe(() => fontsChanged(host, made));
  lettering.downloads.browsed()?.subscribe(() => fontsChanged(host, made));
  setOutlineLookup(host, (id, italic) => outlineFace(host, id, italic));
  setFontFileCarrier(host, (id) => flows.fontFileToCarry(id));
  return state;
}

/** Told whenever the fonts the list shows may have changed. */
export function subscribeFonts(host: ToolHost, listener: () => void): () => void {
  const state = editorFonts(host);
  state.listeners.add(listener);
  return () => state.listeners.delete(listener);
}
export const fontsRevision = (host: ToolHost): number => editorFonts(host).revision;

/** The largest user font file a chart may carry, from the lettering configuration. */
export function userFontEmbedMaxBytes(host: ToolHost): number {
  const value: unknown = letteringOf(host)?.config().userFontEmbedMaxBytes;
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 ? value : DEFAULT_USER_FONT_EMBED_MAX_BYTES;
}

const isOutlineId = (host: ToolHost, id: string) => !stitchFontById(host, id) && parseOutlineFontId(id, (x) => letteringOf(host)?.shipped.has(x) ?? false) !== null;

/**
 * The face a text draft letters with: the loaded face of an outline font, or
 * nothing. While it loads, the store's `fontLoading` names it (the panel says
 * "Getting {name}…") and the draft waits; a missing or failed font does not.
 */
export function outlineFace(host: ToolHost, id: string, italic: boolean): OutlineLookup {
  const loader = editorFonts(host).loader;
  if (!loader || !isOutlineId(host, id)) return { face: null, loading: false };
  const face = loader.get(id, italic);
  const loading = !face && loader.status(id, italic) === 'loading';
  const mark = host.store.get().fontLoading;
  if (loading && mark !== id) host.store.set({ fontLoading: id });
  else if (!loading && mark === id) host.store.set({ fontLoading: null });
  return { face, loading };
}

/** The name a font goes by in the list, for texts such as "Getting {name}…". */
export function fontName(host: ToolHost, id: string): string {
  const entry = fontListOf(host).find((e) => e.id === id);
  if (entry) return entry.name;
  const stitch = stitchFontById(host, id);
  if (stitch) return stitch.name || stitch.id;
  const colon = id.indexOf(':');
  return colon >= 0 ? id.slice(colon + 1) : id;
}

// ---------------------------------------------------------------------------
// The font list's entries

type Measured = { minRows?: number | null; pixel?: boolean };

function measured(host: ToolHost, key: string | null): Measured {
  const fact = key ? letteringOf(host)?.measures.get(key) : undefined;
  return fact ? { minRows: fact.minRows, pixel: fact.pixel } : {};
}

/** Every source of fonts, as the open chart and the lettering services have them now. */
export function fontListSources(host: ToolHost): FontListSources {
  const lettering = letteringOf(host);
  const builtIn = new Set(stitchFonts.list.map((f) => f.id));
  const shipped: ShippedOutlineFont[] = lettering
    ? [...lettering.shipped.values()].map((f) => ({
        id: f.id, name: f.family, pixel: f.grid !== null, category: f.category, hasBold: !!f.files.bold, minReadableRows: f.minReadableRows, capitalsOnly: f.capitalsOnly,
      }))
    : [];
  const userStitch = availableFonts(host).filter((f) => !builtIn.has(f.id));
  const userFiles: UserFontFileEntry[] = (lettering?.userFonts.library.cached() ?? []).map((r) => ({
    id: r.id, name: r.family, file: r.fileName, ...measured(host, measureKeys.user(r.id)),
  }));
  const chartFiles: UserFontFileEntry[] = listCarriedFonts(host.doc.pattern.extensions[CARRIED_FONTS_EXTENSION]).map((f) => ({
    id: f.id, name: f.family, file: '', ...measured(host, measureKeys.user(f.id)),
  }));
  const downloaded: DownloadedWebFont[] = (lettering?.downloads.browsed()?.downloaded() ?? []).map((r) => {
    const m = measured(host, measureKeys.downloaded(r.familyId));
    return {
      id: `google:${r.familyId}`, family: r.name, category: r.categories[0] ?? null, pixel: m.pixel, minRows: m.minRows,
      files: Object.keys(r.files).filter((role) => role !== 'licence').length,
    };
  });
  const system = lettering?.systemFonts?.getState();
  const installed: InstalledFamily[] | null =
    system && system.status === 'ready'
      ? system.families.map((f) => {
          const target = lettering && measureTargetFor(`system:${f.family}`, targetSources(host, lettering));
          const m = measured(host, target?.key ?? null);
          return { id: `system:${f.family}`, name: f.family, kind: kindOfCategory(f.kind), faces: f.faces.length, pixel: m.pixel, minRows: m.minRows };
        })
      : null;
  return { builtInStitch: stitchFonts.list, shipped, userStitch, userFiles, chartFiles, downloaded, installed };
}

function targetSources(host: ToolHost, lettering: LetteringServices) {
  return {
    isShipped: (id: string) => lettering.shipped.has(id),
    systemFonts: lettering.systemFonts,
    userFontBytes: async (id: string) => (await editorFonts(host).flows?.userFontBytes(id))?.bytes ?? null,
    downloadedRegular: async (familyId: string) => (await lettering.downloads.read(familyId))?.regular ?? null,
  };
}

export const fontListOf = (host: ToolHost): FontListEntry[] => fontListEntries(fontListSources(host));

/** Whether measuring a font failed for good (its badge then says nothing). */
export function measureFailed(host: ToolHost, id: string): boolean {
  const lettering = letteringOf(host);
  const target = lettering && measureTargetFor(id, targetSources(host, lettering));
  return !!target && lettering!.measures.unreadable(target.key);
}

/** Asks the measure cache for fonts, in the order given (it measures the newest ask first). */
export function requestMeasures(host: ToolHost, ids: readonly string[]): void {
  const lettering = letteringOf(host);
  if (!lettering) return;
  const sources = targetSources(host, lettering);
  for (const id of ids) {
    const target = measureTargetFor(id, sources);
    if (target) lettering.measures.request(target.key, target.produce);
  }
}

// ---------------------------------------------------------------------------
// Choosing

/** Whether a font offers italic: installed families with slanted faces, downloaded families with an italic file. */
export function fontHasItalic(host: ToolHost, id: string): boolean {
  const lettering = letteringOf(host);
  if (!lettering) return false;
  if (id.startsWith('system:')) {
    const family = lettering.systemFonts?.family(id.slice('system:'.length));
    return !!family && offersItalic(family);
  }
  if (id.startsWith('google:') && !lettering.shipped.has(id)) {
    const familyId = id.slice('google:'.length);
    const browsed = lettering.downloads.browsed();
    const record = browsed?.downloaded().find((r) => r.familyId === familyId);
    if (record?.files.italic) return true;
    return !!browsed?.family(familyId)?.styles.some((s) => s.style === 'italic');
  }
  return false;
}

/** Sets the text spec's font; italic goes off when the new font has none. */
export function chooseFont(host: ToolHost, id: string): void {
  const spec = textSpecOf(host);
  const next = updateTextSpec(host, { alphabetId: id, ...(spec.italic && !fontHasItalic(host, id) ? { italic: false } : {}) });
  // Its face starts loading now, the panel saying so, rather than at the first click on the chart.
  outlineFace(host, id, next.italic);
}

export function noteFontUsed(host: ToolHost, id: string): void {
  letteringOf(host)?.prefs.used(id);
}

/** Opens or closes the font list; closing notes the current font as used and clears the filter. */
export function setFontListOpen(host: ToolHost, open: boolean): void {
  if (open) {
    editorFonts(host);
    void letteringOf(host)?.prefs.load();
    void letteringOf(host)?.systemFonts?.open().catch(() => undefined);
    void letteringOf(host)?.userFonts.library.list().catch(() => undefined);
    host.store.set({ fontPickerOpen: true });
    return;
  }
  if (!host.store.get().fontPickerOpen) return;
  noteFontUsed(host, textSpecOf(host).alphabetId);
  host.store.set({ fontPickerOpen: false, fontQuery: '' });
}
