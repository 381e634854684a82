// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandRegistry, KeyboardDispatcher, disabledReasonOf, isCommandEnabled, type CommandRecord } from '../../../src/commands';
import { orderedPalette, setCells } from '../../../src/core';
import { bindEditorCommands, editorCommands, runEditorCommand } from '../../../src/editor';
import { at, chart, rig, type Rig } from './harness';
import { finishedToggle } from '../../../src/editor/commands/editor-commands';
import { MoveFloat } from '../../../src/editor/tools/floats';
import { chooseStyle } from '../../../src/editor/panels/chart-section';

interface Setup {
  r: Rig;
  registry: CommandRegistry;
  list: CommandRecord[];
  canvas: HTMLElement;
  field: HTMLInputElement;
  frames: (() => void)[];
  press(init: KeyboardEventInit, on?: HTMLElement): KeyboardEvent;
  settle(): Promise<void>;
  unbind(): void;
  onAdvancedOnly: ReturnType<typeof vi.fn>;
}

let cleanup: (() => void) | null = null;
afterEach(() => {
  cleanup?.();
  cleanup = null;
  document.body.innerHTML = '';
});

function setup(options: Parameters<typeof rig>[0] = {}): Setup {
  const r = rig(options);
  document.body.innerHTML = '<canvas tabindex="0"></canvas><input type="text">';
  const canvas = document.querySelector('canvas')!;
  const field = document.querySelector('input')!;
  const registry = new CommandRegistry();
  const list = editorCommands(r.ctl, { isCanvasFocused: () => document.activeElement === canvas });
  const frames: (() => void)[] = [];
  const unbind = bindEditorCommands(r.ctl, registry, list, { requestFrame: (run) => frames.push(run), cancelFrame: () => {} });
  const onAdvancedOnly = vi.fn();
  const dispatcher = new KeyboardDispatcher(
    { registry, platform: 'linux', mode: () => 'advanced', guardBrowserKeys: true, onAdvancedOnly, activateMenuBar: () => {}, openMenuByMnemonic: () => false },
    window,
  );
  cleanup = () => {
    dispatcher.dispose();
    unbind();
  };
  canvas.focus();
  return {
    r, registry, list, canvas, field, frames, unbind, onAdvancedOnly,
    press(init, on = document.activeElement as HTMLElement) {
      const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      on.dispatchEvent(event);
      return event;
    },
    settle: async () => {
      await Promise.resolve();
      await Promise.resolve();
    },
  };
}

const order = (s: Setup) => orderedPalette(s.r.doc.pattern).map((e) => e.key);

