import { describe, expect, it } from 'vitest';
import { memoryLibraryStore, type LibraryStore } from '../../../src/lettering';
import {
  beginStroke, closeFontLab, currentGlyph, editFont, endStroke, fontLabOf, moveCursor, newFont, paintCell, redoFontLab, saveFont, toggleAtCursor,
  undoFontLab, updateFontLab, availableFonts, changeFont,
} from '../../../src/editor/font-lab';
import { libraryList } from '../../../src/editor/library-ops';
import { renameFont } from '../../../src/lettering';
import { chart, rig } from './harness';

function labRig(store: LibraryStore = memoryLibraryStore()) {
  return rig({ pattern: chart({ craft: 'crossStitch' }), props: { library: store } });
}
const row0 = (r: ReturnType<typeof labRig>) => currentGlyph(fontLabOf(r.ctl)!).rows[0];

describe('the font maker', () => {
  it('starts a 7-row font named "My font", counted as saved, and closes without asking', async () => {
    const r = labRig();
    await newFont(r.ctl);
    const lab = fontLabOf(r.ctl)!;
    expect([lab.font.name, lab.font.height, lab.char, lab.pen, lab.saved === lab.font]).toEqual(['My font', 7, 'A', 'main', true]);
    expect(currentGlyph(lab).width).toBe(5);
    closeFontLab(r.ctl);
    expect(fontLabOf(r.ctl)).toBeNull();
  });

  it('makes one undo step per stroke; a stroke starting on a main cell erases what it passes', async () => {
    const r = labRig();
    await newFont(r.ctl);
    beginStroke(r.ctl, 0, 0);
    paintCell(r.ctl, 1, 0, 1);
    paintCell(r.ctl, 2, 0, 1);
    endStroke(r.ctl);
    expect(row0(r)).toBe('###..');
    expect(fontLabOf(r.ctl)!.past).toHaveLength(1);
    const value = beginStroke(r.ctl, 1, 0);
    expect(value).toBe(0);
    paintCell(r.ctl, 2, 0, value);
    endStroke(r.ctl);
    expect(row0(r)).toBe('#....');
    undoFontLab(r.ctl);
    expect(row0(r)).toBe('###..');
    undoFontLab(r.ctl);
    expect(Object.keys(fontLabOf(r.ctl)!.font.glyphs)).toEqual([]);
    redoFontLab(r.ctl);
    expect(row0(r)).toBe('###..');
  });

  it('answers the keys: arrows move the cursor inside the glyph, Space toggles with the pen', async () => {
    const r = labRig();
    await newFont(r.ctl);
    moveCursor(r.ctl, 10, -3);
    expect(fontLabOf(r.ctl)!.cursor).toEqual({ col: 4, row: 0 });
    updateFontLab(r.ctl, { pen: 'accent' });
    toggleAtCursor(r.ctl);
    expect(row0(r)).toBe('....o');
    toggleAtCursor(r.ctl);
    expect(row0(r)).toBe('.....');
  });

  it('refuses to save without a name, then saves an alphabet item and makes it the text font', async () => {
    const r = labRig();
    await newFont(r.ctl);
    paintCell(r.ctl, 0, 0, 1);
    changeFont(r.ctl, (f) => renameFont(f, '  '));
    expect(await saveFont(r.ctl)).toBe(false);
    expect(r.toasts.at(-1)!.message).toBe('Give this font a name first.');
    changeFont(r.ctl, (f) => renameFont(f, 'Blocky'));
    expect(await saveFont(r.ctl)).toBe(true);
    expect(r.toasts.at(-1)!.message).toBe('Saved “Blocky” for this session only.');
    const lab = fontLabOf(r.ctl)!;
    const item = libraryList(r.ctl).find((i) => i.id === lab.itemId)!;
    expect([item.kind, item.category, item.tags]).toEqual(['alphabet', 'Fonts', ['font', 'text']]);
    expect(r.ctl.store.get().textSpec.alphabetId).toBe(lab.font.id);
    expect(availableFonts(r.ctl)[0]!.id).toBe(lab.font.id);
  });

  it('asks before closing unsaved changes, and a built-in font opens as a named copy', async () => {
    const r = labRig();
    await editFont(r.ctl, 'ql.tiny-sans');
    const lab = fontLabOf(r.ctl)!;
    expect([lab.font.name, lab.font.id === 'ql.tiny-sans', lab.saved]).toEqual(['Tiny Sans copy', false, null]);
    closeFontLab(r.ctl);
    expect(fontLabOf(r.ctl)!.closing).toBe(true);
    closeFontLab(r.ctl, true);
    expect(fontLabOf(r.ctl)).toBeNull();
  });
});

