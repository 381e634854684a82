import { describe, expect, it } from 'vitest';
import { addLayer, addPaletteEntry, addPhotoLayer, CoreError, fractionalOf, layerStackOf, removePaletteEntry, setCells, setFractional, selectRect, type StitchLayer } from '../../../src/core';
import type { HostContextMenu } from '../../../src/editor/host';
import { at, cellsOf, chart, rig } from './harness';

describe('strokes and undo steps', () => {
  it('a mouse stroke is applied live and leaves one labelled step', () => {
    const r = rig();
    const key = r.ctl.store.get().currentKey;
    const [x0, y0] = at(0, 0);
    r.ctl.contactStart({ pointerId: 1, type: 'mouse', clientX: x0, clientY: y0, button: 0, buttons: 1, eraser: false, shift: false, alt: false, ctrl: false, meta: false, tentative: false });
    r.ctl.contactSample(...at(3, 0), false);
    r.frame();
    expect(cellsOf(r.doc).slice(0, 5)).toEqual([key, key, key, key, 0]);
    expect(r.doc.history.entries).toEqual([]);
    r.ctl.contactSample(...at(5, 0), false);
    r.ctl.contactEnd();
    r.frame();
    expect(cellsOf(r.doc).slice(0, 7)).toEqual([key, key, key, key, key, key, 0]);
    expect(r.labels()).toEqual(['Drew 6 blocks in c2']);
    r.ctl.undo();
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
  });

  it('undo during a drag cancels only the stroke in progress', () => {
    const r = rig();
    r.stroke([at(0, 0), at(2, 0)]);
    const afterFirst = cellsOf(r.doc);
    r.ctl.contactStart({ pointerId: 2, type: 'mouse', clientX: at(0, 5)[0], clientY: at(0, 5)[1], button: 0, buttons: 1, eraser: false, shift: false, alt: false, ctrl: false, meta: false, tentative: false });
    r.ctl.contactSample(...at(4, 5), false);
    r.frame();
    expect(cellsOf(r.doc)).not.toEqual(afterFirst);
    r.ctl.undo();
    expect(cellsOf(r.doc)).toEqual(afterFirst);
    expect(r.labels()).toEqual(['Drew 3 blocks in c2']);
    r.ctl.contactEnd();
    expect(r.labels()).toEqual(['Drew 3 blocks in c2']);
  });

  it('a stroke over squares that already hold the colour leaves no step; Shift-click draws a line from the last square', () => {
    const r = rig();
    r.stroke([at(1, 1)]);
    r.stroke([at(1, 1)]);
    expect(r.labels()).toEqual(['Drew 1 block in c2']);
    r.stroke([at(5, 1)], { shift: true });
    const key = r.ctl.store.get().currentKey;
    expect(cellsOf(r.doc).slice(10, 20)).toEqual([0, key, key, key, key, key, 0, 0, 0, 0]);
    expect(r.labels()[1]).toBe('Drew 4 blocks in c2');
  });

  it('Shift with nothing painted snaps the line from the press to 45°', () => {
    const r = rig();
    r.stroke([at(0, 0), at(4, 3)], { shift: true });
    const key = r.ctl.store.get().currentKey;
    const painted = cellsOf(r.doc).flatMap((v, i) => (v === key ? [[i % 10, Math.floor(i / 10)]] : []));
    expect(painted).toEqual([[0, 0], [1, 1], [2, 2], [3, 3], [4, 4]]);
  });

  it('erasing on a second layer leaves transparent squares so the layer below shows', () => {
    const pattern = chart();
    pattern.cells.fill(2);
    const r = rig({ pattern });
    r.doc.execute(addLayer({ name: 'Top' }));
    r.stroke([at(0, 0), at(3, 0)]);
    r.ctl.setTool('erase');
    r.stroke([at(1, 0), at(2, 0)]);
    const top = layerStackOf(r.doc.pattern)!.layers[1] as StitchLayer;
    expect(Array.from(top.cells.slice(0, 4))).toEqual([2, 0, 0, 2]);
    expect(cellsOf(r.doc).slice(0, 4)).toEqual([2, 2, 2, 2]);
    expect(r.labels().at(-1)).toBe('Erased 2 blocks');
  });

  it('erase on a crochet chart paints the background colour', () => {
    const pattern = chart();
    pattern.cells.fill(3);
    const r = rig({ pattern });
    r.ctl.setTool('erase');
    r.stroke([at(0, 0)]);
    expect(r.doc.pattern.cells[0]).toBe(1);
  });

  it('painting on a locked layer hints (not again within 2 s) and leaves no step', () => {
    const pattern = chart();
    const r = rig({ pattern });
    r.doc.execute(addLayer({ name: 'Top' }));
    const stack = layerStackOf(r.doc.pattern)!;
    stack.layers[1] = { ...(stack.layers[1] as StitchLayer), locked: true };
    stack.layers[0] = { ...(stack.layers[0] as StitchLayer), locked: true };
    const entries = r.doc.history.entries.length;
    r.stroke([at(0, 0)]);
    expect(r.toasts.map((x) => x.message)).toEqual(['Top is locked.']);
    expect(r.toasts[0]!.action?.label).toBe('Unlock');
    r.stroke([at(0, 0)]);
    expect(r.toasts.length).toBe(1);
    r.clock.advance(2000);
    r.stroke([at(0, 0)]);
    expect(r.toasts.length).toBe(2);
    expect(r.doc.history.entries.length).toBe(entries);
  });
});