describe('editor keys on Linux', () => {
  it('Enter places a floating piece, else uses the tool at the cursor only with the canvas focused', async () => {
    const s = setup();
    const place = vi.fn();
    s.r.ctl.float = { place: () => { s.r.ctl.float = null; place(); }, cancel: () => {} };
    s.r.ctl.setCursor(3, 4);
    s.press({ key: 'Enter', code: 'Enter' });
    await s.settle();
    expect(place).toHaveBeenCalledOnce();
    expect(s.r.doc.pattern.cells[4 * 10 + 3]).toBe(0);

    s.press({ key: 'Enter', code: 'Enter' });
    await s.settle();
    expect(s.r.doc.pattern.cells[4 * 10 + 3]).toBe(s.r.ctl.store.get().currentKey);

    s.r.doc.undo();
    s.field.focus();
    s.press({ key: 'Enter', code: 'Enter' });
    await s.settle();
    expect(s.r.doc.pattern.cells[4 * 10 + 3]).toBe(0);
  });

  it('Ctrl+Left pans with the canvas focused and otherwise moves the colour; Ctrl+Up pans, Ctrl+Home goes to the corner', async () => {
    const s = setup();
    s.r.ctl.store.set({ currentKey: 2 });
    s.press({ key: 'ArrowLeft', code: 'ArrowLeft', ctrlKey: true });
    s.press({ key: 'ArrowUp', code: 'ArrowUp', ctrlKey: true });
    await s.settle();
    expect(s.r.renderer.calls.filter((c) => c.startsWith('panBy'))).toEqual(['panBy 50 0', 'panBy 0 50']);
    expect(order(s)).toEqual([1, 2, 3]);

    s.r.ctl.setCursor(5, 5);
    s.press({ key: 'Home', code: 'Home', ctrlKey: true });
    await s.settle();
    expect(s.r.ctl.store.get().cursor).toEqual({ col: 0, row: 0 });

    document.body.focus();
    s.canvas.blur();
    s.press({ key: 'ArrowLeft', code: 'ArrowLeft', ctrlKey: true }, document.body);
    await s.settle();
    expect(order(s)).toEqual([2, 1, 3]);
    expect(s.r.labels()).toEqual(['Reordered colors']);
  });

  it('arrows, Shift+arrows, Home/End and Page keys move the cursor only while the canvas has the focus', async () => {
    const s = setup({ pattern: chart({ cols: 30, rows: 30 }) });
    s.r.ctl.setCursor(15, 15);
    const cases: [KeyboardEventInit, { col: number; row: number }][] = [
      [{ key: 'ArrowRight', code: 'ArrowRight' }, { col: 16, row: 15 }],
      [{ key: 'ArrowDown', code: 'ArrowDown', shiftKey: true }, { col: 16, row: 25 }],
      [{ key: 'Home', code: 'Home' }, { col: 0, row: 25 }],
      [{ key: 'End', code: 'End' }, { col: 29, row: 25 }],
      [{ key: 'PageUp', code: 'PageUp' }, { col: 29, row: 6 }],
      [{ key: 'End', code: 'End', ctrlKey: true }, { col: 29, row: 29 }],
    ];
    for (const [init, where] of cases) {
      s.press(init);
      await s.settle();
      expect(s.r.ctl.store.get().cursor, JSON.stringify(init)).toEqual(where);
    }
    s.field.focus();
    s.press({ key: 'ArrowLeft', code: 'ArrowLeft' });
    await s.settle();
    expect(s.r.ctl.store.get().cursor).toEqual({ col: 29, row: 29 });
  });

  it('in a text field "d" types and Ctrl+Z stays with the field, while Ctrl+0 still fits the chart', async () => {
    const s = setup();
    s.r.ctl.setTool('fill');
    s.r.stroke([at(1, 1)]);
    s.field.focus();
    const d = s.press({ key: 'd', code: 'KeyD' });
    const undo = s.press({ key: 'z', code: 'KeyZ', ctrlKey: true });
    s.press({ key: '0', code: 'Digit0', ctrlKey: true });
    await s.settle();
    expect(d.defaultPrevented).toBe(false);
    expect(undo.defaultPrevented).toBe(false);
    expect(s.r.ctl.store.get().tool).toBe('fill');
    expect(s.r.doc.history.position).toBe(1);
    expect(s.r.renderer.calls.at(-1)).toBe('zoomToFit');
  });

  it('D, E, F, I pick tools; Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y each move the history one step', async () => {
    const s = setup();
    const tools: string[] = [];
    for (const [k, code] of [['e', 'KeyE'], ['f', 'KeyF'], ['i', 'KeyI'], ['d', 'KeyD']]) {
      s.press({ key: k, code });
      await s.settle();
      tools.push(s.r.ctl.store.get().tool);
    }
    expect(tools).toEqual(['erase', 'fill', 'pick', 'draw']);
    s.r.stroke([at(1, 1), at(3, 1)]);
    s.r.stroke([at(1, 2), at(3, 2)]);
    const positions: number[] = [];
    for (const init of [
      { key: 'z', code: 'KeyZ', ctrlKey: true },
      { key: 'z', code: 'KeyZ', ctrlKey: true },
      { key: 'Z', code: 'KeyZ', ctrlKey: true, shiftKey: true },
      { key: 'y', code: 'KeyY', ctrlKey: true },
    ]) {
      s.press(init);
      await s.settle();
      positions.push(s.r.doc.history.position);
    }
    expect(positions).toEqual([1, 0, 1, 2]);
  });

  it('holding "]" keeps stepping colours, holding Shift+] changes the brush once; "4" with three colours does nothing', async () => {
    const s = setup();
    s.r.ctl.store.set({ currentKey: 1 });
    s.press({ key: ']', code: 'BracketRight' });
    s.press({ key: ']', code: 'BracketRight', repeat: true });
    await s.settle();
    expect(s.r.ctl.store.get().currentKey).toBe(3);
    s.press({ key: '}', code: 'BracketRight', shiftKey: true });
    s.press({ key: '}', code: 'BracketRight', shiftKey: true, repeat: true });
    s.press({ key: '}', code: 'BracketRight', shiftKey: true, repeat: true });
    await s.settle();
    expect(s.r.ctl.store.get().brushSize).toBe(2);

    s.press({ key: '4', code: 'Digit4' });
    await s.settle();
    expect(s.r.ctl.store.get().currentKey).toBe(3);
    s.press({ key: '2', code: 'Numpad2' });
    await s.settle();
    expect(s.r.ctl.store.get().currentKey).toBe(2);
  });

  it('Escape leaves the pick tool for the tool before it; a held key does not repeat Escape', async () => {
    const s = setup();
    s.r.ctl.setTool('fill');
    s.r.ctl.setTool('pick');
    s.press({ key: 'Escape', code: 'Escape', repeat: true });
    await s.settle();
    expect(s.r.ctl.store.get().tool).toBe('pick');
    s.press({ key: 'Escape', code: 'Escape' });
    await s.settle();
    expect(s.r.ctl.store.get().tool).toBe('fill');
  });
});

