/**
 * The editor's named commands: one list per editor, in registration order,
 * so that when two commands share a key the later one wins among the enabled
 * (Enter places a floating piece, else uses the tool at the cursor; Ctrl+Left
 * pans with the canvas focused, else moves the colour).
 */
import type { CommandArgs, CommandRecord, Shortcut } from '../../commands';
import type { DisplayMode } from '../../render';
import { wordList } from '../../strings';
import { objectCommands } from './object-commands';
import type { EditorController } from '../canvas/controller';
import { BRUSH_SIZES } from '../canvas/controller';
import { SIDE_PANEL_KEYS, type MirrorMode, type ToolId } from '../ui-store';
import { toggleSidePanel, type PanelForm } from '../layout';
import { toolCommands } from './tool-commands';
import { moveColor } from '../palette-ops';
import { colorTarget, numberArg } from './command-args';
import { paletteCommands } from './palette-commands';
import { materialsCommands } from './materials-commands';
import { layerCommands } from './layer-commands';
import type { Confirm } from '../layer-ops';
import { chartSectionCommands } from './chart-section-commands';
import { instructionsCommands } from './instructions-commands';
import { chartToolCommands } from './chart-tool-commands';
import { progressCommands } from './progress-commands';
import { readAloudCommands } from './read-aloud-commands';
import { clipArtCommands } from './clip-art-commands';

/** What the editor's commands need from around the controller. */
export interface EditorCommandHost {
  /** The chart canvas holds the keyboard focus. */
  isCanvasFocused: () => boolean;
  /** The side panel's form for the editor's present size. */
  panelForm?: () => PanelForm;
  /** A yes-or-no question (deleting text asks first). */
  confirm?: Confirm;
  /** Opens the picture picker for a tracing photo; absent where there is none. */
  pickPhoto?: () => void;
}

const windowConfirm: Confirm = async (q) => typeof window !== 'undefined' && typeof window.confirm === 'function' && window.confirm([q.title, q.detail].filter(Boolean).join('\n'));

/** The host's own dialog when it offers one; the browser's confirm on a page of its own. */
const askHost = (ctl: EditorController): Confirm => (q) => (ctl.props.ask ? ctl.props.ask(q) : windowConfirm(q));

const LINUX_AND_WINDOWS = ['windows', 'linux'] as const;
const MIRROR_MODES: readonly MirrorMode[] = ['off', 'leftRight', 'topBottom', 'both'];
const RULER_UNITS = ['stitches', 'in', 'cm'] as const;
const DISPLAY_ORDER: readonly DisplayMode[] = ['blocks', 'blocksSymbols', 'symbols', 'coloredSymbols', 'virtual', 'virtualSymbols'];
const SYMBOL_TWIN: Readonly<Partial<Record<DisplayMode, DisplayMode>>> = {
  blocks: 'blocksSymbols', blocksSymbols: 'blocks', virtual: 'virtualSymbols', virtualSymbols: 'virtual',
  symbols: 'blocks', coloredSymbols: 'blocks',
};
const isFinished = (mode: DisplayMode) => mode === 'virtual' || mode === 'virtualSymbols';

const key = (k: string, flags: Omit<Shortcut, 'key'> = {}): Shortcut => ({ key: k, ...flags });

/** The view toggles act on the finished look's own copy while it shows. */
function toggleView(ctl: EditorController, plain: 'showGrid' | 'rulers', finished: 'finishedGrid' | 'finishedRulers'): void {
  ctl.store.set((s) => (isFinished(s.displayMode) ? { [finished]: !s[finished] } : { [plain]: !s[plain] }));
}

/**
 * The mode \ switches to: into the finished look keeping symbols when they
 * showed, and back out of it. Leaving `virtual` always lands on `blocks`;
 * leaving `virtualSymbols` returns to the remembered mode unless that has no
 * symbols to return to (`blocks`, a finished mode or none), then `blocksSymbols`.
 */
