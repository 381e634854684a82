import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { carryFontFile, ChartDocument } from '../../../src/core';
import { smallChart } from '../core/helpers';
import { loadBrotliDecode } from '../../../src/fonts/brotli';
import { createUserFontFlows, type UserFontFlowDeps } from '../../../src/fonts/userFontFlows';
import { createUserFontLibrary, type UserFontLibrary } from '../../../src/fonts/userFontLibrary';
import { CARRIED_FONTS_EXTENSION, readCarriedFonts, USER_FONT_INDEX, userFontId } from '../../../src/fonts/userFontRecords';
import { encodeBase64Url } from '../../../src/remote-config/base64url';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';
import { createLookup, mergeTables, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../fixtures/fonts/${name}`, import.meta.url)));
const dejavu = fixture('dejavu-sans.ttf');
const editable = fixture('ofl-editable.ttf');
const restricted = fixture('ofl-restricted.ttf');
const t = createLookup(mergeTables(editorStrings, shellStrings));

interface Setup {
  library?: UserFontLibrary | null;
  pick?: UserFontFlowDeps['pick'];
  extensions?: Record<string, unknown>;
  embedMax?: number;
  toolFont?: string | null;
}

function setup(options: Setup = {}) {
  const library = options.library === undefined ? createUserFontLibrary({ storage: createMemoryStorage(), maxBytes: () => 20_971_520, brotli: loadBrotliDecode }) : options.library;
  const toasts: { message: string; kind: string }[] = [];
  let toolFont = options.toolFont ?? null;
  const chart = { extensions: options.extensions ?? {} };
  const textTool = {
    fontId: () => toolFont,
    useFont: vi.fn((id: string) => (toolFont = id)),
    useDefaultFont: vi.fn(() => (toolFont = 'stitch:default')),
    clearFontQuery: vi.fn(),
  };
  const forget = vi.fn();
  const licenceText = vi.fn(async (id: string) => `Full text of ${id}`);
  const flows = createUserFontFlows({
    library,
    pick: options.pick === undefined ? null : options.pick,
    t,
    toast: (message, kind) => toasts.push({ message, kind }),
    fonts: { forget },
    isShipped: (id) => id === 'google:Shipped',
    textTool,
    chartExtensions: () => chart.extensions,
    embedMaxBytes: () => options.embedMax ?? 2_097_152,
    licenceText,
  });
  return { flows, library: library!, toasts, textTool, forget, chart, licenceText, tool: () => toolFont };
}

const carriedRecord = (bytes: Uint8Array, extra: Record<string, unknown> = {}) => ({
  version: 1,
  fonts: [{ id: userFontId(bytes), family: 'Came With Chart', data: encodeBase64Url(bytes), ...extra }],
});

describe('adding a font file from the editor', () => {
  it.each([
    [editable, 'Added “DejaVu Sans” to your fonts. It’s a free, open-license font, so charts you share include it.'],
    [restricted, 'Added “DejaVu Sans” to your fonts. Its maker doesn’t allow it to be shared inside files, so charts you share carry its stitches but not the font.'],
    [dejavu, 'Added “DejaVu Sans” to your fonts.'],
  ])('switches the text tool to the new font and says how it travels (%#)', async (bytes, message) => {
    const { flows, toasts, textTool, forget } = setup();
    await flows.addFontFile('f.ttf', bytes);
    const id = userFontId(bytes);
    expect(forget).toHaveBeenCalledWith(id);
    expect(textTool.clearFontQuery).toHaveBeenCalled();
    expect(textTool.useFont).toHaveBeenCalledWith(id);
    expect(toasts).toEqual([{ message, kind: 'success' }]);
  });

  it('names a refused file in the toast, and says when a font is already there', async () => {
    const { flows, toasts, textTool } = setup();
    await flows.addFontFile('Symbols.ttf', fixture('empty-letters.ttf'));
    await flows.addFontFile('', new Uint8Array(3));
    await flows.addFontFile('a.ttf', dejavu);
    await flows.addFontFile('b.ttf', dejavu);
    expect(toasts.map((x) => x.message)).toEqual([
      '“Symbols.ttf” has no letters to stitch. It may be a symbol or emoji font.',
      '“Font file” isn’t a font Quillora can read. Choose a .ttf, .otf, .woff or .woff2 file.',
      'Added “DejaVu Sans” to your fonts.',
      '“DejaVu Sans” is already in your fonts.',
    ]);
    expect(textTool.useFont).toHaveBeenCalledTimes(2);
  });

  it('chooses through the picker: unavailable, failing, cancelled, chosen', async () => {
    const none = setup({ library: null, pick: async () => null });
    await none.flows.chooseFontFile();
    expect(none.toasts[0].message).toBe('Font files can’t be added here.');

    const failing = setup({ pick: () => Promise.reject(new Error('portal gone')) });
    await failing.flows.chooseFontFile();
    expect(failing.toasts[0].message).toBe('That file could not be read.');

    const cancelled = setup({ pick: async () => null });
    await cancelled.flows.chooseFontFile();
    expect(cancelled.toasts).toEqual([]);

    const pick = vi.fn(async () => ({ name: 'DejaVu.ttf', bytes: dejavu }));
    const chosen = setup({ pick });
    await chosen.flows.chooseFontFile();
    expect(pick).toHaveBeenCalledWith({ title: 'Choose a font file…', filterName: 'Font files', extensions: ['ttf', 'otf', 'woff', 'woff2'], allFilesName: 'All files' });
    expect(chosen.tool()).toBe(userFontId(dejavu));
  });

  it('takes the first dropped file, by its extension', async () => {
    const { flows, toasts, library } = setup();
    const file = (name: string, bytes: () => Promise<Uint8Array>) => ({ name, bytes });
    await flows.dropFontFiles([file('notes.TXT', async () => dejavu)]);
    await flows.dropFontFiles([file('a.TTF', () => Promise.reject(new Error('gone')))]);
    await flows.dropFontFiles([file('a.Woff2', async () => fixture('dejavu-sans.woff2')), file('b.ttf', async () => editable)]);
    expect(toasts.map((x) => x.message)).toEqual([
      '“notes.TXT” isn’t a font Quillora can read. Choose a .ttf, .otf, .woff or .woff2 file.',
      'That file could not be read.',
      'Added “DejaVu Sans” to your fonts.',
    ]);
    expect(await library.list()).toHaveLength(1);
    const noLibrary = setup({ library: null });
    await noLibrary.flows.dropFontFiles([file('a.ttf', async () => dejavu)]);
    expect(noLibrary.toasts).toEqual([]);
  });
});

describe('removing a font file', () => {
  it('falls back to the default alphabet unless the chart carries the font', async () => {
    const id = userFontId(dejavu);
    for (const [extensions, fallsBack] of [[{}, true], [{ [CARRIED_FONTS_EXTENSION]: carriedRecord(dejavu) }, false]] as const) {
      const { flows, toasts, forget, tool } = setup({ extensions });
      await flows.addFontFile('a.ttf', dejavu);
      await flows.userFontBytes(id);
      forget.mockClear();
      await flows.removeFontFile(id);
      expect(forget).toHaveBeenCalledWith(id);
      expect(tool()).toBe(fallsBack ? 'stitch:default' : id);
      expect(toasts.at(-1)!.message).toBe('Removed “DejaVu Sans” from your fonts.');
      // Its bytes are no longer kept, so it is not carried into charts.
      expect(flows.fontFileToCarry(id)).toBeNull();
    }
  });
});

describe('finding a font’s bytes', () => {
  it('prefers the library, then a chart copy whose bytes match its id, else missing', async () => {
    const good = { [CARRIED_FONTS_EXTENSION]: carriedRecord(editable) };
    const { flows } = setup({ extensions: good });
    await flows.addFontFile('a.ttf', dejavu);
    expect(await flows.userFontBytes(userFontId(dejavu))).toEqual({ bytes: dejavu, name: 'DejaVu Sans' });
    expect(await flows.userFontBytes(userFontId(editable))).toEqual({ bytes: editable, name: 'Came With Chart' });
    expect(flows.userFontName(userFontId(editable))).toBe('Came With Chart');
    expect(flows.chartFontFiles()).toEqual([{ id: userFontId(editable), family: 'Came With Chart', licence: {} }]);

    // A chart passing other bytes off under a known id gets nothing.
    const smuggled = { [CARRIED_FONTS_EXTENSION]: { version: 1, fonts: [{ id: userFontId(editable), family: 'X', data: encodeBase64Url(restricted) }] } };
    expect(await setup({ extensions: smuggled }).flows.userFontBytes(userFontId(editable))).toBeNull();
    expect(await setup().flows.userFontBytes(userFontId(restricted))).toBeNull();
  });

  it('reads the licence of a record that has none and keeps the shipped licence text', async () => {
    const storage = createMemoryStorage();
    const id = userFontId(editable);
    await storage.writeText('local', USER_FONT_INDEX, JSON.stringify([{ id, family: 'Old', embedding: 'editable', licence: {} }]));
    await storage.writeBytes('local', `fonts/user/${id.slice(5)}.font`, editable);
    const library = createUserFontLibrary({ storage, maxBytes: () => 20_971_520, brotli: loadBrotliDecode });
    const { flows, licenceText } = setup({ library });
    await library.list();
    await flows.userFontBytes(id);
    expect(library.cached()[0].licence.id).toBe('OFL-1.1');
    expect(flows.fontFileToCarry(id)?.licence).toMatchObject({ id: 'OFL-1.1', text: 'Full text of OFL-1.1' });
    await flows.userFontBytes(id);
    await flows.licenceTextOf({ id: 'OFL-1.1' });
    expect(licenceText).toHaveBeenCalledTimes(1);
  });
});

describe('what travels in a chart', () => {
  async function added(bytes: Uint8Array, options: Setup = {}, share?: boolean) {
    const s = setup(options);
    const answer = await s.flows.addFontFile('f.ttf', bytes);
    if (!answer?.ok) throw new Error('not added');
    if (share !== undefined) await s.flows.setFontFileSharing(answer.record.id, share);
    return { ...s, id: answer.record.id };
  }

  it('carries only fonts in memory, in the library, allowed to travel and small enough', async () => {
    const open = await added(editable);
    expect(open.flows.fontFileToCarry(open.id)).toBeNull(); // not used yet, so not in memory
    await open.flows.userFontBytes(open.id);
    expect(open.flows.fontFileToCarry(open.id)).toMatchObject({ id: open.id, family: 'DejaVu Sans', bytes: editable, licence: { id: 'OFL-1.1', text: 'Full text of OFL-1.1' } });

    const never = await added(restricted);
    await never.flows.userFontBytes(never.id);
    expect(never.flows.fontFileToCarry(never.id)).toBeNull();

    const optIn = await added(dejavu);
    await optIn.flows.userFontBytes(optIn.id);
    expect(optIn.flows.fontFileToCarry(optIn.id)).toBeNull();
    await optIn.flows.setFontFileSharing(optIn.id, true);
    expect(optIn.flows.fontFileToCarry(optIn.id)?.id).toBe(optIn.id);
  });

  it('does not carry a 3 MiB open font while the limit is 2 MiB', async () => {
    const big = new Uint8Array(3 * 1024 * 1024);
    const id = userFontId(big);
    const record = { id, family: 'Big', style: '', fileName: 'big.ttf', format: 'truetype', embedding: 'installable', bytes: big.length, addedAt: '', licence: { id: 'OFL-1.1' } } as const;
    // The library as the flows see it, holding one open-licence font of 3 MiB.
    const library = { cached: () => [record], read: async () => ({ record, bytes: big }), setLicenceIfMissing: async () => false } as unknown as UserFontLibrary;
    for (const [embedMax, carried] of [[2 * 1024 * 1024, false], [3 * 1024 * 1024, true]] as const) {
      const { flows } = setup({ library, embedMax });
      await flows.userFontBytes(id);
      expect(flows.fontFileToCarry(id) !== null).toBe(carried);
    }
  });

  it('carries the chosen font into the chart as one undoable change that reads back whole', async () => {
    const s = await added(editable);
    await s.flows.userFontBytes(s.id);
    const doc = new ChartDocument(smallChart());
    const file = s.flows.fontFileToCarry(s.id)!;
    doc.execute(carryFontFile(file));
    doc.execute(carryFontFile(file)); // already there: nothing
    const [font] = readCarriedFonts(doc.pattern.extensions[CARRIED_FONTS_EXTENSION]);
    expect(font).toMatchObject({ id: s.id, family: 'DejaVu Sans', licence: { id: 'OFL-1.1', text: 'Full text of OFL-1.1' } });
    expect(font.bytes).toEqual(editable);
    expect(doc.canUndo).toBe(true);
    doc.undo();
    expect(doc.pattern.extensions[CARRIED_FONTS_EXTENSION]).toBeUndefined();
  });
});

describe('saving letters as an alphabet', () => {
  it('follows the font’s kind and, for font files, its licence and permission', async () => {
    const installable = editable.slice();
    const s = setup({ extensions: { [CARRIED_FONTS_EXTENSION]: carriedRecord(dejavu, { licence: { id: 'OFL-1.1' } }) } });
    await s.flows.addFontFile('e.ttf', editable);
    expect(s.flows.alphabetAllowed('my-stitch-font')).toBe(true);
    expect(s.flows.alphabetAllowed('google:Shipped')).toBe(true);
    expect(s.flows.alphabetAllowed('google:Lobster')).toBe(true);
    expect(s.flows.alphabetAllowed('system:DejaVu Sans')).toBe(false);
    // Editable is not installable, even under an open licence.
    expect(s.flows.alphabetAllowed(userFontId(installable))).toBe(false);
    // A chart's copy of DejaVu (fsType 0, installable) with an open licence, once loaded.
    expect(s.flows.alphabetAllowed(userFontId(dejavu))).toBe(false);
    await s.flows.userFontBytes(userFontId(dejavu));
    expect(s.flows.alphabetAllowed(userFontId(dejavu))).toBe(true);
  });
});