describe('opening a shared font', () => {
  it('keeps both fonts when the shared one has an id already in the library', async () => {
    const { writeFontFile } = await import('../../../src/lettering');
    const { importFont } = await import('../../../src/editor/font-lab');
    const r = rig({ pattern: chart({ craft: 'crossStitch' }), props: { library: memoryLibraryStore() } });
    await newFont(r.ctl);
    paintCell(r.ctl, 0, 0, 1);
    await saveFont(r.ctl);
    const mine = fontLabOf(r.ctl)!.font;
    const text = writeFontFile(mine, new Date(0));
    const r2 = r;
    (r2.ctl.props as { fonts?: unknown }).fonts = { write: async () => true, read: async () => text };
    await importFont(r2.ctl);
    const fonts = libraryList(r.ctl).filter((i) => i.kind === 'alphabet' && !i.builtIn).map((i) => (i as unknown as { alphabet: { id: string; name: string } }).alphabet);
    expect(fonts).toHaveLength(2);
    expect(new Set(fonts.map((f) => f.id)).size).toBe(2);
    expect(fonts.map((f) => f.name).sort()).toEqual(['My font', 'My font 2']);
    expect(r.toasts.at(-1)!.message).toBe('Added “My font 2” to your fonts.');
  });

  it.each([
    { text: 'nope', message: 'That is not a Quillora font file.' },
    { text: '{"format":"quillora-font","version":2}', message: 'That font was made in a newer Quillora. Update, then open it again.' },
    { text: '{"format":"quillora-font","version":1,"font":{}}', message: 'That font file is damaged, so nothing was added.' },
  ])('says what is wrong with $text', async ({ text, message }) => {
    const { importFont } = await import('../../../src/editor/font-lab');
    const r = rig({ pattern: chart({ craft: 'crossStitch' }), props: { library: memoryLibraryStore(), fonts: { write: async () => true, read: async () => text } } });
    await importFont(r.ctl);
    expect(r.toasts.at(-1)!.message).toBe(message);
  });
});

describe('fonts carried by the chart', () => {
  it('offers a carried font the library lacks and keeps it under a unique name once', async () => {
    const { chartOnlyFonts, keepChartFont } = await import('../../../src/editor/font-lab');
    const { carryFont } = await import('../../../src/core');
    const { stitchFonts: fonts } = await import('../../../src/lettering');
    const r = labRig();
    const carried = { ...structuredClone(fonts.list[1]!), id: 'font.carried', name: 'My font', glyphs: { ...fonts.list[1]!.glyphs } };
    r.doc.execute(carryFont(carried as never));
    await newFont(r.ctl);
    paintCell(r.ctl, 0, 0, 1);
    await saveFont(r.ctl);
    expect(chartOnlyFonts(r.ctl).map((f) => f.id)).toEqual(['font.carried']);
    expect(await keepChartFont(r.ctl, 'font.carried')).toBe(true);
    expect(r.toasts.at(-1)!.message).toBe('Added “My font 2” to your fonts.');
    expect(chartOnlyFonts(r.ctl)).toEqual([]);
    expect(await keepChartFont(r.ctl, 'font.carried')).toBe(false);
  });
});

