import { describe, expect, it } from 'vitest';
import {
  addPaletteEntry,
  applyFieldUpdates,
  CellsChange,
  ChangeAccumulator,
  combineChanges,
  compoundEdit,
  condenseNotices,
  copyStamp,
  CoreError,
  createPattern,
  enhanceEdit,
  extensionEdit,
  FieldsChange,
  mergeFieldsChanges,
  planEdit,
  relabelEdit,
  removePaletteEntry,
  removeUnusedPaletteEntries,
  reorderPalette,
  replaceColor,
  setCells,
  setCraft,
  setFabric,
  setFiletYarnAmount,
  setGauge,
  setInstructionSettings,
  setMeta,
  setUnits,
  stampCells,
  trimStamp,
  updatePaletteEntry,
  type ChangeNotice,
  type ChangeRecord,
  type CraftId,
  type Edit,
  type EditState,
  type PaletteEntry,
  type Pattern,
} from '../../../src/core';
import { keyContext, seededRandom, snapshot } from './helpers';

const entry = (key: number, order = key): PaletteEntry => ({ key, name: `c${key}`, abbrev: '', rgb: { r: key, g: 0, b: 0 }, symbolId: '', order });

function chart(options: { craft?: CraftId; cols?: number; rows?: number; keys?: number[] } = {}): EditState {
  const pattern = createPattern({
    craft: options.craft ?? 'graphghan',
    cols: options.cols ?? 4,
    rows: options.rows ?? 3,
    palette: (options.keys ?? [3, 4, 5, 7]).map((k, i) => entry(k, i)),
    id: 'chart',
    now: new Date(0),
  });
  return { pattern, selection: null };
}

function run(state: EditState, edit: Edit): ChangeRecord | null {
  return edit.apply(state, keyContext(state.pattern));
}

/** Applies the edit, checks that undo and redo land exactly where they should, and answers the record. */
function applyChecked(state: EditState, edit: Edit): ChangeRecord | null {
  const before = snapshot(state.pattern);
  const record = run(state, edit);
  const after = snapshot(state.pattern);
  if (record) {
    record.revert(state);
    expect(snapshot(state.pattern)).toBe(before);
    record.reapply(state);
    expect(snapshot(state.pattern)).toBe(after);
  } else {
    expect(after).toBe(before);
  }
  return record;
}

function refusedWith(state: EditState, edit: Edit, code: string, message: string): void {
  const before = snapshot(state.pattern);
  let error: unknown;
  try {
    run(state, edit);
  } catch (e) {
    error = e;
  }
  expect(error).toBeInstanceOf(CoreError);
  expect({ code: (error as CoreError).code, message: (error as CoreError).message }).toEqual({ code, message });
  expect(snapshot(state.pattern)).toBe(before);
}

const notices = (record: ChangeRecord | null): ChangeNotice[] => {
  const list: ChangeNotice[] = [];
  record?.describe(list);
  return list;
};