export function finishedToggle(mode: DisplayMode, remembered: DisplayMode | null): { displayMode: DisplayMode; modeBeforeFinished: DisplayMode | null } {
  if (mode === 'virtual') return { displayMode: 'blocks', modeBeforeFinished: null };
  if (mode === 'virtualSymbols') {
    const back = remembered && remembered !== 'blocks' && !isFinished(remembered) ? remembered : 'blocksSymbols';
    return { displayMode: back, modeBeforeFinished: null };
  }
  const withSymbols = mode === 'blocksSymbols' || mode === 'symbols' || mode === 'coloredSymbols';
  return { displayMode: withSymbols ? 'virtualSymbols' : 'virtual', modeBeforeFinished: mode };
}

function toggleFinishedLook(ctl: EditorController): void {
  ctl.store.set((s) => finishedToggle(s.displayMode, s.modeBeforeFinished));
}

/** Opens the history on its own in the side panel (showing the panel), or closes it. */
function toggleHistory(ctl: EditorController): void {
  ctl.store.set((st) => {
    if (st.historyOpen) return { historyOpen: false };
    const patch: Record<string, unknown> = { historyOpen: true, inspectorOpen: true, inspectorHidden: false, colorOpenKey: null, chartFocus: null };
    for (const k of SIDE_PANEL_KEYS) if (k !== 'historyOpen') patch[k] = false;
    return patch;
  });
}

