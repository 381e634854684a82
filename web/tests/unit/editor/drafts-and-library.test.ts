import { describe, expect, it } from 'vitest';
import { layerStackOf, selectRect } from '../../../src/core';
import { memoryLibraryStore, readLibrary, type LibraryEntry, type LibraryStore } from '../../../src/lettering';
import { currentDraft, moveDraft, commitDraft, centerDraft } from '../../../src/editor/drafts';
import { draftBarFacts } from '../../../src/editor/draft-bar';
import {
  addMissingMotifColors, deleteLibraryItem, ensureLibrary, libraryList, motifById, saveSelectionAsMotif, useLibraryItem,
} from '../../../src/editor/library-ops';
import { editorCommands } from '../../../src/editor/commands/editor-commands';
import { at, chart, cellsOf, rig } from './harness';

const run = (r: ReturnType<typeof rig>, id: string) => {
  const cmd = editorCommands(r.ctl, { isCanvasFocused: () => true } as never).find((c) => c.id === id)!;
  return { enabled: cmd.isEnabled?.() ?? true, run: () => cmd.run() };
};

function borderRig(cols = 20, rows = 20) {
  const r = rig({ pattern: chart({ cols, rows }) });
  r.ctl.store.set({ currentKey: 2 });
  r.ctl.setTool('border');
  return r;
}

describe('the border draft', () => {
  it('opens on choosing the tool, is placed as one step named "Added a border", and undo takes it back', () => {
    const r = borderRig();
    const before = cellsOf(r.doc);
    const draft = currentDraft(r.ctl)!;
    expect([draft.spec.kind, draft.col, draft.row, draft.stamp.cols]).toEqual(['border', 1, 1, 18]);
    expect(r.ctl.store.get().draftOpen).toBe(true);
    expect(run(r, 'objects.placeDraft').enabled).toBe(true);
    run(r, 'objects.placeDraft').run();
    expect(r.labels().at(-1)).toBe('Added a border');
    expect(currentDraft(r.ctl)).toBeNull();
    expect(r.ctl.store.get().draftOpen).toBe(false);
    expect(cellsOf(r.doc).filter((v, i) => v !== before[i]).every((v) => v === 2)).toBe(true);
    r.ctl.undo();
    expect(cellsOf(r.doc)).toEqual(before);
  });

  it('is dragged by a press inside its box and cannot leave the chart entirely', () => {
    const r = borderRig();
    r.stroke([at(1, 1), at(4, 3)]);
    expect([currentDraft(r.ctl)!.col, currentDraft(r.ctl)!.row]).toEqual([4, 3]);
    expect(r.ctl.store.get().draftPos).toBe('4,3');
    moveDraft(r.ctl, 500, -500);
    expect([currentDraft(r.ctl)!.col, currentDraft(r.ctl)!.row]).toEqual([19, 1 - 18]);
    centerDraft(r.ctl, true);
    expect([currentDraft(r.ctl)!.col, currentDraft(r.ctl)!.row]).toEqual([1, 1]);
  });

  it('answers arrows, Enter and Escape at the keyboard', () => {
    const r = borderRig();
    r.ctl.arrowKey(1, 0, false);
    r.ctl.arrowKey(0, 1, true);
    expect([currentDraft(r.ctl)!.col, currentDraft(r.ctl)!.row]).toEqual([2, 11]);
    r.ctl.escape();
    expect(currentDraft(r.ctl)).toBeNull();
    r.ctl.applyAtCursor();
    expect(currentDraft(r.ctl)).not.toBeNull();
    r.ctl.applyAtCursor();
    expect(r.labels().at(-1)).toBe('Added a border');
  });

  it('shows "Nothing to place here." and changes nothing when no stitch lands on the chart', async () => {
    const r = rig({ pattern: chart({ cols: 8, rows: 8 }) });
    await ensureLibrary(r.ctl);
    await useLibraryItem(r.ctl, 'ql.motif.heart');
    // Only the heart's empty top-left square stays over the chart's last square.
    moveDraft(r.ctl, 7, 7);
    expect([currentDraft(r.ctl)!.col, currentDraft(r.ctl)!.row]).toEqual([7, 7]);
    const before = r.labels().length;
    expect(commitDraft(r.ctl)).toBe(false);
    expect(r.toasts.at(-1)!.message).toBe('Nothing to place here.');
    expect(r.labels()).toHaveLength(before);
    expect(currentDraft(r.ctl)).not.toBeNull();
  });

  it('is cancelled on leaving the tool and refused on a read-only chart', () => {
    const r = borderRig();
    r.ctl.setTool('draw');
    expect(currentDraft(r.ctl)).toBeNull();
    const ro = rig({ pattern: chart(), props: { readOnly: true } });
    ro.ctl.setTool('border');
    expect(currentDraft(ro.ctl)).toBeNull();
  });

  it('borders the selection when asked, and warns when the chart is too small', () => {
    const r = borderRig();
    r.doc.setSelection(selectRect(5, 5, 8, 8, 20, 20));
    r.ctl.store.set({ borderSpec: { ...r.ctl.store.get().borderSpec, target: 'selection', margin: 0 } });
    r.ctl.setTool('draw');
    r.ctl.setTool('border');
    expect(currentDraft(r.ctl)).toMatchObject({ col: 3, row: 3 });
    const small = borderRig(5, 5);
    const facts = draftBarFacts(currentDraft(small.ctl)!, { cols: 5, rows: 5 });
    expect(facts).toMatchObject({ empty: true, warning: { key: 'objects.border.tooSmall', vars: { needed: 6 } } });
    expect(run(small, 'objects.placeDraft').enabled).toBe(false);
  });
});