describe('square edits', () => {
  it('records only real changes and labels drawing and erasing', () => {
    const s = chart();
    s.pattern.cells.fill(3, 0, 2);
    expect(run(s, setCells([0, 1], 3))).toBeNull();
    expect(setCells([0], 0).label).toBe('Erase');
    expect(setCells([0], 3).label).toBe('Draw');
  });

  it('ignores indices that are not squares of the chart', () => {
    const s = chart();
    const record = applyChecked(s, setCells([-1, 1.5, NaN, 12, 13, Infinity, 5], 4)) as CellsChange;
    expect(Array.from(record.indices)).toEqual([5]);
    expect(record.dirty).toEqual({ col: 1, row: 1, cols: 1, rows: 1 });
    expect(Array.from(s.pattern.cells)).toEqual([0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0]);
    expect(run(s, setCells([-3, 2.5], 4))).toBeNull();
  });

  it('erases a mixed area as one new value and a list of old ones', () => {
    const s = chart();
    s.pattern.cells.set([3, 4, 5, 7, 0, 3]);
    const record = applyChecked(s, setCells([0, 1, 2, 3, 4, 5], 0)) as CellsChange;
    expect(record.newValues).toBe(0);
    expect(Array.from(record.oldValues as Uint16Array)).toEqual([3, 4, 5, 7, 3]);
    expect(notices(record)).toEqual([{ kind: 'cells', dirty: { col: 0, row: 0, cols: 4, rows: 2 } }]);
  });

  it('refuses a key outside the palette', () => {
    refusedWith(chart(), setCells([0], 9), 'UNKNOWN_PALETTE_KEY', "Palette key 9 is not in this pattern's palette.");
  });

  it('replaces a colour everywhere or inside a selection', () => {
    const s = chart();
    s.pattern.cells.set([3, 3, 4, 3, 3, 3]);
    const inSel = { col: 0, row: 0, cols: 2, rows: 2, mask: Uint8Array.from([1, 0, 0, 1]) };
    const r = applyChecked(s, replaceColor(3, 5, inSel)) as CellsChange;
    expect(Array.from(s.pattern.cells.slice(0, 6))).toEqual([5, 3, 4, 3, 3, 5]);
    expect([r.oldValues, r.newValues]).toEqual([3, 5]);
    expect(applyChecked(s, replaceColor(3, 7))).not.toBeNull();
    expect(Array.from(s.pattern.cells.slice(0, 6))).toEqual([5, 7, 4, 7, 7, 5]);
    expect(run(s, replaceColor(4, 4))).toBeNull();
    expect(run(s, replaceColor(3, 4))).toBeNull();
    refusedWith(s, replaceColor(4, 8), 'UNKNOWN_PALETTE_KEY', "Palette key 8 is not in this pattern's palette.");
  });

  it('stamps non-zero squares inside the grid and trims and copies stamps', () => {
    const s = chart();
    const stamp = { cols: 3, rows: 2, cells: [3, 0, 4, 5, 5, 5] };
    applyChecked(s, stampCells(stamp, 2, 2));
    expect(Array.from(s.pattern.cells)).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0]);
    refusedWith(s, stampCells({ cols: 1, rows: 1, cells: [6] }, 0, 0), 'UNKNOWN_PALETTE_KEY', "Palette key 6 is not in this pattern's palette.");
    expect(trimStamp({ cols: 3, rows: 3, cells: [0, 0, 0, 0, 7, 8, 0, 0, 0] })).toEqual({ stamp: { cols: 2, rows: 1, cells: Uint16Array.from([7, 8]) }, col: 1, row: 1 });
    expect(trimStamp({ cols: 2, rows: 1, cells: [0, 0] })).toEqual({ stamp: { cols: 0, rows: 0, cells: new Uint16Array(0) }, col: 0, row: 0 });
    expect(copyStamp(s.pattern, { col: 1, row: 1, cols: 9, rows: 9 })).toEqual({ stamp: { cols: 3, rows: 2, cells: Uint16Array.from([0, 0, 0, 0, 3, 0]) }, col: 1, row: 1 });
  });
});

describe('plan edits', () => {
  it('applies a fresh plan at once and refuses a stale one whole', () => {
    const s = chart();
    s.pattern.cells.set([3, 4]);
    applyChecked(s, planEdit('tidy', 'Tidy', [{ index: 1, from: 4, to: 5 }, { index: 0, from: 3, to: 7 }]));
    expect(Array.from(s.pattern.cells.slice(0, 2))).toEqual([7, 5]);
    s.pattern.cells[1] = 3; // painted over since the plan was made
    refusedWith(s, enhanceEdit([{ index: 0, from: 7, to: 4 }, { index: 1, from: 5, to: 4 }]), 'INVALID_ARGUMENT', 'The chart changed since Enhance looked at it (cell 1).');
    refusedWith(s, planEdit('t', 'T', [{ index: 12, from: 0, to: 3 }]), 'INVALID_ARGUMENT', 'Change targets cell 12, outside a 12-cell chart.');
    refusedWith(s, planEdit('t', 'T', [{ index: 2, from: 0, to: 9 }]), 'UNKNOWN_PALETTE_KEY', "Palette key 9 is not in this pattern's palette.");
    expect(run(s, planEdit('t', 'T', []))).toBeNull();
  });

  it.each([
    [[{ index: 0, from: 0, to: 3 }, { index: -1, from: 0, to: 3 }], 'Change 1 has a non-index -1.'],
    [[{ index: 0.5, from: 0, to: 3 }], 'Change 0 has a non-index 0.5.'],
    [[{ index: 2, from: 0, to: 3 }, { index: 2, from: 0, to: 4 }], 'Two changes for cell 2.'],
  ])('refuses a malformed plan when it is made (%#)', (changes, message) => {
    expect(() => planEdit('t', 'T', changes)).toThrow(expect.objectContaining({ code: 'INVALID_ARGUMENT', message }));
  });
});