describe('run, perform and refusals', () => {
  it('a throw inside run leaves no history and the chart as it was', () => {
    const r = rig();
    expect(() => r.ctl.run('Broken', 'setCells', () => {
      r.doc.execute(setCells([0, 1], 2));
      throw new Error('boom');
    })).toThrow('boom');
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
    expect(r.doc.history.entries).toEqual([]);
    expect(r.doc.inTransaction).toBe(false);
  });

  it('layer refusals toast their reason and answer false', () => {
    const r = rig();
    const refused = r.ctl.run('Merge', 'layer.merge', () => {
      throw new CoreError('LAYER_OPERATION', 'no', { reason: 'noBelow' });
    });
    expect(refused).toBe(false);
    r.ctl.run('Odd', 'layer.odd', () => {
      throw new CoreError('LAYER_OPERATION', 'no', { reason: '__proto__' });
    });
    expect(r.toasts.map((x) => x.message)).toEqual([r.ctl.t('layers.why.noBelow'), r.ctl.t('layers.why.cant')]);
  });

  it.each([
    { name: 'read-only host', props: { readOnly: true, readOnlyMessage: 'Open elsewhere.' }, open: false, toast: 'Open elsewhere.' },
    { name: 'read-only without a message', props: { readOnly: true }, open: false, toast: 'This chart is read-only. Update to edit it.' },
    { name: 'tracking progress', props: {}, open: true, toast: 'Track progress is on — leave it to edit' },
  ])('$name: edits toast and change nothing', ({ props, open, toast }) => {
    const r = rig({ props });
    if (open) r.ctl.store.set({ progressOpen: true });
    expect(r.ctl.perform(setCells([0], 2), 'Draw')).toBe(false);
    r.ctl.fillAt(0, 0, false);
    r.ctl.setCursor(0, 0);
    r.ctl.applyAtCursor();
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
    expect(r.doc.history.entries).toEqual([]);
    expect(r.toasts.length).toBeGreaterThan(0);
    expect(new Set(r.toasts.map((x) => x.message))).toEqual(new Set([toast]));
  });

  it('a double press takes back the first press only when that edit is still the last step', () => {
    const r = rig();
    r.stroke([at(0, 0)]);
    const first = r.ctl.historyHead();
    r.stroke([at(5, 5)]);
    expect(r.ctl.undoIfHead(first)).toBe(false);
    expect(r.labels().length).toBe(2);
    const second = r.ctl.historyHead();
    expect(r.ctl.undoIfHead(second)).toBe(true);
    expect(r.labels().length).toBe(1);
    expect(r.ctl.undoIfHead(null)).toBe(false);
  });
});

