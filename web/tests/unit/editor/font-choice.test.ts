import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { FONT_FILES_KEY, layerStackOf } from '../../../src/core';
import {
  buildShippedFonts, createFontPrefs, SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION, userFontId,
  type DownloadRecord, type FamilyRecord, type LetteringServices,
} from '../../../src/fonts';
import { loadBrotliDecode } from '../../../src/fonts/brotli';
import { createUserFontLibrary } from '../../../src/fonts/userFontLibrary';
import { browserFilter, coverage, FONTS_KEY, newStitchFont, setGlyph, stitchFonts } from '../../../src/lettering';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';
import { currentDraft } from '../../../src/editor/drafts';
import { chooseFont, editorFonts, fontListOf, setFontListOpen } from '../../../src/editor/font-choice';
import { fontNotes, gridSizes, setItalic, sizeAdvice } from '../../../src/editor/text-advice';
import { browserFamilies, getGoogleFont, MAX_PREVIEW_FACES, measureCards, previewFace, undoGetGoogleFont } from '../../../src/editor/font-get';
import { commitTextDraft, startTextDraft, textSpecOf } from '../../../src/editor/text-place';
import { chart, rig } from './harness';

const block = stitchFonts.list.find((f) => f.height === 7)!;
const editable = new Uint8Array(readFileSync(new URL('../../fixtures/fonts/ofl-editable.ttf', import.meta.url)));

const family = (id: string, name: string, italic = false): FamilyRecord => ({
  id, name, designer: '', license: 'OFL-1.1', categories: ['DISPLAY'], subsets: ['latin'], axes: [], licenseFile: 'OFL.txt', files: [],
  styles: [{ style: 'normal', weight: 400, file: 'r.ttf' }, ...(italic ? [{ style: 'italic' as const, weight: 400, file: 'i.ttf' }] : [])],
});
const record = (familyId: string, name: string): DownloadRecord => ({
  familyId, name, license: 'OFL-1.1', designer: '', categories: ['DISPLAY'], files: { regular: 'r.ttf', licence: 'OFL.txt' }, bytes: 10, downloadedAt: '',
});

/** Lettering services over memory: the shipped fonts, a catalogue of three families (one already downloaded), a user font library. */
function lettering(options: { embedMax?: number; downloadFails?: boolean; removeFails?: boolean } = {}) {
  let records = [record('jersey10', 'Jersey 10'), record('caveat', 'Caveat')];
  const families = [family('caveat', 'Caveat'), family('merriweather', 'Merriweather', true), family('jersey10', 'Jersey 10')];
  const catalogue = {
    open: async () => {}, refresh: async () => {}, subscribe: () => () => {},
    getState: () => ({ status: 'ready' as const, families, blocked: new Set<string>(), issuedAt: null }),
    family: (id: string) => families.find((f) => f.id === id),
    downloaded: () => records,
    download: vi.fn(async (id: string, how?: { italic?: boolean }) => {
      if (options.downloadFails) throw new Error('offline');
      const made = record(id, families.find((f) => f.id === id)!.name);
      if (how?.italic) made.files.italic = 'i.ttf';
      records = [...records.filter((r) => r.familyId !== id), made];
      return made;
    }),
    preview: vi.fn(async () => ({ regular: editable, size: 0 })),
    sizeOf: () => 1_572_864,
    remove: vi.fn(async (id: string) => {
      if (options.removeFails) throw new Error('busy');
      records = records.filter((r) => r.familyId !== id);
    }),
  };
  const library = createUserFontLibrary({ storage: createMemoryStorage(), maxBytes: () => 20_971_520, brotli: loadBrotliDecode });
  const services = {
    config: () => ({ userFontEmbedMaxBytes: options.embedMax ?? 2_097_152, recentFonts: 5 }),
    shipped: buildShippedFonts(SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION),
    userFonts: { library, pick: null },
    measures: { get: () => undefined, unreadable: () => false, request: vi.fn(), subscribe: () => () => {}, load: async () => {}, getRevision: () => 0 },
    prefs: createFontPrefs({ storage: createMemoryStorage(), log: { warn: () => {} } }),
    systemFonts: null,
    downloads: { browsed: () => catalogue, read: async () => null, faces: async () => null },
    sources: { bundled: async () => null, downloaded: async () => null, system: async () => null, user: async () => null },
    openLicences: async () => 'licence',
  };
  return { services: services as unknown as LetteringServices, catalogue, library, prefs: services.prefs };
}