describe('palette edits', () => {
  it('adds entries with fresh or given keys after the highest order', () => {
    const s = chart();
    const ctx = keyContext(s.pattern);
    const r = addPaletteEntry({ name: 'Sky', abbrev: 'S', rgb: { r: 1, g: 2, b: 3 }, symbolId: '', yarn: undefined }).apply(s, ctx);
    expect(s.pattern.palette.at(-1)).toEqual({ key: 8, name: 'Sky', abbrev: 'S', rgb: { r: 1, g: 2, b: 3 }, symbolId: '', order: 4 });
    expect(notices(r)).toEqual([{ kind: 'palette' }]);
    addPaletteEntry({ key: 20, name: 'Sea', abbrev: '', rgb: { r: 1, g: 2, b: 3 }, symbolId: '', order: -1 }).apply(s, ctx);
    expect(ctx.next).toBe(21);
    expect(s.pattern.palette.at(-1)!.order).toBe(-1);
    refusedWith(s, addPaletteEntry({ key: 3, name: 'x', abbrev: '', rgb: { r: 0, g: 0, b: 0 }, symbolId: '' }), 'DUPLICATE_PALETTE_KEY', 'Palette key 3 is already in use.');
    refusedWith(s, addPaletteEntry({ name: 'x', abbrev: '', rgb: { r: 0, g: 0, b: 256 }, symbolId: '' }), 'INVALID_ARGUMENT', 'RGB channels must be integers 0..255.');
    const full = chart();
    full.pattern.palette = Array.from({ length: 65534 }, (_, i) => entry(i + 1));
    refusedWith(full, addPaletteEntry({ name: 'x', abbrev: '', rgb: { r: 0, g: 0, b: 0 }, symbolId: '' }), 'LIMIT_EXCEEDED', 'Palette is limited to 65534 entries.');
  });

  it('updates an entry with a patch, removing fields given as nothing', () => {
    const s = chart();
    s.pattern.palette[1] = { ...s.pattern.palette[1]!, nameAuto: true };
    applyChecked(s, updatePaletteEntry(4, { key: 99, name: 'Moss', nameAuto: undefined, rgb: { r: 9, g: 9, b: 9 } }));
    expect(s.pattern.palette[1]).toEqual({ key: 4, name: 'Moss', abbrev: '', rgb: { r: 9, g: 9, b: 9 }, symbolId: '', order: 1 });
    expect(run(s, updatePaletteEntry(4, { name: 'Moss' }))).toBeNull();
    refusedWith(s, updatePaletteEntry(6, { name: 'x' }), 'UNKNOWN_PALETTE_KEY', 'Palette key 6 is not in the palette.');
    refusedWith(s, updatePaletteEntry(4, { order: NaN }), 'INVALID_ARGUMENT', 'Palette entry order must be a finite number.');
  });

  it('removes a used colour only when asked to clear its squares; undo brings both back', () => {
    const s = chart();
    s.pattern.cells.set([4, 3, 4]);
    refusedWith(s, removePaletteEntry(4), 'PALETTE_ENTRY_IN_USE', 'Palette key 4 is used by 2 cells.');
    const before = snapshot(s.pattern);
    const record = applyChecked(s, removePaletteEntry(4, true))!;
    expect(Array.from(s.pattern.cells.slice(0, 3))).toEqual([0, 3, 0]);
    expect(s.pattern.palette.map((e) => e.key)).toEqual([3, 5, 7]);
    expect(notices(record).map((n) => n.kind)).toEqual(['cells', 'palette']);
    record.revert(s);
    expect(snapshot(s.pattern)).toBe(before);
    applyChecked(s, removePaletteEntry(7));
    refusedWith(s, removePaletteEntry(7), 'UNKNOWN_PALETTE_KEY', 'Palette key 7 is not in the palette.');
  });

  it('takes unused colours out at once as one palette change, refusing (changing nothing) a used or unknown one', () => {
    const s = chart({ keys: [3, 5, 7, 9] });
    s.pattern.cells.set([5, 0, 5]);
    const record = applyChecked(s, removeUnusedPaletteEntries([9, 3]))!;
    expect(s.pattern.palette.map((e) => e.key)).toEqual([5, 7]);
    expect(notices(record)).toEqual([{ kind: 'palette' }]);
    refusedWith(s, removeUnusedPaletteEntries([7, 5]), 'PALETTE_ENTRY_IN_USE', 'Palette key 5 is used by squares.');
    refusedWith(s, removeUnusedPaletteEntries([7, 3]), 'UNKNOWN_PALETTE_KEY', 'Palette key 3 is not in the palette.');
    expect(run(s, removeUnusedPaletteEntries([]))).toBeNull();
  });

  it('reads a long palette a bounded number of times to reorder it, not once a key', () => {
    const count = 4000;
    const s = chart({ keys: [] });
    let reads = 0;
    const list = Array.from({ length: count }, (_, i) => entry(i + 1));
    s.pattern.palette = new Proxy(list, {
      get(target, prop, receiver) {
        if (typeof prop === 'string' && /^\d+$/.test(prop)) reads++;
        return Reflect.get(target, prop, receiver);
      },
    });
    run(s, reorderPalette(list.map((e) => e.key).reverse()));
    expect(s.pattern.palette.map((e) => e.key)).toEqual(Array.from({ length: count }, (_, i) => count - i));
    expect(reads).toBeLessThan(10 * count);
  });

  it('reorders the palette: listed keys first, then the rest by display order', () => {
    const s = chart({ keys: [3, 5, 7] });
    const untouched = s.pattern.palette[2];
    applyChecked(s, reorderPalette([5]));
    expect(s.pattern.palette.map((e) => [e.key, e.order])).toEqual([[5, 0], [3, 1], [7, 2]]);
    expect(s.pattern.palette[2]).toBe(untouched);
    expect(run(s, reorderPalette([5, 3]))).toBeNull();
    refusedWith(s, reorderPalette([5, 5]), 'INVALID_ARGUMENT', 'Palette key 5 is listed twice.');
    refusedWith(s, reorderPalette([8]), 'UNKNOWN_PALETTE_KEY', 'Palette key 8 is not in the palette.');
  });

  it('pins the filet yarn before reordering a filet chart', () => {
    const s = chart({ craft: 'filet', keys: [3, 5, 7] });
    applyChecked(s, reorderPalette([7]));
    expect(s.pattern.extensions['quillora.filetYarnKey']).toBe(3);
    expect(s.pattern.palette[0]!.key).toBe(7);
  });

  it('sets the filet yarn amount on the filet-yarn entry only for filet charts', () => {
    const s = chart({ craft: 'filet', keys: [3, 5] });
    s.pattern.extensions['quillora.filetYarnKey'] = 5;
    applyChecked(s, setFiletYarnAmount(4));
    expect(s.pattern.palette[1]!.yarn).toEqual({ skeinsNeeded: 4, skeinsNeededOverride: true });
    expect(run(s, setFiletYarnAmount(4))).toBeNull();
    refusedWith(s, setFiletYarnAmount(1.5), 'INVALID_ARGUMENT', 'Invalid skein amount.');
    refusedWith(s, setFiletYarnAmount(-1), 'INVALID_ARGUMENT', 'Invalid skein amount.');
    expect(run(chart(), setFiletYarnAmount(2))).toBeNull();
  });
});