describe('status', () => {
  it('is sent only while active and only when it changed', () => {
    const r = rig({ props: { active: false } });
    r.ctl.hover(...at(2, 3));
    r.frame();
    expect(r.statuses).toEqual([]);
    r.ctl.setProps({ ...r.ctl.props, active: true });
    r.frame();
    expect(r.statuses.length).toBe(1);
    expect(r.statuses[0]!.cursor).toEqual({ row: 7, col: 3 });
    r.ctl.markStatus();
    r.frame();
    expect(r.statuses.length).toBe(1);
    r.ctl.setTool('fill');
    r.frame();
    expect(r.statuses.at(-1)!.toolId).toBe('fill');
    expect(r.statuses.length).toBe(2);
  });
});

describe('document notices', () => {
  it('removing the current colour fixes the current, last and highlighted colour', () => {
    const r = rig({ pattern: chart({ keys: [1, 2, 3, 4] }) });
    r.ctl.selectColor(3);
    r.ctl.selectColor(4);
    r.ctl.store.set({ highlightKey: 4 });
    expect(r.ctl.store.get()).toMatchObject({ currentKey: 4, lastKey: 3 });
    r.doc.execute(removePaletteEntry(4));
    r.doc.execute(removePaletteEntry(3));
    expect(r.ctl.store.get()).toMatchObject({ currentKey: 2, lastKey: null, highlightKey: null });
  });
});

describe('view', () => {
  it('zooms by 1.25 about the centre, 100 % is 16 px on the smaller side, and refits on resize until the user moves', () => {
    const r = rig();
    r.ctl.zoom100();
    expect(r.ctl.zoomPercent()).toBe(100);
    r.ctl.zoomIn();
    expect(r.renderer.zoom).toBeCloseTo(20);
    r.ctl.setZoomPercent(NaN);
    r.ctl.setZoomPercent(-5);
    expect(r.renderer.zoom).toBeCloseTo(20);
    r.ctl.zoomFit();
    r.ctl.canvasResized(300, 300, 1);
    expect(r.renderer.calls.filter((c) => c === 'zoomToFit').length).toBe(2);
    r.ctl.panBy(5, 0);
    r.ctl.canvasResized(400, 300, 1);
    expect(r.renderer.calls.filter((c) => c === 'zoomToFit').length).toBe(2);
    r.ctl.zoomToReadable();
    expect(r.renderer.zoom).toBe(6);
  });
});

