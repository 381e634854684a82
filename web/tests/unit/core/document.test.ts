import { describe, expect, it } from 'vitest';
import {
  addLayer,
  addPaletteEntry,
  ChartDocument,
  layerValues,
  removePaletteEntry,
  selectRect,
  setCells,
  setMeta,
  type ChangeNotice,
} from '../../../src/core';
import { coreErrorOf, smallChart } from './helpers';

const color = { name: 'n', abbrev: '', rgb: { r: 1, g: 2, b: 3 }, symbolId: '' };

function watched(doc: ChartDocument): ChangeNotice[][] {
  const seen: ChangeNotice[][] = [];
  doc.subscribe((notices) => seen.push(notices));
  return seen;
}

describe('chart document', () => {
  it('typing with one merge key makes one entry; saving in between starts a new one', () => {
    const doc = new ChartDocument(smallChart());
    for (const t of ['H', 'Hi', 'Hi!']) doc.execute(setMeta({ title: t }), { mergeKey: 'title' });
    expect(doc.history.entries).toHaveLength(1);
    doc.markSaved();
    expect(doc.dirty).toBe(false);
    doc.execute(setMeta({ title: 'Hi!!' }), { mergeKey: 'title' });
    expect(doc.history.entries).toHaveLength(2);
    doc.undo();
    expect([doc.pattern.meta.title, doc.dirty]).toEqual(['Hi!', false]);
    doc.undo();
    expect(doc.pattern.meta.title).toBe('');
  });

  it('does not merge over a redo list; the new edit drops it', () => {
    const doc = new ChartDocument(smallChart());
    doc.execute(setMeta({ title: 'a' }), { mergeKey: 'k' });
    doc.execute(setMeta({ notes: 'b' }));
    doc.undo();
    doc.execute(setMeta({ title: 'c' }), { mergeKey: 'k' });
    expect(doc.history.entries.map((e) => e.label)).toEqual(['Edit pattern info', 'Edit pattern info']);
    expect(doc.canRedo).toBe(false);
  });

  it('a transaction of three strokes is one entry with the retitled label; an empty one commits nothing', () => {
    const doc = new ChartDocument(smallChart());
    doc.beginTransaction('Draw');
    doc.execute(setCells([0], 3));
    doc.execute(setCells([1], 3));
    expect(doc.canUndo).toBe(false);
    doc.beginTransaction('inner');
    doc.execute(setCells([2], 3));
    expect(doc.commit()).toBe(true);
    doc.retitleTransaction('Brush', 'brush');
    expect(doc.commit()).toBe(true);
    expect(doc.history.entries.map((e) => [e.label, e.type])).toEqual([['Brush', 'brush']]);
    doc.beginTransaction('nothing');
    expect(doc.commit()).toBe(false);
    expect(doc.history.entries).toHaveLength(1);
    doc.undo();
    expect(Array.from(doc.pattern.cells.slice(0, 3))).toEqual([0, 0, 0]);
    expect(coreErrorOf(() => doc.commit()).message).toBe('commit() called with no open transaction.');
  });

  it('rollback and cancel revert what the open transaction recorded', () => {
    const doc = new ChartDocument(smallChart());
    doc.beginTransaction('Shape');
    doc.execute(setCells([0, 1], 3));
    doc.rollback();
    expect(doc.pattern.cells[0]).toBe(0);
    doc.execute(setCells([2], 3));
    doc.cancel();
    expect(doc.pattern.cells[2]).toBe(0);
    expect([doc.history.entries.length, doc.dirty]).toEqual([0, false]);
  });

  it('with maxHistory 2 the oldest entry drops off; undo stops after it and the chart is clean when it was saved', () => {
    const doc = new ChartDocument(smallChart(), { maxHistory: 2 });
    doc.execute(setCells([0], 3));
    doc.markSaved();
    doc.execute(setCells([1], 3));
    doc.execute(setCells([2], 3));
    expect(doc.history.entries).toHaveLength(2);
    expect(doc.undo() && doc.undo()).toBe(true);
    expect(doc.undo()).toBe(false);
    expect([doc.pattern.cells[0], doc.dirty]).toEqual([3, false]);
  });

  it('never hands a palette key out twice, even after its colour is gone', () => {
    const doc = new ChartDocument(smallChart({ keys: [1, 2] }));
    doc.execute(addPaletteEntry(color));
    expect(doc.pattern.palette.at(-1)!.key).toBe(3);
    doc.execute(removePaletteEntry(3));
    doc.execute(addPaletteEntry(color));
    expect(doc.pattern.palette.at(-1)!.key).toBe(4);
  });

  it('refuses changes when read-only or leaving, but still moves through history', () => {
    const doc = new ChartDocument(smallChart());
    doc.execute(setCells([0], 3));
    doc.setReadOnly(true);
    expect(coreErrorOf(() => doc.execute(setCells([1], 3))).message).toBe('This document is read-only.');
    expect(doc.undo()).toBe(true);
    doc.setReadOnly(false);
    const release = doc.freezeMutations();
    expect(coreErrorOf(() => doc.execute(setCells([1], 3))).message).toBe('This document is leaving.');
    expect(coreErrorOf(() => doc.undo()).code).toBe('READ_ONLY');
    release();
    release();
    expect(doc.redo()).toBe(true);
  });

  it('settling commits or cancels an open stroke', () => {
    for (const [mode, value] of [['commit', 3], ['cancel', 0]] as const) {
      const doc = new ChartDocument(smallChart());
      const calls: string[] = [];
      doc.beforeTransactionSettlement((m) => calls.push(m));
      doc.beginTransaction('Draw');
      doc.execute(setCells([0], 3));
      doc.settleTransactions(mode);
      expect([doc.pattern.cells[0], doc.inTransaction, calls]).toEqual([value, false, [mode]]);
    }
  });

  it('going back 40 steps reports one rectangle, 32 steps report 32; notices carry history and dirty', () => {
    const doc = new ChartDocument(smallChart({ cols: 50, rows: 2 }));
    for (let i = 0; i < 40; i++) doc.execute(setCells([i], 3));
    const seen = watched(doc);
    doc.goTo(0);
    expect(seen[0]!.filter((n) => n.kind === 'cells')).toEqual([{ kind: 'cells', dirty: { col: 0, row: 0, cols: 40, rows: 1 } }]);
    expect(seen[0]!.filter((n) => n.kind !== 'cells').map((n) => n.kind)).toEqual(['history', 'dirty']);
    doc.goTo(32);
    expect(seen[1]!.filter((n) => n.kind === 'cells')).toHaveLength(32);
  });

  it('edit listeners and the hook hear every phase; a throwing listener does not stop the others', async () => {
    const doc = new ChartDocument(smallChart());
    const phases: string[] = [];
    doc.setEditHook((_r, phase) => phases.push(`hook:${phase}`));
    doc.onEdit((_r, phase) => phases.push(phase));
    const errors: unknown[] = [];
    const onError = (e: unknown) => errors.push(e);
    process.on('uncaughtException', onError);
    doc.subscribe(() => {
      throw new Error('view broke');
    });
    let heard = 0;
    doc.subscribe(() => heard++);
    doc.execute(setCells([0], 3));
    doc.undo();
    doc.redo();
    await new Promise((r) => setTimeout(r, 0));
    process.off('uncaughtException', onError);
    expect(phases).toEqual(['hook:do', 'do', 'hook:undo', 'undo', 'hook:redo', 'redo']);
    expect([heard, errors.length]).toEqual([3, 3]);
  });

  it('selection is clipped and trimmed, not recorded; the active layer is remembered per document', () => {
    const doc = new ChartDocument(smallChart());
    doc.setSelection({ ...selectRect(0, 0, 1, 1, 9, 9), col: 3 });
    expect([doc.selection!.col, doc.selection!.cols]).toEqual([3, 1]);
    expect(doc.history.entries).toHaveLength(0);
    doc.execute(addLayer());
    doc.execute(addLayer());
    expect(doc.activeLayerId).toBe('L3');
    expect(doc.setActiveLayer('L2')).toBe(true);
    expect(doc.setActiveLayer('L9')).toBe(false);
    doc.execute(setCells([0], 4));
    expect([layerValues(doc.pattern, 'L2')![0], layerValues(doc.pattern, 'L3')![0]]).toEqual([4, 0]);
  });
});