describe('chart settings edits', () => {
  it('lays strings over meta and refuses other values', () => {
    const s = chart();
    const r = applyChecked(s, setMeta({ title: 'Tulips', designer: undefined, hook: '4 mm' }));
    expect(s.pattern.meta).toMatchObject({ title: 'Tulips', designer: '', hook: '4 mm' });
    expect(notices(r)).toEqual([{ kind: 'meta' }]);
    expect(run(s, setMeta({ title: 'Tulips' }))).toBeNull();
    refusedWith(s, setMeta({ notes: 5 as never }), 'INVALID_ARGUMENT', 'meta.notes must be a string.');
  });

  it('keeps a default gauge following the craft and a changed gauge as it is', () => {
    const s = chart();
    applyChecked(s, setCraft('knitStranded'));
    expect(s.pattern.gauge).toEqual({ stitchesPer4in: 18, rowsPer4in: 24, cellStitches: 1, cellRows: 1 });
    expect(s.pattern.grid.cellAspect).toBeCloseTo(1.3333, 4);

    const custom = chart();
    const gauge = { stitchesPer4in: 20, rowsPer4in: 20, cellStitches: 1, cellRows: 1 };
    applyChecked(custom, setGauge(gauge));
    expect(custom.pattern.grid.cellAspect).toBe(1);
    applyChecked(custom, setCraft('knitStranded'));
    expect(custom.pattern.gauge).toEqual(gauge);
    applyChecked(custom, setCraft('tunisian', { stitchesPer4in: 10, rowsPer4in: 20, cellStitches: 1, cellRows: 1 }));
    expect(custom.pattern.grid.cellAspect).toBe(2);
  });

  it('follows the craft with row order and stagger only where the chart kept the defaults', () => {
    const s = chart();
    applyChecked(s, setCraft('beadLoom'));
    expect(s.pattern.instructions.rowOrder).toBe('leftToRight');
    const chosen = chart();
    chosen.pattern.instructions.rowOrder = 'rightToLeft';
    applyChecked(chosen, setCraft('beadLoom'));
    expect(chosen.pattern.instructions.rowOrder).toBe('rightToLeft');

    applyChecked(s, setCraft('beadPeyote'));
    expect(s.pattern.grid.offset).toBe('columns');
    applyChecked(s, setCraft('weaving'));
    expect('offset' in s.pattern.grid).toBe(false);
    expect(s.pattern.instructions.rowOrder).toBe('alternating');
  });

  it('adds fabric on the way to cross stitch only when there is none, and keeps top-down numbering when leaving', () => {
    const s = chart();
    applyChecked(s, setCraft('crossStitch'));
    expect(s.pattern.fabric).toEqual({ count: 14, color: { r: 255, g: 255, b: 255 } });
    expect(s.pattern.grid.cellAspect).toBe(1);
    expect(Object.keys(s.pattern).indexOf('fabric')).toBe(6);

    const x = { pattern: createPattern({ craft: 'crossStitch', cols: 2, rows: 2, fabric: { count: 18, color: { r: 0, g: 0, b: 0 } } }), selection: null };
    applyChecked(x, setCraft('c2c'));
    applyChecked(x, setCraft('crossStitch'));
    expect(x.pattern.fabric!.count).toBe(18);
    expect(x.pattern.instructions.rowNumbering).toBe('topDown');
    refusedWith(x, setCraft('loom' as never), 'INVALID_ARGUMENT', 'Unknown craft mode "loom".');
  });

  it('validates and removes gauges and fabrics', () => {
    const s = chart();
    refusedWith(s, setGauge({ stitchesPer4in: 1, rowsPer4in: 1, cellStitches: 1, cellRows: 1, yardsPerCell: -2 }), 'INVALID_ARGUMENT', 'yardsPerCell / wastePercent must be finite numbers ≥ 0.');
    applyChecked(s, setGauge(undefined));
    expect('gauge' in s.pattern).toBe(false);
    expect(s.pattern.grid.cellAspect).toBe(1);
    refusedWith(s, setFabric({ count: NaN, color: { r: 0, g: 0, b: 0 } }), 'INVALID_ARGUMENT', 'Fabric count must be a finite number greater than 0.');
    applyChecked(s, setFabric({ count: 11, color: { r: 1, g: 1, b: 1 } }));
    expect(Object.keys(s.pattern).slice(5, 7)).toEqual(['fabric', 'palette']);
  });

  it('changes instruction settings and units within their values', () => {
    const s = chart();
    applyChecked(s, setInstructionSettings({ terms: 'UK', rowStitch: 'hdc', leftHanded: undefined, format: { preset: 'braced' } }));
    expect(s.pattern.instructions).toMatchObject({ terms: 'UK', rowStitch: 'hdc', leftHanded: false, format: { preset: 'braced' } });
    applyChecked(s, setInstructionSettings({ format: null }));
    expect('format' in s.pattern.instructions).toBe(false);
    const normalised = setInstructionSettings({ format: { preset: 'custom', runStyle: 'braced', junk: 1 } }, { normalizeFormat: () => ({ preset: 'custom', runStyle: 'braced' }) });
    applyChecked(s, normalised);
    expect(s.pattern.instructions.format).toEqual({ preset: 'custom', runStyle: 'braced' });
    refusedWith(s, setInstructionSettings({ rowOrder: 'spiral' }), 'INVALID_ARGUMENT', 'Invalid instruction setting rowOrder=spiral.');
    refusedWith(s, setInstructionSettings({ colour: 'x' }), 'INVALID_ARGUMENT', 'Invalid instruction setting colour=x.');
    applyChecked(s, setUnits('metric'));
    expect(run(s, setUnits('metric'))).toBeNull();
    refusedWith(s, setUnits('inches' as never), 'INVALID_ARGUMENT', 'Unknown units "inches".');
  });
});