describe('tools and keys', () => {
  it('the eraser toggles back, a colour choice leaves the eraser, and brush steps announce', () => {
    const r = rig();
    r.ctl.setTool('fill');
    r.ctl.toggleEraser();
    expect(r.ctl.store.get().tool).toBe('erase');
    r.ctl.setTool('erase');
    expect(r.ctl.store.get().tool).toBe('fill');
    r.ctl.toggleEraser();
    r.ctl.selectColor(3);
    expect(r.ctl.store.get().tool).toBe('fill');
    r.ctl.stepBrushSize(1);
    r.ctl.stepBrushSize(1);
    expect(r.ctl.store.get()).toMatchObject({ brushSize: 3, announce: '3 × 3' });
    r.ctl.toggleMirror();
    expect(r.ctl.store.get().mirror).toBe('leftRight');
  });

  it('refuses tools the chart or mode cannot use', () => {
    const r = rig({ props: { uiMode: 'simple' } });
    for (const tool of ['shapes', 'gradient', 'fractional', 'backstitch'] as const) r.ctl.setTool(tool);
    expect(r.ctl.store.get().tool).toBe('draw');
    const x = rig({ pattern: chart({ craft: 'crossStitch' }) });
    x.ctl.setTool('noStitch');
    expect(x.ctl.store.get().tool).toBe('draw');
  });

  it('Escape clears the highlight first, then the selection, then leaves the pick tool', () => {
    const r = rig();
    r.ctl.setTool('pick');
    r.doc.setSelection(selectRect(0, 0, 2, 2, 10, 10));
    r.ctl.store.set({ highlightKey: 2 });
    r.ctl.escape();
    expect(r.ctl.store.get().highlightKey).toBe(null);
    expect(r.doc.selection).not.toBe(null);
    r.ctl.escape();
    expect(r.ctl.store.get().tool).toBe('draw');
    r.ctl.escape();
    expect(r.doc.selection).toBe(null);
    expect(r.ctl.escape()).toBe(false);
  });

  it('operations given numbers that are not numbers change nothing and never throw', () => {
    const r = rig();
    for (const bad of [NaN, Infinity, -Infinity]) {
      r.ctl.stepBrushSize(bad);
      r.ctl.stepColor(bad);
      r.ctl.pageCursor(bad);
      r.ctl.panBy(bad, 0);
      r.ctl.zoomAt(bad, 0, 0);
      r.ctl.setCursor(bad, bad);
    }
    expect(r.ctl.store.get()).toMatchObject({ brushSize: 1, currentKey: 2, cursor: { col: 0, row: 0 } });
    expect(r.renderer.zoom).toBe(10);
  });

  it('arrows start from the middle of the view, Shift moves ten, and Enter paints at the cursor', () => {
    const r = rig({ pattern: chart({ cols: 30, rows: 30 }) });
    r.ctl.arrowKey(1, 0, false);
    expect(r.ctl.store.get().cursor).toEqual({ col: 10, row: 9 });
    expect(r.ctl.store.get().announce).toBe('Row 21, column 11, no stitch');
    r.ctl.arrowKey(0, 1, true);
    expect(r.ctl.store.get().cursor).toEqual({ col: 10, row: 19 });
    r.ctl.arrowKey(-1, 0, true);
    r.ctl.arrowKey(-1, 0, true);
    expect(r.ctl.store.get().cursor).toEqual({ col: 0, row: 19 });
    r.ctl.applyAtCursor();
    expect(r.doc.pattern.cells[19 * 30]).toBe(2);
    expect(r.labels()).toEqual(['Drew 1 block in c2']);
    r.ctl.setTool('pick');
    r.ctl.arrowKey(1, 0, false);
    r.ctl.applyAtCursor();
    expect(r.toasts.at(-1)!.message).toBe('That square has no stitch.');
    expect(r.ctl.store.get().tool).toBe('pick');
  });

  it('pick takes the colour and returns to the tool before it', () => {
    const pattern = chart();
    pattern.cells[0] = 3;
    const r = rig({ pattern });
    r.ctl.setTool('fill');
    r.ctl.setTool('pick');
    r.stroke([at(0, 0)]);
    expect(r.ctl.store.get()).toMatchObject({ currentKey: 3, lastKey: 2, tool: 'fill' });
  });

  it('an own toast stays 5 s, 8 s with an action, and a newer one replaces it at once', () => {
    const r = rig({ props: { showToast: undefined } });
    r.ctl.toast('one');
    r.ctl.undoToast('two');
    expect(r.ctl.store.get().toast?.message).toBe('two');
    r.clock.advance(5000);
    expect(r.ctl.store.get().toast?.message).toBe('two');
    r.clock.advance(3000);
    expect(r.ctl.store.get().toast).toBe(null);
  });
});