describe('sharing a font through the files service', () => {
  async function shareRig() {
    const { createFakeServices } = await import('../../../src/services/fake/fakeServices');
    const { fontShareFor } = await import('../../../src/lettering');
    const services = createFakeServices();
    const r = rig({ pattern: chart({ craft: 'crossStitch' }), props: { library: memoryLibraryStore() } });
    (r.ctl.props as { fonts?: unknown }).fonts = fontShareFor(services.files, (key, vars) => r.ctl.t(key, vars));
    return { r, control: services.control };
  }

  it('saves the font maker’s font under the picked name and opens it back as a second font', async () => {
    const { exportFont, importFont } = await import('../../../src/editor/font-lab');
    const { r, control } = await shareRig();
    await newFont(r.ctl);
    paintCell(r.ctl, 0, 0, 1);
    await saveFont(r.ctl);
    control.dialogAnswers.push('/shared/My font.quillora-font');
    await exportFont(r.ctl);
    expect(r.toasts.at(-1)!.message).toBe('Saved “My font”. Send that file to anyone with Quillora.');
    const written = new TextDecoder().decode(control.disk.get('/shared/My font.quillora-font')!.bytes);
    expect(JSON.parse(written)).toMatchObject({ format: 'quillora-font', version: 1, font: { name: 'My font' } });

    control.dialogAnswers.push('/shared/My font.quillora-font');
    await importFont(r.ctl);
    expect(r.toasts.at(-1)!.message).toBe('Added “My font 2” to your fonts.');
  });

  it('calls a file over 4 MiB damaged and adds nothing', async () => {
    const { importFont } = await import('../../../src/editor/font-lab');
    const { r, control } = await shareRig();
    control.disk.set('/shared/huge.quillora-font', { bytes: new Uint8Array(4 * 1024 * 1024 + 1), mtime: 0 });
    control.dialogAnswers.push('/shared/huge.quillora-font');
    await importFont(r.ctl);
    expect(r.toasts.at(-1)!.message).toBe('That font file is damaged, so nothing was added.');
    expect(libraryList(r.ctl).filter((i) => i.kind === 'alphabet' && !i.builtIn)).toEqual([]);
  });
});

describe('the font maker’s start panel', () => {
  it('offers a start; a built-in font starts a copy that asks before closing; closing returns to the text tool it came from', async () => {
    const { showFontStart, closeFontStart } = await import('../../../src/editor/font-lab');
    const { stitchFonts } = await import('../../../src/lettering');
    const r = labRig();
    r.ctl.setTool('text');
    showFontStart(r.ctl);
    expect([r.ctl.store.get().fontStartOpen, fontLabOf(r.ctl)]).toEqual([true, null]);
    const built = stitchFonts.list[0]!;
    await newFont(r.ctl, built.id);
    const lab = fontLabOf(r.ctl)!;
    expect([r.ctl.store.get().fontStartOpen, lab.font.height, lab.saved, lab.font.id === built.id]).toEqual([false, built.height, null, false]);
    expect(Object.keys(lab.font.glyphs).sort()).toEqual(Object.keys(built.glyphs).sort());
    closeFontLab(r.ctl, true);
    expect(r.ctl.store.get().tool).toBe('text');

    showFontStart(r.ctl);
    closeFontStart(r.ctl);
    expect([r.ctl.store.get().fontStartOpen, r.ctl.store.get().tool]).toEqual([false, 'text']);
    r.ctl.setTool('draw');
    showFontStart(r.ctl);
    closeFontStart(r.ctl);
    expect(r.ctl.store.get().tool).toBe('draw');
  });

  it('opens a shared font in place once it is in the library', async () => {
    const { showFontStart, startFromSharedFont } = await import('../../../src/editor/font-lab');
    const { stitchFonts, writeFontFile } = await import('../../../src/lettering');
    const text = writeFontFile({ ...stitchFonts.list[0]!, id: 'font.shared', name: 'Gift' }, new Date(0));
    const r = rig({ pattern: chart({ craft: 'crossStitch' }), props: { library: memoryLibraryStore(), fonts: { write: async () => true, read: async () => text } } });
    showFontStart(r.ctl);
    await startFromSharedFont(r.ctl);
    const lab = fontLabOf(r.ctl)!;
    expect([lab.font.id, lab.font.name, lab.itemId !== null, lab.saved === lab.font]).toEqual(['font.shared', 'Gift', true, true]);
  });
});