describe('extension, compound and relabelled edits', () => {
  it('records only extension values that really change', () => {
    const s = chart();
    s.pattern.extensions['a.one'] = { x: [1, 2] };
    s.pattern.extensions['quillora.filetYarnKey'] = 3;
    expect(run(s, extensionEdit('ext', 'Ext', () => ({ 'a.one': { x: [1, 2] }, 'quillora.filetYarnKey': 3 })))).toBeNull();
    const r = applyChecked(s, extensionEdit('ext', 'Ext', () => ({ 'a.one': undefined, 'b.two': 1 })));
    expect(notices(r)).toEqual([{ kind: 'settings' }, { kind: 'settings' }]);
    expect(Object.keys(s.pattern.extensions)).toEqual(['quillora.filetYarnKey', 'b.two']);
  });

  it('undoes the parts of a compound edit already applied when a later part fails', () => {
    const s = chart();
    const before = snapshot(s.pattern);
    const edit = compoundEdit('multi', 'Several', [setCells([0], 3), setMeta({ title: 'x' }), setCells([1], 99)]);
    expect(() => run(s, edit)).toThrow(CoreError);
    expect(snapshot(s.pattern)).toBe(before);
    const ok = applyChecked(s, compoundEdit('multi', 'Several', [setCells([0], 3), setMeta({ title: 'x' })]));
    expect(notices(ok).map((n) => n.kind)).toEqual(['cells', 'meta']);
  });

  it('relabels an edit without changing what it does', () => {
    const edit = setCells([0], 3);
    const copy = relabelEdit(edit, 'Dessiner');
    expect([copy.label, copy.type, copy.key, edit.label]).toEqual(['Dessiner', 'setCells', 3, 'Draw']);
    const s = chart();
    expect(run(s, copy)).not.toBeNull();
  });
});