/** The editor's command list, in registration order. */
export function editorCommands(ctl: EditorController, host: EditorCommandHost): CommandRecord[] {
  const s = () => ctl.store.get();
  const canEdit = () => ctl.canEdit();
  const focused = () => host.isCanvasFocused();
  const paletteSize = () => ctl.doc.pattern.palette.length;
  // The words the palette also finds the zoom commands by ("zoom", "fit"…), from the strings.
  const zoomWords = (name: string): string[] => wordList(ctl.t(`search.keywords.${name}`));
  const tool = (id: string, labelKey: string, toolId: ToolId, shortcuts: Shortcut[]): CommandRecord => ({
    id, labelKey, group: 'tool', shortcuts, isChecked: () => s().tool === toolId, run: () => ctl.setTool(toolId),
  });
  const cursor = (id: string, labelKey: string, shortcut: Shortcut, run: () => void, repeat = true): CommandRecord => ({
    id, labelKey, group: 'view', shortcuts: [shortcut], hidden: true, repeat, contexts: ['canvas'], isEnabled: focused, run,
  });
  const pan = (id: string, labelKey: string, shortcut: Shortcut, dx: number, dy: number): CommandRecord => ({
    id, labelKey, group: 'view', shortcuts: [shortcut], hidden: true, repeat: true, isEnabled: focused, run: () => ctl.panQuarter(dx, dy),
  });
  const moveColorCommand = (id: string, labelKey: string, k: string, step: -1 | 1): CommandRecord => ({
    id, labelKey, group: 'palette', shortcuts: [key(k, { mod: true })], contexts: ['swatch'],
    isEnabled: () => canEdit() && paletteSize() >= 2,
    disabledReasonKey: () => (!canEdit() ? ctl.editBlockedReasonKey() : paletteSize() < 2 ? 'cp.disabled.singleColor' : null),
    run: (args) => moveColor(ctl, colorTarget(ctl, args), step),
  });

  const more = toolCommands(ctl);
  const list: CommandRecord[] = [
    {
      id: 'edit.undo', labelKey: 'cmd.undo', group: 'edit', icon: 'undo-2', shortcuts: [key('z', { mod: true })], repeat: true,
      isEnabled: () => ctl.canUndo(),
      disabledReasonKey: () => (ctl.canUndo() ? null : canEdit() ? 'cp.disabled.nothingToUndo' : ctl.editBlockedReasonKey()),
      run: () => ctl.undo(),
    },
    {
      id: 'edit.redo', labelKey: 'cmd.redo', group: 'edit', icon: 'redo-2',
      shortcuts: [key('z', { mod: true, shift: true }), key('y', { mod: true, platforms: LINUX_AND_WINDOWS })], repeat: true,
      isEnabled: () => ctl.canRedo(),
      disabledReasonKey: () => (ctl.canRedo() ? null : canEdit() ? 'cp.disabled.nothingToRedo' : ctl.editBlockedReasonKey()),
      run: () => ctl.redo(),
    },
    ...more.clipboardAndSelection,
    {
      id: 'edit.commitFloat', labelKey: 'cmd.edit.commitFloat', group: 'edit', shortcuts: [key('Enter')],
      isEnabled: () => ctl.float !== null, run: () => ctl.placeFloat(),
    },
    { id: 'edit.escape', labelKey: 'cmd.edit.escape', group: 'edit', shortcuts: [key('Escape')], hidden: true, run: () => void ctl.escape() },
    tool('tool.draw', 'cmd.tool.draw', 'draw', [key('d'), key('b')]),
    tool('tool.fill', 'cmd.tool.fill', 'fill', [key('f'), key('g')]),
    tool('tool.erase', 'cmd.tool.erase', 'erase', [key('e')]),
    {
      id: 'tool.toggleEraser', labelKey: 'cmd.tool.toggleEraser', group: 'tool', shortcuts: [key('e', { shift: true })],
      isChecked: () => s().tool === 'erase', run: () => ctl.toggleEraser(),
    },
    ...more.toolsNoStitchSelect,
    tool('tool.pick', 'cmd.tool.pick', 'pick', [key('i')]),
    ...more.shapeTools,
    {
      id: 'tool.mirror', labelKey: 'cmd.tool.mirror', group: 'tool', shortcuts: [key('m')], isChecked: () => s().mirror !== 'off',
      run: (args) => {
        const mode = args?.mode;
        if (typeof mode === 'string' && (MIRROR_MODES as readonly string[]).includes(mode)) ctl.setMirror(mode as MirrorMode);
        else ctl.toggleMirror();
      },
    },
    {
      id: 'tool.brushBigger', labelKey: 'cmd.tool.brushBigger', group: 'tool', shortcuts: [key(']', { shift: true })],
      isEnabled: () => s().brushSize !== BRUSH_SIZES[BRUSH_SIZES.length - 1],
      disabledReasonKey: () => (s().brushSize === BRUSH_SIZES[BRUSH_SIZES.length - 1] ? 'cp.disabled.brushLargest' : null),
      run: () => ctl.stepBrushSize(1),
    },
    {
      id: 'tool.brushSmaller', labelKey: 'cmd.tool.brushSmaller', group: 'tool', shortcuts: [key('[', { shift: true })],
      isEnabled: () => s().brushSize !== BRUSH_SIZES[0],
      disabledReasonKey: () => (s().brushSize === BRUSH_SIZES[0] ? 'cp.disabled.brushSmallest' : null),
      run: () => ctl.stepBrushSize(-1),
    },
    {
      id: 'color.swapLastTwo', labelKey: 'cmd.color.swapLastTwo', group: 'palette', shortcuts: [key('x')],
      isEnabled: () => s().lastKey !== null && ctl.doc.pattern.palette.some((e) => e.key === s().lastKey),
      run: () => ctl.swapColors(),
    },
    { id: 'color.prev', labelKey: 'cmd.color.prev', group: 'palette', shortcuts: [key('[')], repeat: true, run: () => ctl.stepColor(-1) },
    { id: 'color.next', labelKey: 'cmd.color.next', group: 'palette', shortcuts: [key(']')], repeat: true, run: () => ctl.stepColor(1) },
    {
      id: 'color.whereUsed', labelKey: 'cmd.color.whereUsed', group: 'palette', shortcuts: [key('h')], contexts: ['swatch'],
      isChecked: () => s().highlightKey !== null, run: (args) => ctl.toggleHighlight(colorTarget(ctl, args)),
    },
    moveColorCommand('color.moveLeft', 'cmd.color.moveLeft', 'ArrowLeft', -1),
    moveColorCommand('color.moveRight', 'cmd.color.moveRight', 'ArrowRight', 1),
    {
      id: 'view.zoomIn', labelKey: 'cmd.view.zoomIn', group: 'view', icon: 'zoom-in', repeat: true,
      shortcuts: [key('=', { mod: true }), key('+', { mod: true }), key('=', { mod: true, shift: true }), key('+', { mod: true, shift: true })],
      keywords: zoomWords('zoomIn'),
      run: () => ctl.zoomIn(),
    },
    { id: 'view.zoomOut', labelKey: 'cmd.view.zoomOut', group: 'view', icon: 'zoom-out', repeat: true, shortcuts: [key('-', { mod: true })], keywords: zoomWords('zoomOut'), run: () => ctl.zoomOut() },
    { id: 'view.zoomFit', labelKey: 'cmd.view.zoomFit', group: 'view', shortcuts: [key('0', { mod: true })], keywords: zoomWords('zoomFit'), run: () => ctl.zoomFit() },
    { id: 'view.zoom100', labelKey: 'cmd.view.zoom100', group: 'view', shortcuts: [key('1', { mod: true })], keywords: zoomWords('zoom100'), run: () => ctl.zoom100() },
    { id: 'view.zoomSelection', labelKey: 'cmd.view.zoomSelection', group: 'view', shortcuts: [key('2', { mod: true })], keywords: zoomWords('zoomSelection'), run: () => ctl.zoomSelection() },
    pan('view.panLeft', 'cmd.view.panLeft', key('ArrowLeft', { mod: true }), 1, 0),
    pan('view.panRight', 'cmd.view.panRight', key('ArrowRight', { mod: true }), -1, 0),
    pan('view.panUp', 'cmd.view.panUp', key('ArrowUp', { mod: true, platforms: LINUX_AND_WINDOWS }), 0, 1),
    pan('view.panDown', 'cmd.view.panDown', key('ArrowDown', { mod: true, platforms: LINUX_AND_WINDOWS }), 0, -1),
    {
      id: 'view.finishedLook', labelKey: 'cmd.view.finishedLook', group: 'view', shortcuts: [key('\\')],
      isChecked: () => isFinished(s().displayMode), run: () => toggleFinishedLook(ctl),
    },
    {
      id: 'view.spotlight', labelKey: 'cmd.view.spotlight', group: 'view', shortcuts: [key('h', { mod: true, shift: true })],
      isChecked: () => s().spotlightOn, run: () => ctl.toggleSpotlight(),
    },
    // Commands without shortcuts.
    {
      id: 'edit.undoHistory', labelKey: 'cmd.edit.undoHistory', group: 'edit', isChecked: () => s().historyOpen,
      run: () => toggleHistory(ctl),
    },
    ...more.editWithoutKeys,
    ...more.advancedTools,
    { id: 'tool.mirrorOff', labelKey: 'cmd.tool.mirrorOff', group: 'tool', isEnabled: () => s().mirror !== 'off', run: () => ctl.setMirror('off') },
    {
      id: 'tool.straightLines', labelKey: 'cmd.tool.straightLines', group: 'tool', isChecked: () => s().straightLines,
      run: () => ctl.store.set((st) => ({ straightLines: !st.straightLines })),
    },
    {
      id: 'tool.brushSize', labelKey: 'cmd.tool.brushSize', group: 'tool', hidden: true,
      run: (args) => {
        const size = numberArg(args, 'size');
        if (size !== null && (BRUSH_SIZES as readonly number[]).includes(size)) ctl.store.set({ brushSize: size, announce: ctl.t('editor.brush.size', { n: size }) });
      },
    },
    ...layerCommands(ctl, host.confirm ?? askHost(ctl), host.pickPhoto ?? null),
    ...chartSectionCommands(ctl, () => host.panelForm?.() ?? 'docked'),
    ...more.chart,
    ...paletteCommands(ctl),
    { id: 'view.actualSize', labelKey: 'cmd.view.actualSize', group: 'view', run: () => ctl.actualSize() },
    {
      id: 'view.setZoom', labelKey: 'cmd.view.setZoom', group: 'view', hidden: true,
      run: (args) => {
        const percent = typeof args?.value === 'number' ? args.value : numberArg(args, 'percent');
        if (percent !== null && Number.isFinite(percent)) ctl.setZoomPercent(percent);
      },
    },
    {
      id: 'view.inspector', labelKey: 'cmd.view.inspector', group: 'view',
      run: () => ctl.store.set(toggleSidePanel(host.panelForm?.() ?? 'docked', s())),
    },
    { id: 'view.history', labelKey: 'cmd.view.history', group: 'view', advanced: true, isChecked: () => s().historyOpen, run: () => toggleHistory(ctl) },
    {
      id: 'view.showSymbols', labelKey: 'cmd.view.showSymbols', group: 'view',
      isChecked: () => s().displayMode !== 'blocks' && s().displayMode !== 'virtual',
      run: () => ctl.store.set((st) => ({ displayMode: SYMBOL_TWIN[st.displayMode] ?? 'blocks' })),
    },
    {
      id: 'view.displayMode', labelKey: 'cmd.view.displayMode', group: 'view', advanced: true,
      run: (args) => {
        const mode = args?.mode;
        if (typeof mode === 'string' && (DISPLAY_ORDER as readonly string[]).includes(mode)) {
          ctl.store.set({ displayMode: mode as DisplayMode });
          return;
        }
        ctl.store.set((st) => ({ displayMode: DISPLAY_ORDER[(DISPLAY_ORDER.indexOf(st.displayMode) + 1) % DISPLAY_ORDER.length]! }));
      },
    },
    {
      id: 'view.gridlines', labelKey: 'cmd.view.gridlines', group: 'view', advanced: true,
      isChecked: () => (isFinished(s().displayMode) ? s().finishedGrid : s().showGrid), run: () => toggleView(ctl, 'showGrid', 'finishedGrid'),
    },
    {
      id: 'view.majorEvery', labelKey: 'cmd.view.majorEvery', group: 'view', advanced: true, hidden: true,
      run: (args) => {
        const n = numberArg(args, 'n');
        if (n === null) return;
        const whole = Math.round(n);
        if (whole >= 2 && whole <= 100) ctl.store.set({ majorEvery: whole });
      },
    },
    {
      id: 'view.rulers', labelKey: 'cmd.view.rulers', group: 'view',
      isChecked: () => (isFinished(s().displayMode) ? s().finishedRulers : s().rulers), run: () => toggleView(ctl, 'rulers', 'finishedRulers'),
    },
    {
      id: 'view.rulerUnits', labelKey: 'cmd.view.rulerUnits', group: 'view', advanced: true, hidden: true,
      run: (args) => {
        const units = args?.units;
        if (typeof units !== 'string' || !(RULER_UNITS as readonly string[]).includes(units)) return;
        ctl.store.set((st) => ({ rulerUnits: units as (typeof RULER_UNITS)[number], ...(isFinished(st.displayMode) ? { finishedRulers: true } : { rulers: true }) }));
      },
    },
    {
      id: 'view.noStitch', labelKey: 'cmd.view.noStitch', group: 'view', isChecked: () => s().showNoStitch,
      run: () => ctl.store.set((st) => ({ showNoStitch: !st.showNoStitch })),
    },
    {
      id: 'view.c2cDiagonals', labelKey: 'cmd.view.c2cDiagonals', group: 'view',
      isEnabled: () => ctl.doc.pattern.craft === 'c2c', isChecked: () => s().showC2C,
      run: () => ctl.store.set((st) => ({ showC2C: !st.showC2C })),
    },
    { id: 'canvas.contextMenu', labelKey: 'cmd.canvas.contextMenu', group: 'view', hidden: true, run: () => ctl.keyboardContextMenu() },
    // The keyboard cursor, then Enter's second meaning.
    cursor('canvas.cursorLeft', 'cmd.canvas.cursorLeft', key('ArrowLeft'), () => ctl.arrowKey(-1, 0, false)),
    cursor('canvas.cursorRight', 'cmd.canvas.cursorRight', key('ArrowRight'), () => ctl.arrowKey(1, 0, false)),
    cursor('canvas.cursorUp', 'cmd.canvas.cursorUp', key('ArrowUp'), () => ctl.arrowKey(0, -1, false)),
    cursor('canvas.cursorDown', 'cmd.canvas.cursorDown', key('ArrowDown'), () => ctl.arrowKey(0, 1, false)),
    cursor('canvas.cursorLeft10', 'cmd.canvas.cursorLeft10', key('ArrowLeft', { shift: true }), () => ctl.arrowKey(-1, 0, true)),
    cursor('canvas.cursorRight10', 'cmd.canvas.cursorRight10', key('ArrowRight', { shift: true }), () => ctl.arrowKey(1, 0, true)),
    cursor('canvas.cursorUp10', 'cmd.canvas.cursorUp10', key('ArrowUp', { shift: true }), () => ctl.arrowKey(0, -1, true)),
    cursor('canvas.cursorDown10', 'cmd.canvas.cursorDown10', key('ArrowDown', { shift: true }), () => ctl.arrowKey(0, 1, true)),
    cursor('canvas.rowStart', 'cmd.canvas.rowStart', key('Home'), () => ctl.cursorTo('rowStart'), false),
    cursor('canvas.rowEnd', 'cmd.canvas.rowEnd', key('End'), () => ctl.cursorTo('rowEnd'), false),
    {
      ...cursor('canvas.topLeft', 'cmd.canvas.topLeft', key('Home', { mod: true, platforms: LINUX_AND_WINDOWS }), () => ctl.cursorTo('topLeft'), false),
      shortcuts: [key('Home', { mod: true, platforms: LINUX_AND_WINDOWS }), key('ArrowUp', { mod: true, platforms: ['macos'] })],
    },
    {
      ...cursor('canvas.bottomRight', 'cmd.canvas.bottomRight', key('End', { mod: true, platforms: LINUX_AND_WINDOWS }), () => ctl.cursorTo('bottomRight'), false),
      shortcuts: [key('End', { mod: true, platforms: LINUX_AND_WINDOWS }), key('ArrowDown', { mod: true, platforms: ['macos'] })],
    },
    cursor('canvas.pageUp', 'cmd.canvas.pageUp', key('PageUp'), () => ctl.pageCursor(-1)),
    cursor('canvas.pageDown', 'cmd.canvas.pageDown', key('PageDown'), () => ctl.pageCursor(1)),
    {
      id: 'canvas.apply', labelKey: 'cmd.canvas.apply', group: 'tool', shortcuts: [key('Enter')], hidden: true, contexts: ['canvas'],
      isEnabled: () => focused() && ctl.float === null, run: () => ctl.applyAtCursor(),
    },
    ...chartToolCommands(ctl),
  ];
  for (let n = 1; n <= 10; n++) {
    list.push({
      id: `color.select${n}`, labelKey: 'cmd.color.selectN', dynamicLabel: () => ({ key: 'cmd.color.selectN', vars: { n } }),
      group: 'palette', shortcuts: [key(String(n % 10))], hidden: true,
      isEnabled: () => paletteSize() >= n, run: () => ctl.selectColorAt(n),
    });
  }
  list.push(...instructionsCommands(ctl));
  list.push(...materialsCommands(ctl, () => host.panelForm?.() ?? 'docked'));
  list.push(...objectCommands(ctl));
  list.push(...progressCommands(ctl, host));
  list.push(...readAloudCommands(ctl));
  list.push(...clipArtCommands(ctl));
  return list;
}