describe('context menus', () => {
  it('the square menu drops area-only actions and unknown ids, disables colour actions on an empty square and ends with customising', () => {
    const shown: HostContextMenu[] = [];
    const selectionMenu = ['copy', 'flipH', '__proto__', 'whereUsed', 'constructor', 'erase', 'copy', 'paste', 'color', 'insertRowBelow'];
    const r = rig({ props: { showContextMenu: (m) => shown.push(m), selectionMenu } });
    r.ctl.contextMenu(...at(1, 1));
    const menu = shown[0]!;
    expect(menu.label).toBe('Chart menu');
    const names = menu.entries.map((e) => (e.kind === 'command' ? e.id : e.kind === 'action' || e.kind === 'submenu' ? e.label : e.kind));
    expect(names).toEqual(['edit.copy', 'color.whereUsed', 'Erase', 'edit.paste', 'Color', 'chart.insertRowBelow', 'separator', 'selectionMenu.customize']);
    expect(menu.entries[1]).toMatchObject({ disabled: true, disabledReasonKey: 'editor.menu.noColorHere' });
    expect(menu.entries[3]).toMatchObject({ labelKey: 'editor.menu.pasteHere', args: { at: { col: 1, row: 1 } } });
    const insert = menu.entries[5] as { onPreview?: (active: boolean) => void };
    insert.onPreview!(true);
    expect(r.renderer.calls.at(-1)).toBe('insertion {"kind":"row","at":2}');
  });

  it('"Add a color…" in the square menu fills that square with the colour once the dialog adds it', async () => {
    const shown: HostContextMenu[] = [];
    const r = rig({ props: { showContextMenu: (m) => shown.push(m) } });
    r.ctl.contextMenu(...at(2, 2));
    const submenu = shown[0]!.entries.find((e) => e.kind === 'submenu') as unknown as { entries: { kind: string; label?: string; onSelect?: () => void }[] };
    submenu.entries.find((e) => e.label === 'Add a color…')!.onSelect!();
    expect(r.ctl.store.get().addColorOpen).toBe(true);
    r.doc.execute(addPaletteEntry({ name: 'Teal', abbrev: '', rgb: { r: 0, g: 128, b: 128 }, symbolId: '' }));
    r.ctl.store.set({ addColorOpen: false });
    await Promise.resolve();
    expect(r.doc.pattern.cells[22]).toBe(4);
    expect(r.labels()).toEqual(['Add color', 'Filled 1 block with Teal']);
  });

  it('without a host menu the editor keeps a flat menu whose colour entry fills the selection', () => {
    const r = rig({ props: { showContextMenu: undefined } });
    r.doc.setSelection(selectRect(0, 0, 1, 0, 10, 10));
    r.ctl.contextMenu(...at(0, 0));
    const menu = r.ctl.store.get().contextMenu!;
    expect(menu.label).toBe('Selection');
    const fill = menu.items.find((i) => i.label === 'Fill selection with current color')!;
    fill.run();
    expect(cellsOf(r.doc).slice(0, 3)).toEqual([2, 2, 0]);
    expect(r.labels()).toEqual(['Filled 2 blocks with c2']);
  });
});

describe('painting layers and objects', () => {
  it('a chart left without a stitch layer gets "Background" and the stroke lands on it in the same step', () => {
    const r = rig();
    r.doc.execute(addPhotoLayer({ image: { dataUrl: 'data:image/png;base64,AAAA', width: 1, height: 1 }, placement: { x: 0, y: 0, w: 10, h: 10 }, opacity: 0.5 }));
    const stack = layerStackOf(r.doc.pattern)!;
    stack.layers = stack.layers.filter((l) => l.kind !== 'stitch');
    const steps = r.labels().length;
    r.stroke([at(0, 0), at(2, 0)]);
    const after = layerStackOf(r.doc.pattern)!;
    expect(after.layers.map((l) => `${l.kind}:${l.name}`)).toContain('stitch:Background');
    expect(cellsOf(r.doc).slice(0, 3)).toEqual([2, 2, 2]);
    expect(r.labels().slice(steps)).toEqual(['Drew 3 blocks in c2']);
  });

  it('an erase stroke also takes away the fractional stitches of its squares, in one step', () => {
    const pattern = chart({ craft: 'crossStitch' });
    pattern.cells[1] = 2;
    const r = rig({ pattern });
    r.doc.execute(setFractional(0, 'half', 0, 3));
    r.ctl.setTool('erase');
    r.stroke([at(0, 0), at(1, 0)]);
    expect(fractionalOf(r.doc.pattern).has(0)).toBe(false);
    expect(cellsOf(r.doc)[1]).toBe(0);
    expect(r.labels().at(-1)).toBe('Erased 1 stitch');
    r.ctl.undo();
    expect(fractionalOf(r.doc.pattern).has(0)).toBe(true);
    expect(cellsOf(r.doc)[1]).toBe(2);
  });

  it('a mirrored stroke paints its images in the same step', () => {
    const r = rig();
    r.ctl.setMirror('both');
    r.stroke([at(0, 0)]);
    const painted = cellsOf(r.doc).flatMap((v, i) => (v ? [i] : []));
    expect(painted).toEqual([0, 9, 90, 99]);
    expect(r.labels()).toEqual(['Drew 4 blocks in c2']);
  });
});