describe('change records', () => {
  it('merges a transaction of squares down to those that really changed', () => {
    const s = chart();
    s.pattern.cells[1] = 5;
    const acc = new ChangeAccumulator();
    acc.add(run(s, setCells([1, 2], 4)));
    acc.add(run(s, setCells([1], 5)));
    const record = acc.finish() as CellsChange;
    expect(Array.from(record.indices)).toEqual([2]);
    expect([record.oldValues, record.newValues]).toEqual([0, 4]);
    expect(new ChangeAccumulator().finish()).toBeNull();
  });

  it('keeps a lone square change as it is and keeps records in the order they happened', () => {
    const s = chart();
    const first = run(s, setCells([0], 3))!;
    const lone = new ChangeAccumulator();
    lone.add(first);
    expect(lone.finish()).toBe(first);

    const structural: ChangeRecord = { kind: 'test', structural: true, revert() {}, reapply() {}, describe: (l) => l.push({ kind: 'grid' }) };
    const meta = run(s, setMeta({ title: 'a' }))!;
    const acc = new ChangeAccumulator();
    acc.add(first);
    acc.add(combineChanges([meta, structural]));
    const second = run(s, setCells([1], 3))!;
    acc.add(second);
    const result = acc.finish()!;
    expect(notices(result).map((n) => n.kind)).toEqual(['cells', 'meta', 'grid', 'cells']);
  });

  it('merges field changes: first old value, last new value', () => {
    const s = chart();
    const a = applyFieldUpdates(s.pattern, [{ field: 'units', value: 'metric' }])!;
    const b = applyFieldUpdates(s.pattern, [{ field: 'units', value: 'imperial' }, { field: 'meta', value: { ...s.pattern.meta, title: 'T' } }])!;
    const merged = mergeFieldsChanges(a, b);
    expect(merged).toBeInstanceOf(FieldsChange);
    expect(merged.fields.map((f) => [f.field, f.before, f.after])).toEqual([
      ['units', 'imperial', 'imperial'],
      ['meta', expect.objectContaining({ title: '' }), expect.objectContaining({ title: 'T' })],
    ]);
    expect(applyFieldUpdates(s.pattern, [{ field: 'units', value: 'imperial' }])).toBeNull();
  });

  it('condenses notices: up to 32 square notices stay, more become their union, a grid notice drops them', () => {
    const cells = (i: number): ChangeNotice => ({ kind: 'cells', dirty: { col: i, row: 2 * i, cols: 1, rows: 1 } });
    const many = Array.from({ length: 33 }, (_, i) => cells(i));
    expect(condenseNotices([{ kind: 'palette' }, ...many.slice(0, 32), { kind: 'palette' }])).toEqual([...many.slice(0, 32), { kind: 'palette' }]);
    expect(condenseNotices([{ kind: 'meta' }, ...many, { kind: 'history' }, { kind: 'meta' }])).toEqual([
      { kind: 'cells', dirty: { col: 0, row: 0, cols: 33, rows: 65 } },
      { kind: 'meta' },
      { kind: 'history' },
    ]);
    expect(condenseNotices([cells(1), { kind: 'grid' }, cells(2), { kind: 'selection' }])).toEqual([{ kind: 'grid' }, { kind: 'selection' }]);
  });
});