function textRig(l: ReturnType<typeof lettering>) {
  const r = rig({ pattern: chart({ craft: 'crossStitch', cols: 80, rows: 40 }), props: { lettering: l.services } });
  r.ctl.store.set({ tool: 'text', textSpec: { ...r.ctl.store.get().textSpec, alphabetId: block.id, text: 'HI', key: r.doc.pattern.palette[0]!.key, sizeRows: 7 } });
  return r;
}

describe('the font list in the editor', () => {
  it('lists a shipped font that was also downloaded once, under the stitching fonts; a new download under Downloaded', () => {
    const r = textRig(lettering());
    const entries = fontListOf(r.ctl);
    const jersey = entries.filter((e) => e.id === 'google:jersey10');
    expect(jersey.map((e) => e.home)).toEqual(['stitching']);
    expect(entries.find((e) => e.id === 'google:caveat')?.home).toBe('downloaded');
    expect(entries.find((e) => e.id === block.id)?.home).toBe('stitching');
  });

  it('choosing a font keeps italic only where the font has one; closing the list notes the font as used', () => {
    const l = lettering();
    const r = textRig(l);
    r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, italic: true } });
    setFontListOpen(r.ctl, true);
    chooseFont(r.ctl, 'google:merriweather');
    expect(textSpecOf(r.ctl).italic).toBe(true);
    chooseFont(r.ctl, 'google:jersey10');
    expect(textSpecOf(r.ctl).italic).toBe(false);
    r.ctl.store.set({ fontQuery: 'jer' });
    setFontListOpen(r.ctl, false);
    expect([l.prefs.getState().recents[0], r.ctl.store.get().fontQuery, r.ctl.store.get().fontPickerOpen]).toEqual(['google:jersey10', '', false]);
  });
});

describe('getting a web font', () => {
  it('Get then Undo removes a new download and brings back the font and its italic setting', async () => {
    const l = lettering();
    const r = textRig(l);
    r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, italic: true, alphabetId: 'google:merriweather' } });
    const got = await getGoogleFont(r.ctl, 'caveat');
    expect(got).toEqual({ familyId: 'caveat', previous: 'google:merriweather', previousItalic: true, wasNew: false });
    const fresh = await getGoogleFont(r.ctl, 'merriweather');
    expect(l.catalogue.download).toHaveBeenLastCalledWith('merriweather', { bold: false, italic: false });
    expect([textSpecOf(r.ctl).alphabetId, l.prefs.getState().recents[0]]).toEqual(['google:merriweather', 'google:merriweather']);

    await undoGetGoogleFont(r.ctl, got);
    expect(l.catalogue.remove).not.toHaveBeenCalled();
    expect([textSpecOf(r.ctl).alphabetId, textSpecOf(r.ctl).italic]).toEqual(['google:merriweather', true]);
    // The family this Get brought in goes again; the one that was there stays.
    await undoGetGoogleFont(r.ctl, { ...fresh, wasNew: true });
    expect(l.catalogue.remove).toHaveBeenCalledWith('merriweather');
    expect(l.catalogue.downloaded().map((d) => d.familyId)).toEqual(['jersey10', 'caveat']);
  });

  it('a failed Get leaves the text spec as it was; an Undo whose removal fails still restores the font', async () => {
    const failing = lettering({ downloadFails: true });
    const r = textRig(failing);
    await expect(getGoogleFont(r.ctl, 'merriweather')).rejects.toThrow();
    expect(textSpecOf(r.ctl).alphabetId).toBe(block.id);

    const stuck = lettering({ removeFails: true });
    const s = textRig(stuck);
    const got = await getGoogleFont(s.ctl, 'merriweather');
    expect(got.wasNew).toBe(true);
    await undoGetGoogleFont(s.ctl, got);
    expect(textSpecOf(s.ctl).alphabetId).toBe(block.id);
  });
});