describe('the objects library in the editor', () => {
  function libraryRig(store: LibraryStore = memoryLibraryStore()) {
    const r = rig({ pattern: chart({ cols: 6, rows: 6 }), props: { library: store } });
    return r;
  }

  it('saves the selection as a motif under unique names and stamps it back', async () => {
    const saved: LibraryEntry[][] = [];
    const base = memoryLibraryStore();
    const store: LibraryStore = { persistent: true, load: base.load, save: async (items) => (saved.push([...items]), base.save(items)) };
    const r = libraryRig(store);
    r.doc.execute((await import('../../../src/core')).setCells([0, 1, 7], 2));
    r.doc.setSelection(selectRect(0, 0, 1, 1, 6, 6));
    const first = await saveSelectionAsMotif(r.ctl, ' Leafy ');
    const second = await saveSelectionAsMotif(r.ctl, 'leafy');
    const names = [first, second].map((id) => motifById(r.ctl, id!)!.name);
    expect(names).toEqual(['Leafy', 'leafy 2']);
    expect(r.toasts.at(-1)!.message).toBe('Saved “leafy 2” to your library.');
    expect(saved.at(-1)!.map((i) => i.name)).toEqual(['leafy 2', 'Leafy']);
    const motif = motifById(r.ctl, first!)!;
    expect([motif.cols, motif.rows, motif.cells, motif.swatches.length]).toEqual([2, 2, [1, 1, 0, 1], 1]);
    r.doc.setSelection(null);
    r.ctl.lastTapped = { col: 3, row: 3 };
    await useLibraryItem(r.ctl, first!);
    expect(currentDraft(r.ctl)).toMatchObject({ col: 3, row: 3 });
    expect(commitDraft(r.ctl)).toBe(true);
    expect(r.labels().at(-1)).toBe('Added a motif');
  });

  it('says so when saving fails instead of claiming it saved', async () => {
    const r = libraryRig({ persistent: true, load: async () => [], save: async () => false });
    await saveSelectionAsMotif(r.ctl, 'Mine');
    expect(r.toasts.at(-1)!.message).toBe('“Mine” could not be saved to your library.');
  });

  it('adds the colours a motif lacks in one step with its toast', async () => {
    const r = libraryRig();
    await ensureLibrary(r.ctl);
    const before = r.doc.pattern.palette.length;
    expect(addMissingMotifColors(r.ctl, 'ql.motif.leaf')).toBe(2);
    expect(r.doc.pattern.palette.length).toBe(before + 2);
    expect(r.labels().at(-1)).toBe('Added the colors “Leaf” needs');
    expect(r.toasts.at(-1)!.message).toBe('Added 2 colors from “Leaf”.');
    expect(addMissingMotifColors(r.ctl, 'ql.motif.leaf')).toBe(0);
  });

  it('keeps built-ins and deletes a user item that replaced one', async () => {
    const store = memoryLibraryStore();
    const heart = readLibrary({ version: 1, items: [{ id: 'ql.motif.heart', kind: 'motif', name: 'Mine', cols: 1, rows: 1, cells: [1], swatches: [{ rgb: { r: 1, g: 2, b: 3 } }] }] }).items;
    await store.save(heart);
    const r = libraryRig(store);
    await ensureLibrary(r.ctl);
    expect(libraryList(r.ctl).find((i) => i.id === 'ql.motif.heart')!.name).toBe('Mine');
    expect(await deleteLibraryItem(r.ctl, 'ql.motif.heart')).toBe(true);
    expect(libraryList(r.ctl).find((i) => i.id === 'ql.motif.heart')!.name).toBe('Heart');
    expect(await deleteLibraryItem(r.ctl, 'ql.motif.heart')).toBe(false);
  });
});

describe('shapes with object effects', () => {
  it('draws an outlined, shadowed rectangle as one undo step', () => {
    const r = rig({ pattern: chart({ cols: 12, rows: 12 }), props: { objectEffectsEnabled: true } });
    r.ctl.setTool('shapes');
    r.ctl.store.set({
      currentKey: 1, shapeKind: 'rectangle', shapeFilled: true,
      shapeEffects: {
        outline: { enabled: true, key: 2, width: 1, position: 'outside', corners: 'square' },
        shadow: { enabled: true, key: 3, direction: 'se', distance: 1, soft: false, softKey: 0 },
      },
    });
    const before = cellsOf(r.doc);
    const stepsBefore = r.labels().length;
    r.stroke([at(3, 3), at(5, 5)]);
    expect(r.labels()).toHaveLength(stepsBefore + 1);
    const cells = cellsOf(r.doc);
    const row = (n: number) => cells.slice(n * 12, n * 12 + 12).join('');
    expect([row(2), row(3), row(6), row(7)]).toEqual(['002222200000', '002111230000', '002222230000', '000333330000']);
    r.ctl.undo();
    expect(cellsOf(r.doc)).toEqual(before);
    expect(layerStackOf(r.doc.pattern)?.layers.length ?? 1).toBeGreaterThanOrEqual(1);
  });

  it('draws the plain shape while the switch is off', () => {
    const r = rig({ pattern: chart({ cols: 8, rows: 8 }) });
    r.ctl.setTool('shapes');
    r.ctl.store.set({ currentKey: 1, shapeKind: 'rectangle', shapeFilled: true, shapeEffects: { outline: { enabled: true, key: 2, width: 1, position: 'outside', corners: 'square' } } });
    r.stroke([at(3, 3), at(4, 4)]);
    expect(cellsOf(r.doc).filter((v) => v === 2)).toHaveLength(0);
  });
});
