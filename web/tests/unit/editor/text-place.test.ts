import { describe, expect, it } from 'vitest';
import { FONTS_KEY, layerStackOf } from '../../../src/core';
import { memoryLibraryStore, stitchFonts } from '../../../src/lettering';
import { ensureLibrary, putLibraryItem } from '../../../src/editor/library-ops';
import { currentDraft } from '../../../src/editor/drafts';
import { commitTextDraft, editTextLayer, removeTextLayer, startTextDraft, updateTextSpec } from '../../../src/editor/text-place';
import { chart, rig } from './harness';

const block = stitchFonts.list.find((f) => f.height === 7)!;
const textLayers = (r: ReturnType<typeof rig>) => (layerStackOf(r.doc.pattern)?.layers ?? []).filter((l) => l.kind === 'text');

async function wordsRig(fontId: string) {
  const r = rig({ pattern: chart({ craft: 'crossStitch', cols: 60, rows: 30 }), props: { library: memoryLibraryStore() } });
  await ensureLibrary(r.ctl);
  const now = new Date(0).toISOString();
  await putLibraryItem(r.ctl, {
    id: 'alphabet.mine', kind: 'alphabet', name: 'Mine', category: 'Fonts', tags: ['font', 'text'], createdAt: now, updatedAt: now, builtIn: false,
    alphabet: { ...structuredClone(block), id: 'font.mine', name: 'Mine' },
  } as never);
  const key = r.doc.pattern.palette[0]!.key;
  r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, alphabetId: fontId, text: 'HI', key, sizeRows: 7 } });
  startTextDraft(r.ctl, { col: 3, row: 4 });
  await new Promise((done) => setTimeout(done, 0));
  return r;
}

describe('placing words', () => {
  it('puts a user stitch font into the chart with the new text layer in one undo step, then resets the words', async () => {
    const r = await wordsRig('font.mine');
    expect(currentDraft(r.ctl)?.stamp.rows).toBeGreaterThan(0);
    expect(commitTextDraft(r.ctl)).toBe(true);
    expect(r.labels().at(-1)).toBe('Added text');
    const [layer] = textLayers(r);
    expect(layer && layer.kind === 'text' && layer.text.font).toEqual({ source: 'yours', id: 'font.mine', family: 'Mine' });
    expect((r.doc.pattern.extensions[FONTS_KEY] as { fonts: { id: string }[] }).fonts.map((f) => f.id)).toEqual(['font.mine']);
    expect([r.ctl.store.get().textSpec.text, currentDraft(r.ctl)]).toEqual(['', null]);
    r.doc.undo();
    expect([textLayers(r).length, r.doc.pattern.extensions[FONTS_KEY]]).toEqual([0, undefined]);
  });

  it('a built-in font is named by its source and carries nothing; changing and removing are their own steps', async () => {
    const r = await wordsRig(block.id);
    commitTextDraft(r.ctl);
    const id = textLayers(r)[0]!.id;
    expect(r.doc.pattern.extensions[FONTS_KEY]).toBeUndefined();

    expect(editTextLayer(r.ctl, id)).toBe(true);
    expect([r.ctl.store.get().tool, r.ctl.store.get().textSpec.text, r.ctl.store.get().textSpec.layerId]).toEqual(['text', 'HI', id]);
    expect(currentDraft(r.ctl)?.anchor).toEqual({ col: 3, row: 4 });
    updateTextSpec(r.ctl, { text: 'HO' });
    await new Promise((done) => setTimeout(done, 0));
    expect(commitTextDraft(r.ctl)).toBe(true);
    expect(r.labels().slice(-2)).toEqual(['Added text', 'Changed text']);
    const changed = textLayers(r);
    expect([changed.length, changed[0]!.kind === 'text' && changed[0]!.text.settings.text]).toEqual([1, 'HO']);

    expect(removeTextLayer(r.ctl, id)).toBe(true);
    expect([r.labels().at(-1), textLayers(r).length]).toEqual(['Removed text', 0]);
  });
});

describe('changing the text spec', () => {
  it.each([
    { name: 'a 7-row font chosen at 10 snaps to 7', from: 10, patch: { alphabetId: 'BLOCK' }, want: 7 },
    { name: 'at 11 to 14', from: 11, patch: { alphabetId: 'BLOCK' }, want: 14 },
    { name: 'a scale of 2 without a size', from: 7, patch: { scale: 2 }, want: 14 },
  ])('$name', async ({ from, patch, want }) => {
    const r = await wordsRig('font.mine');
    r.ctl.store.set({ textSpec: { ...r.ctl.store.get().textSpec, alphabetId: 'font.mine', sizeRows: from } });
    const p = { ...patch, ...(patch.alphabetId ? { alphabetId: block.id } : {}) };
    expect(updateTextSpec(r.ctl, p).sizeRows).toBe(want);
  });

  it('keeps the first 400 units of 10,000 pasted characters, an emoji at the cut whole, and says so', async () => {
    const r = await wordsRig(block.id);
    const pasted = 'a'.repeat(399) + '😀' + 'b'.repeat(9_600);
    const spec = updateTextSpec(r.ctl, { text: pasted });
    expect([spec.text.length, spec.text.endsWith('a')]).toEqual([399, true]);
    expect(r.toasts.at(-1)!.message).toBe('Up to 400 letters at a time.');
  });
});