describe('the browser\'s cards', () => {
  it('are measured under "gf:" with their preview bytes, and keep at most 240 preview faces, the oldest dropped', async () => {
    const l = lettering();
    const r = textRig(l);
    measureCards(r.ctl, ['caveat']);
    const request = (l.services.measures.request as ReturnType<typeof vi.fn>).mock.calls[0]!;
    expect(request[0]).toBe('gf:caveat');
    expect(await request[1]()).toBe(editable);

    const ready = vi.fn();
    expect(previewFace(r.ctl, 'caveat', 'Emma', ready)).toBeUndefined();
    await vi.waitFor(() => expect(ready).toHaveBeenCalled(), { timeout: 10_000 });
    expect(previewFace(r.ctl, 'caveat', 'Emma', ready)?.family).toBeTruthy();
    const asked = l.catalogue.preview.mock.calls.length;
    for (let i = 0; i < MAX_PREVIEW_FACES; i++) previewFace(r.ctl, 'caveat', `words ${i}`, () => {});
    expect(l.catalogue.preview.mock.calls.length).toBe(asked);
    await vi.waitFor(() => expect(l.catalogue.preview.mock.calls.length).toBe(asked + MAX_PREVIEW_FACES), { timeout: 10_000 });
    // The first face made room for the newest: asking for it again fetches it again.
    expect(previewFace(r.ctl, 'caveat', 'Emma', () => {})).toBeUndefined();
  });
});

describe('words in a user font file', () => {
  it.each([
    ['within the limit, the file travels with the chart in the same step', 2_097_152, true],
    ['over the limit, the words are placed and nothing is carried', 1_000, false],
  ])('%s', async (_what, embedMax, carried) => {
    const l = lettering({ embedMax });
    const added = await l.library.add('editable.ttf', editable);
    expect(added.ok).toBe(true);
    const id = userFontId(editable);
    const r = textRig(l);
    editorFonts(r.ctl);
    r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, alphabetId: id, text: 'Hi', sizeRows: 12 } });
    startTextDraft(r.ctl, { col: 2, row: 2 });
    // The draft waits for the face, with the font named as loading.
    expect([currentDraft(r.ctl), r.ctl.store.get().fontLoading]).toEqual([null, id]);
    await editorFonts(r.ctl).loader!.load(id);
    await vi.waitFor(() => expect(currentDraft(r.ctl)?.stamp.rows).toBeGreaterThan(0), { timeout: 10_000 });
    expect(currentDraft(r.ctl)?.anchor).toEqual({ col: 2, row: 2 });
    expect(r.ctl.store.get().fontLoading).toBeNull();

    expect(commitTextDraft(r.ctl)).toBe(true);
    expect([r.labels().at(-1), l.prefs.getState().recents[0]]).toEqual(['Added text', id]);
    const fonts = r.doc.pattern.extensions[FONT_FILES_KEY] as { fonts: { id: string }[] } | undefined;
    expect(fonts?.fonts.map((f) => f.id) ?? []).toEqual(carried ? [id] : []);
    r.doc.undo();
    expect([(layerStackOf(r.doc.pattern)?.layers ?? []).filter((x) => x.kind === 'text').length, r.doc.pattern.extensions[FONT_FILES_KEY]]).toEqual([0, undefined]);
  });
});