// ---------------------------------------------------------------------------
// Randomised: any sequence of edits reverts to the very same bytes and re-applies to the same result.

const CRAFT_POOL: CraftId[] = ['graphghan', 'crossStitch', 'beadLoom', 'beadBrick', 'filet', 'knitStranded'];

function randomEdit(rand: () => number, p: Pattern): Edit {
  const pick = <T>(list: readonly T[]): T => list[Math.floor(rand() * list.length)]!;
  const keys = [0, ...p.palette.map((e) => e.key)];
  const n = p.cells.length;
  const someIndices = () => Array.from({ length: 1 + Math.floor(rand() * 12) }, () => Math.floor(rand() * (n + 4)) - 2);
  switch (Math.floor(rand() * 15)) {
    case 0:
    case 1:
      return setCells(someIndices(), pick(keys));
    case 2:
      return replaceColor(pick(keys), pick(keys));
    case 3:
      return addPaletteEntry({ name: 'n', abbrev: 'N', rgb: { r: 1, g: 2, b: 3 }, symbolId: '' });
    case 4:
      return updatePaletteEntry(pick(keys), { name: `r${Math.floor(rand() * 3)}`, yarn: rand() < 0.5 ? undefined : { brand: 'b' } });
    case 5:
      return removePaletteEntry(pick(keys), rand() < 0.7);
    case 6:
      return reorderPalette(p.palette.length ? [pick(p.palette).key] : []);
    case 7: {
      const cols = 1 + Math.floor(rand() * 3);
      const rows = 1 + Math.floor(rand() * 3);
      return stampCells({ cols, rows, cells: Array.from({ length: cols * rows }, () => pick(keys)) }, Math.floor(rand() * 6) - 1, Math.floor(rand() * 6) - 1);
    }
    case 8:
      return setMeta({ title: pick(['', 'a', 'b']), [pick(['hook', 'notions', 'extra'])]: 'x' });
    case 9:
      return setGauge(rand() < 0.3 ? undefined : { stitchesPer4in: 1 + Math.floor(rand() * 20), rowsPer4in: 10, cellStitches: 1, cellRows: 1 });
    case 10:
      return setCraft(pick(CRAFT_POOL));
    case 11:
      return setInstructionSettings({ rowOrder: pick(['alternating', 'leftToRight', 'rightToLeft']), format: pick([null, undefined, { preset: 'letters' }]) });
    case 12:
      return rand() < 0.5 ? setUnits(pick(['imperial', 'metric'])) : setFabric(rand() < 0.5 ? undefined : { count: 11, color: { r: 0, g: 0, b: 0 } });
    case 13:
      return extensionEdit('ext', 'Ext', () => ({ [pick(['a.x', 'b.y', 'quillora.filetYarnKey'])]: pick([undefined, 1, { v: 2 }]) }));
    default: {
      const index = Math.floor(rand() * n);
      return compoundEdit('multi', 'Multi', [
        planEdit('plan', 'Plan', [{ index, from: p.cells[index]!, to: pick(keys) }]),
        setFiletYarnAmount(Math.floor(rand() * 4)),
        setCells(someIndices(), pick(keys)),
      ]);
    }
  }
}