describe('a selection set uncut (a float moving it) and read later', () => {
  // A shape with holes and an empty border row, moved over, across and past every edge of a 6 × 5 chart.
  const mask = Uint8Array.from([0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0]);
  const shape = { col: 0, row: 0, cols: 4, rows: 4, mask };
  const offsets = [[0, 0], [1, 1], [-1, 0], [0, -2], [3, 2], [4, 3], [5, 4], [-3, -3], [6, 0], [-4, -4], [2, -1]] as const;

  it.each(offsets)('moved by %i, %i: read and bounds equal a selection cut when set, with the same notices', (dc, dr) => {
    const moved = { ...shape, col: shape.col + dc, row: shape.row + dr };
    const plain = new ChartDocument(smallChart({ cols: 6, rows: 5 }));
    const lazy = new ChartDocument(smallChart({ cols: 6, rows: 5 }));
    const heard = [watched(plain), watched(lazy)];
    for (const doc of [plain, lazy]) doc.setSelection(selectRect(0, 0, 1, 1, 6, 5));
    plain.setSelection(moved);
    lazy.setSelectionUncut(moved);
    const bounds = lazy.selectionBounds;
    // Handed back as set until someone reads it cut (drawing cuts as it goes); nothing when none of it is on the chart.
    expect(lazy.selectionAsSet).toBe(plain.selection ? moved : null);
    expect(lazy.selection).toEqual(plain.selection);
    expect(lazy.selectionAsSet).toBe(lazy.selection);
    expect(bounds).toEqual(plain.selection && { col: plain.selection.col, row: plain.selection.row, cols: plain.selection.cols, rows: plain.selection.rows });
    // Off the chart twice over: the second clearing tells nobody, as with a plain selection.
    plain.setSelection({ ...moved, col: 40 });
    lazy.setSelectionUncut({ ...moved, col: 40 });
    plain.setSelection({ ...moved, col: 41 });
    lazy.setSelectionUncut({ ...moved, col: 41 });
    expect(heard[1]).toEqual(heard[0]);
    expect([lazy.selection, lazy.selectionBounds]).toEqual([null, null]);
  });

  it('an edit reads the selection cut to the chart it was set on, and a later selection replaces it', () => {
    const doc = new ChartDocument(smallChart({ cols: 6, rows: 5 }));
    const first = doc.selectionRevision;
    doc.setSelectionUncut({ ...shape, col: 4, row: 3 });
    // Another selection is told by the count, which reading it (cutting it) leaves alone.
    const set = doc.selectionRevision;
    expect(set).not.toBe(first);
    doc.execute(setCells([0], 3));
    expect(doc.selectionRevision).toBe(set);
    expect(doc.selection).toEqual({ col: 4, row: 4, cols: 2, rows: 1, mask: Uint8Array.from([1, 1]) });
    doc.setSelection(null);
    expect([doc.selection, doc.selectionBounds]).toEqual([null, null]);
  });
});