describe('the text panel\'s advice', () => {
  it.each([
    [14, 10, [10, 20, 30]],
    [7, 10, [10, 20, 30]],
    [25, 10, [20, 30, 40]],
  ])('a grid font of %i rows asked at %i offers exact sizes %j', (size, grid, want) => {
    expect(gridSizes(size, grid)).toEqual(want);
  });

  it('says the stitch font\'s sizes, a shipped font\'s readable size, and offers a small stitch font under it', () => {
    const r = textRig(lettering());
    const keys = () => sizeAdvice(r.ctl).map((n) => [n.key, n.vars?.suggestion ?? n.vars?.a ?? n.vars?.min]);
    expect(keys()).toEqual([['text.advice.stitchSizes', 7]]);
    r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, alphabetId: 'google:jersey15', sizeRows: 6 } });
    const small = stitchFonts.list.find((f) => f.height === 5)!;
    expect(keys()).toEqual([['text.advice.clearFrom', 15], ['text.advice.hardToRead', small.name], ['text.advice.pixelGrid', 15]]);
    const useSmall = sizeAdvice(r.ctl)[1]!.actions![0]!;
    expect(useSmall.label).toBe(`Use ${small.name}`);
    void useSmall.run();
    expect(textSpecOf(r.ctl).alphabetId).toBe(small.id);
    r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, quarterTurns: 1 } });
    expect(sizeAdvice(r.ctl)[0]!.key).toBe('text.advice.turned');
  });

  it('a stitch font the user is still drawing says how many characters are drawn; a built-in one and a finished one say nothing of it', () => {
    const r = textRig(lettering());
    const coverageNote = () => fontNotes(r.ctl, () => {}).filter((n) => n.key === 'text.note.coverage').map((n) => n.vars);
    expect(coverageNote()).toEqual([]);
    let mine = newStitchFont('user-font:mine', 'Mine', 5);
    for (const ch of 'HI') mine = setGlyph(mine, ch, { width: 1, rows: ['#', '#', '#', '#', '#'] });
    let done = newStitchFont('user-font:done', 'Done', 5);
    for (const ch of coverage(done).notDrawn) done = setGlyph(done, ch, { width: 1, rows: ['#', '#', '#', '#', '#'] });
    r.doc.pattern.extensions[FONTS_KEY] = { version: 1, fonts: [mine, done] };
    r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, alphabetId: mine.id } });
    expect(coverageNote()).toEqual([{ rows: 5, drawn: 2, total: coverage(mine).size }]);
    expect(r.ctl.t('text.note.coverage', coverageNote()[0])).toBe(`5 rows tall · 2 of ${coverage(mine).size} characters drawn`);
    r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, alphabetId: done.id } });
    expect(coverageNote()).toEqual([]);
  });

  it('gives browser families the feels of their catalogue tags, so a feel filter finds them', () => {
    const l = lettering();
    Object.assign(l.catalogue, { entry: (id: string) => (id === 'caveat' ? { feel: ['Fancy', 'Loud'] } : id === 'jersey10' ? { feel: ['Cute'] } : undefined) });
    const r = textRig(l);
    const families = browserFamilies(r.ctl);
    expect(families.find((f) => f.id === 'caveat')?.feels).toEqual(['elegant', 'bold']);
    const filters = {
      search: '', size: 8, clearAt: false, kinds: [], feels: ['elegant'], weight: [100, 900] as const, width: null, minStyles: 0 as const,
      lowercase: false, italic: false, variable: false, feelWords: true,
    };
    expect(browserFilter(families, filters).map((f) => f.id)).toEqual(['caveat']);
    expect(browserFilter(families, { ...filters, feels: [], search: 'elegant' }).map((f) => f.id)).toEqual(['caveat']);
  });

  it('a web font not on this computer offers Get with its download size; a failed get says so', async () => {
    const l = lettering();
    const r = textRig(l);
    r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, alphabetId: 'google:caveat' } });
    await editorFonts(r.ctl).loader!.load('google:caveat');
    const failed = vi.fn();
    const notes = fontNotes(r.ctl, failed);
    expect(notes.map((n) => [n.key, n.actions?.map((a) => a.label)])).toEqual([['text.note.webMissing', ['Get Caveat · 1.5 MB']]]);
    l.catalogue.download.mockRejectedValueOnce(new Error('offline'));
    await notes[0]!.actions![0]!.run();
    expect(failed).toHaveBeenCalledWith('Caveat');
    await notes[0]!.actions![0]!.run();
    expect(l.catalogue.download).toHaveBeenLastCalledWith('caveat', { bold: false });
  });

  it('italic for a downloaded family without its italic file downloads it first; a failure leaves italic off', async () => {
    const l = lettering();
    const r = textRig(l);
    await getGoogleFont(r.ctl, 'merriweather');
    expect(await setItalic(r.ctl, true)).toBeNull();
    expect(l.catalogue.download).toHaveBeenLastCalledWith('merriweather', { bold: false, italic: true });
    expect(textSpecOf(r.ctl).italic).toBe(true);

    const failing = lettering();
    const f = textRig(failing);
    await getGoogleFont(f.ctl, 'merriweather');
    failing.catalogue.download.mockRejectedValueOnce(new Error('offline'));
    expect(await setItalic(f.ctl, true)).toBe('Couldn’t get the italic. Check your internet and try again.');
    expect([textSpecOf(f.ctl).italic, f.ctl.store.get().fontLoading]).toEqual([false, null]);
  });
});