describe('the text tool', () => {
  it('Esc places words; leaving the tool places them too; blank words are cancelled', async () => {
    const { currentDraft: draftOf } = await import('../../../src/editor/drafts');
    const r = await wordsRig(block.id);
    r.ctl.setTool('text');
    r.ctl.escape();
    expect([r.labels().at(-1), draftOf(r.ctl)]).toEqual(['Added text', null]);

    startTextDraft(r.ctl, { col: 20, row: 4 });
    updateTextSpec(r.ctl, { text: 'HO' });
    await new Promise((done) => setTimeout(done, 0));
    r.ctl.setTool('draw');
    expect(r.labels().slice(-2)).toEqual(['Added text', 'Added text']);

    r.ctl.setTool('text');
    startTextDraft(r.ctl, { col: 30, row: 4 });
    updateTextSpec(r.ctl, { text: '   ' });
    r.ctl.escape();
    expect([r.labels().length, draftOf(r.ctl)]).toEqual([2, null]);
  });

  it('words of a cancelled draft come back when the text tool is chosen again', async () => {
    const { cancelTextDraft } = await import('../../../src/editor/tools/text');
    const r = await wordsRig(block.id);
    r.ctl.setTool('text');
    cancelTextDraft(r.ctl);
    expect(r.ctl.store.get().textSpec.text).toBe('');
    r.ctl.setTool('draw');
    r.ctl.setTool('text');
    expect(r.ctl.store.get().textSpec.text).toBe('HI');
  });
});

describe('text steps', () => {
  it('undo goes through the draft’s settings before the chart’s history, keeping the words; a new change empties redo', async () => {
    const { stepText, textStepCounts } = await import('../../../src/editor/text-place');
    const r = await wordsRig(block.id);
    r.ctl.setTool('text');
    const historyBefore = r.labels().length;
    updateTextSpec(r.ctl, { sizeRows: 14 });
    updateTextSpec(r.ctl, { text: 'HEY' });
    updateTextSpec(r.ctl, { letterSpacing: 2 });
    expect(textStepCounts(r.ctl)).toEqual({ undo: 2, redo: 0 });
    r.ctl.undo();
    expect([r.ctl.store.get().textSpec.letterSpacing, r.ctl.store.get().textSpec.text]).toEqual([0, 'HEY']);
    r.ctl.undo();
    expect(r.ctl.store.get().textSpec.sizeRows).toBe(7);
    expect(r.labels().length).toBe(historyBefore);
    expect(stepText(r.ctl, 'redo')).toBe(true);
    expect(r.ctl.store.get().textSpec.sizeRows).toBe(14);
    updateTextSpec(r.ctl, { bold: true });
    expect(textStepCounts(r.ctl)).toEqual({ undo: 2, redo: 0 });
  });

  it('keeps at most 500 steps', async () => {
    const { textStepCounts } = await import('../../../src/editor/text-place');
    const r = await wordsRig(block.id);
    for (let i = 0; i < 520; i++) updateTextSpec(r.ctl, { letterSpacing: i % 2 });
    expect(textStepCounts(r.ctl).undo).toBe(500);
  });
});

describe('deleting words being changed', () => {
  it('asks with the words; No keeps them, Yes removes the layer as "Removed text"', async () => {
    const { deleteChangingText } = await import('../../../src/editor/text-place');
    const r = await wordsRig(block.id);
    commitTextDraft(r.ctl);
    const id = textLayers(r)[0]!.id;
    const asked: string[] = [];
    let answer = false;
    (r.ctl.props as { ask?: unknown }).ask = async (q: { title: string; detail: string }) => (asked.push(`${q.title} ${q.detail}`), answer);
    editTextLayer(r.ctl, id);
    expect(await deleteChangingText(r.ctl)).toBe(false);
    expect([asked, textLayers(r).length]).toEqual([['Delete this text? “HI”'], 1]);
    answer = true;
    expect(await deleteChangingText(r.ctl)).toBe(true);
    expect([r.labels().at(-1), textLayers(r).length, currentDraft(r.ctl)]).toEqual(['Removed text', 0, null]);
  });
});