describe('editor command arguments and states', () => {
  const run = (s: Setup, id: string, args?: Record<string, unknown>) => s.registry.execute(id, args);

  it('takes only the brush sizes and major-gridline spacings it knows', async () => {
    const s = setup();
    const cases: [string, Record<string, unknown>, 'brushSize' | 'majorEvery', number][] = [
      ['tool.brushSize', { size: 4 }, 'brushSize', 1],
      ['tool.brushSize', { size: Number.NaN }, 'brushSize', 1],
      ['tool.brushSize', { size: '5' }, 'brushSize', 1],
      ['tool.brushSize', { size: 5 }, 'brushSize', 5],
      ['view.majorEvery', { n: 1 }, 'majorEvery', 10],
      ['view.majorEvery', { n: 101 }, 'majorEvery', 10],
      ['view.majorEvery', { n: Infinity }, 'majorEvery', 10],
      ['view.majorEvery', JSON.parse('{"__proto__": {"n": 7}}'), 'majorEvery', 10],
      ['view.majorEvery', { n: 7.4 }, 'majorEvery', 7],
    ];
    for (const [id, args, field, expected] of cases) {
      await run(s, id, args);
      expect(s.r.ctl.store.get()[field], `${id} ${JSON.stringify(args)}`).toBe(expected);
    }
  });

  it('"Pick color at point" is labelled and answers: the given square, else the eyedropper for the next press', async () => {
    const pattern = chart({ keys: [1, 2, 3] });
    pattern.cells[2 * 10 + 4] = 3;
    const s = setup({ pattern });
    expect(s.r.ctl.t(s.registry.get('color.showPickerAtPoint')!.labelKey)).toBe('Pick color at p&oint');
    await run(s, 'color.showPickerAtPoint', { key: 3, square: { col: 4, row: 2 } });
    expect(s.r.ctl.store.get().currentKey).toBe(3);
    await run(s, 'color.showPickerAtPoint');
    expect(s.r.ctl.store.get().tool).toBe('pick');
  });

  it('gridlines and rulers toggle the finished look’s own copies while it shows', async () => {
    const s = setup();
    await run(s, 'view.finishedLook');
    expect(s.r.ctl.store.get().displayMode).toBe('virtual');
    await run(s, 'view.gridlines');
    await run(s, 'view.rulers');
    expect(s.r.ctl.store.get()).toMatchObject({ showGrid: true, finishedGrid: true, rulers: false, finishedRulers: true });
    await run(s, 'view.finishedLook');
    await run(s, 'view.gridlines');
    expect(s.r.ctl.store.get()).toMatchObject({ displayMode: 'blocks', showGrid: false, finishedGrid: true });
  });

  it('the finished-look key round trips between the chart modes and the finished look by the remembered mode', async () => {
    const s = setup({ pattern: chart({ craft: 'graphghan' }) });
    const trip = async (from: string, styleInside: 'color' | 'colorSymbols' | null) => {
      s.r.ctl.store.set({ displayMode: from as never, modeBeforeFinished: null });
      await run(s, 'view.finishedLook');
      const inside = s.r.ctl.store.get().displayMode;
      if (styleInside) s.r.ctl.store.set(chooseStyle(s.r.ctl.store.get(), styleInside) ?? {});
      await run(s, 'view.finishedLook');
      return [inside, s.r.ctl.store.get().displayMode, s.r.ctl.store.get().modeBeforeFinished];
    };
    expect(await trip('symbols', null)).toEqual(['virtualSymbols', 'symbols', null]);
    expect(await trip('coloredSymbols', null)).toEqual(['virtualSymbols', 'coloredSymbols', null]);
    expect(await trip('blocksSymbols', null)).toEqual(['virtualSymbols', 'blocksSymbols', null]);
    expect(await trip('blocks', null)).toEqual(['virtual', 'blocks', null]);
    // Colour + symbols chosen inside: the remembered blocks has no symbols to go back to.
    expect(await trip('blocks', 'colorSymbols')).toEqual(['virtual', 'blocksSymbols', null]);
    // Colour chosen inside from symbols: leaving virtual lands on blocks.
    expect(await trip('symbols', 'color')).toEqual(['virtualSymbols', 'blocks', null]);
  });

  it('leaving virtualSymbols with nothing or a finished mode remembered shows blocks with symbols', () => {
    expect(finishedToggle('virtualSymbols', null).displayMode).toBe('blocksSymbols');
    expect(finishedToggle('virtualSymbols', 'virtual').displayMode).toBe('blocksSymbols');
    expect(finishedToggle('virtual', 'symbols').displayMode).toBe('blocks');
  });

  it('explains why undo, redo, brush and colour order are unavailable', () => {
    const s = setup({ pattern: chart({ keys: [1] }) });
    const reason = (id: string) => disabledReasonOf(s.registry.get(id)!);
    expect([reason('edit.undo'), reason('edit.redo'), reason('tool.brushSmaller'), reason('tool.brushBigger'), reason('color.moveLeft')]).toEqual([
      'cp.disabled.nothingToUndo', 'cp.disabled.nothingToRedo', 'cp.disabled.brushSmallest', null, 'cp.disabled.singleColor',
    ]);
    s.r.ctl.setProps({ ...s.r.ctl.props, readOnly: true });
    expect([reason('edit.undo'), reason('color.moveLeft')]).toEqual(['cp.disabled.readOnly', 'cp.disabled.readOnly']);
  });

  it('registers in one call in list order, ends the merge group before each run, refreshes once a frame, and leaves cleanly', async () => {
    const s = setup();
    expect(s.registry.list().map((c) => c.id)).toEqual(s.list.map((c) => c.id));
    expect(new Set(s.list.map((c) => c.id)).size).toBe(s.list.length);
    const ends = vi.spyOn(s.r.doc, 'endMergeGroup');
    await run(s, 'view.zoomIn');
    expect(ends).toHaveBeenCalledOnce();
    s.frames.length = 0;
    s.r.ctl.store.set({ brushSize: 2 });
    s.r.ctl.store.set({ brushSize: 3 });
    expect(s.frames).toHaveLength(1);
    const notify = vi.spyOn(s.registry, 'notifyStateChanged');
    s.frames[0]!();
    expect(notify).toHaveBeenCalledOnce();
    s.unbind();
    expect(s.registry.list()).toEqual([]);
    expect(ends).toHaveBeenCalledTimes(2);
  });

  it('a lifted selection moving refreshes no command state; its first move and placing it do', () => {
    const s = setup();
    const runFrames = () => {
      const n = s.frames.length;
      while (s.frames.length) s.frames.shift()!();
      return n;
    };
    s.r.ctl.setTool('select');
    s.r.doc.setSelection({ col: 1, row: 1, cols: 2, rows: 2, mask: new Uint8Array(4).fill(1) });
    runFrames();
    const lifted = MoveFloat.lift(s.r.ctl)!;
    lifted.nudge(1, 0);
    // The first move takes the squares from their place: the chart changed.
    expect(runFrames()).toBe(1);
    lifted.nudge(1, 0);
    lifted.nudge(0, 1);
    expect([s.r.doc.selection?.col, s.r.doc.selection?.row, runFrames()]).toEqual([3, 2, 0]);
    s.r.ctl.placeFloat();
    expect([s.r.doc.selection, runFrames()]).toEqual([null, 1]);
  });

  it('squares written during a stroke refresh no command state; its start and its end do', () => {
    const s = setup();
    const runFrames = () => {
      const n = s.frames.length;
      while (s.frames.length) s.frames.shift()!();
      return n;
    };
    runFrames();
    s.r.doc.beginTransaction('Draw', 'setCells');
    expect(runFrames()).toBe(1);
    for (let i = 0; i < 5; i++) s.r.doc.execute(setCells([i], 2));
    expect(runFrames()).toBe(0);
    s.r.doc.commit();
    expect(runFrames()).toBe(1);
    expect(isCommandEnabled(s.registry.get('edit.undo')!)).toBe(true);
  });

  it('runs from the editor’s own buttons through the registry when active, else its own enabled definition', async () => {
    const s = setup();
    const execute = vi.spyOn(s.registry, 'execute');
    await runEditorCommand(s.list, s.registry, true, 'tool.fill');
    expect(execute).toHaveBeenCalledWith('tool.fill', undefined);
    expect(s.r.ctl.store.get().tool).toBe('fill');
    expect(await runEditorCommand(s.list, undefined, false, 'tool.brushSmaller')).toBe(false);
    expect(await runEditorCommand(s.list, undefined, false, 'tool.draw')).toBe(true);
    expect(s.r.ctl.store.get().tool).toBe('draw');
  });
});