describe('random edit sequences', () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8])('seed %i: revert all gives the same bytes, re-apply all the same result', (seed) => {
    const rand = seededRandom(seed);
    const state = chart({ cols: 7, rows: 5 });
    state.pattern.extensions['z.keep'] = { v: 1 };
    const ctx = keyContext(state.pattern);
    const initial = snapshot(state.pattern);
    const records: ChangeRecord[] = [];
    const accumulator = new ChangeAccumulator();
    for (let step = 0; step < 150; step++) {
      const edit = randomEdit(rand, state.pattern);
      const before = snapshot(state.pattern);
      let record: ChangeRecord | null;
      try {
        record = edit.apply(state, ctx);
      } catch (e) {
        expect(e).toBeInstanceOf(CoreError);
        expect(snapshot(state.pattern)).toBe(before);
        continue;
      }
      if (record) {
        records.push(record);
        accumulator.add(record);
      } else {
        expect(snapshot(state.pattern)).toBe(before);
      }
    }
    const direct = snapshot(state.pattern);
    expect(records.length).toBeGreaterThan(40);

    for (let i = records.length - 1; i >= 0; i--) records[i]!.revert(state);
    expect(snapshot(state.pattern)).toBe(initial);
    for (const r of records) r.reapply(state);
    expect(snapshot(state.pattern)).toBe(direct);

    const whole = accumulator.finish()!;
    whole.revert(state);
    expect(snapshot(state.pattern)).toBe(initial);
    whole.reapply(state);
    expect(snapshot(state.pattern)).toBe(direct);
  });
});
