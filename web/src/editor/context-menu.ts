/**
 * The chart's right-click menus: the piece menu on a floating piece, the text
 * menu on words, the selection menu inside the selection and the square menu
 * elsewhere. Built for the shell's menu when the host offers one, else
 * flattened into the editor's own menu.
 */
import { deleteLayer, layerStackOf, orderedPalette, relabelEdit, selectionContains, selectionIndices, setCells } from '../core';
import type { EditorController } from './controller';
import type { ContextMenuEntry, HostContextMenu } from './host';
import { clearColorOf } from './paint-colors';
import type { EditorContextMenu, EditorMenuItem } from './ui-store';

/** Action id → command it runs; actions the editor performs itself are absent. */
export const MENU_ACTION_COMMANDS: Readonly<Record<string, string>> = Object.freeze({
  cut: 'edit.cut', copy: 'edit.copy', paste: 'edit.paste', deselect: 'edit.deselect',
  pick: 'color.showPickerAtPoint', whereUsed: 'color.whereUsed', selectAllColor: 'color.selectAll', replaceColor: 'color.replace', mergeColor: 'color.merge',
  erase: 'edit.clear', noStitch: 'noStitch.markSelection', closeLines: 'chart.closeLines', outline: 'edit.outline',
  flipH: 'edit.flipH', flipV: 'edit.flipV', rotateLeft: 'edit.rotateLeft', rotateRight: 'edit.rotateRight',
  crop: 'chart.cropToSelection', zoom: 'view.zoomSelection', fillHere: 'canvas.fillHere', zoomFit: 'view.zoomFit',
  insertRowAbove: 'chart.insertRowAbove', insertRowBelow: 'chart.insertRowBelow', insertColLeft: 'chart.insertColLeft', insertColRight: 'chart.insertColRight',
  deleteRow: 'chart.deleteRowHere', deleteCol: 'chart.deleteColHere',
  place: 'edit.commitFloat', cancel: 'edit.escape', editWords: 'text.editWords',
});

export const DEFAULT_SELECTION_MENU = ['copy', 'paste', 'erase', 'color', 'closeLines', 'insertRowAbove', 'insertRowBelow', 'insertColLeft', 'insertColRight'];
export const DEFAULT_PIECE_MENU = ['place', 'rotateRight', 'flipH', 'copy', 'cancel'];
export const DEFAULT_TEXT_MENU = ['editWords', 'copy', 'deleteText'];

/** The actions each menu may hold; anything else in a user's list is left out. */
const MENU_ACTIONS = {
  selection: new Set(['cut', 'copy', 'paste', 'deselect', 'color', 'pick', 'whereUsed', 'selectAllColor', 'replaceColor', 'mergeColor', 'erase', 'noStitch',
    'closeLines', 'outline', 'flipH', 'flipV', 'rotateLeft', 'rotateRight', 'crop', 'zoom', 'fillHere', 'zoomFit', 'insertRowAbove', 'insertRowBelow',
    'insertColLeft', 'insertColRight', 'deleteRow', 'deleteCol']),
  piece: new Set(['place', 'rotateLeft', 'rotateRight', 'flipH', 'flipV', 'cancel', 'copy', 'cut']),
  text: new Set(['editWords', 'deleteText', 'copy']),
};

/** The user's list for a menu: known actions once each, in order; a list that is not a list gives the defaults. */
function menuList(list: readonly unknown[] | undefined, kind: keyof typeof MENU_ACTIONS, defaults: readonly string[]): string[] {
  if (!Array.isArray(list)) return [...defaults];
  const out: string[] = [];
  for (const id of list) if (typeof id === 'string' && MENU_ACTIONS[kind].has(id) && !out.includes(id)) out.push(id);
  return out;
}
const AREA_ONLY = new Set(['flipH', 'flipV', 'rotateLeft', 'rotateRight', 'crop', 'zoom', 'deselect', 'outline', 'noStitch', 'closeLines']);
const COLOR_ACTIONS = new Set(['pick', 'whereUsed', 'selectAllColor', 'replaceColor', 'mergeColor']);
const SQUARE_ACTIONS = new Set(['fillHere', 'insertRowAbove', 'insertRowBelow', 'insertColLeft', 'insertColRight', 'deleteRow', 'deleteCol', 'pick', 'paste', 'cut', 'copy']);
const INSERTIONS: Readonly<Record<string, { kind: string; offset: number; axis: 'row' | 'col' }>> = {
  insertRowAbove: { kind: 'row', offset: 0, axis: 'row' },
  insertRowBelow: { kind: 'row', offset: 1, axis: 'row' },
  insertColLeft: { kind: 'col', offset: 0, axis: 'col' },
  insertColRight: { kind: 'col', offset: 1, axis: 'col' },
};

export interface BuiltMenu {
  host: HostContextMenu;
  own: EditorContextMenu;
}

type Square = { col: number; row: number };

export function buildContextMenu(ctl: EditorController, square: Square | null, x: number, y: number, returnFocus: HTMLElement | null): BuiltMenu | null {
  const t = ctl.t.bind(ctl);
  const pattern = ctl.doc.pattern;
  const { cols } = pattern.grid;
  const sel = ctl.doc.selection;
  const key = square ? pattern.cells[square.row * cols + square.col] ?? 0 : 0;
  let label: string;
  let entries: ContextMenuEntry[];
  const textLayer = square ? textLayerAt(ctl, square) : null;
  if (ctl.float) {
    label = t('editor.menu.piece', { name: '' }).trim();
    entries = menuList(ctl.props.pieceMenu, 'piece', DEFAULT_PIECE_MENU).map((id) => commandEntry(ctl, id, undefined));
  } else if (textLayer) {
    label = t('editor.menu.chart');
    entries = menuList(ctl.props.textMenu, 'text', DEFAULT_TEXT_MENU).map((id) =>
      id === 'deleteText'
        ? { kind: 'action', id, label: t('selectionMenu.deleteText'), run: () => ctl.perform(deleteLayer(textLayer.id), t('editor.history.deletedText')) }
        : commandEntry(ctl, id, { layerId: textLayer.id }),
    );
  } else if (square && sel && selectionContains(sel, square.col, square.row)) {
    label = t('editor.menu.selection');
    entries = menuList(ctl.props.selectionMenu, 'selection', DEFAULT_SELECTION_MENU).flatMap((id) => selectionEntry(ctl, id, square, key));
  } else if (square) {
    label = t('editor.menu.chart');
    entries = menuList(ctl.props.selectionMenu, 'selection', DEFAULT_SELECTION_MENU).filter((id) => !AREA_ONLY.has(id)).flatMap((id) => squareEntry(ctl, id, square, key));
  } else {
    return null;
  }
  entries.push({ kind: 'separator' }, { kind: 'command', command: 'selectionMenu.customize', label: t('editor.menu.customize') });
  const own = flatten(ctl, entries, square);
  return { host: { x, y, label, entries, returnFocus }, own: { x, y, label, items: own, returnFocus } };
}

function textLayerAt(ctl: EditorController, square: Square): { id: string } | null {
  const stack = layerStackOf(ctl.doc.pattern);
  if (!stack) return null;
  const at = stack.sourceIndexAt(square.row * stack.cols + square.col);
  const layer = at >= 0 ? stack.layers[at] : undefined;
  return layer?.kind === 'text' ? { id: layer.id } : null;
}

function actionLabel(ctl: EditorController, id: string, color?: string): string {
  return ctl.t(`selectionMenu.${id}`, color !== undefined ? { color } : undefined);
}

function commandEntry(ctl: EditorController, id: string, args: unknown, extra: Partial<{ label: string; disabled: boolean; reason: string }> = {}): ContextMenuEntry {
  return { kind: 'command', command: Object.hasOwn(MENU_ACTION_COMMANDS, id) ? MENU_ACTION_COMMANDS[id]! : id, ...(args !== undefined ? { args } : {}), label: extra.label ?? actionLabel(ctl, id), ...extra };
}

function colorEntry(ctl: EditorController, id: string, square: Square, key: number): ContextMenuEntry {
  const name = key ? ctl.colorName(key) : '';
  return commandEntry(ctl, id, { key, square }, {
    label: actionLabel(ctl, id, name),
    ...(key ? {} : { disabled: true, reason: ctl.t('editor.menu.noColorHere') }),
  });
}

/** The colour submenu: fills the target squares with a chosen colour. */
function colorSubmenu(ctl: EditorController, target: () => number[]): ContextMenuEntry {
  const t = ctl.t.bind(ctl);
  const current = ctl.store.get().currentKey;
  const fill = (key: number) => () => {
    const squares = target();
    if (squares.length === 0) return;
    const label = t('editor.history.filled', { cells: ctl.cellsText(squares.length), color: ctl.colorName(key) });
    ctl.run(label, 'setCells', () => {
      if (ctl.routeForPainting()) ctl.doc.execute(relabelEdit(setCells(squares, key), label));
    });
  };
  const entries: ContextMenuEntry[] = [];
  const ordered = orderedPalette(ctl.doc.pattern);
  if (current) entries.push({ kind: 'action', id: `color#${current}`, label: ctl.colorName(current), run: fill(current) });
  const others = ordered.filter((e) => e.key !== current);
  if (others.length) entries.push({ kind: 'heading', label: t('editor.menu.colorsInChart') });
  for (const e of others) entries.push({ kind: 'action', id: `color#${e.key}`, label: e.name, run: fill(e.key) });
  entries.push({ kind: 'separator' }, { kind: 'action', id: 'addColor', label: t('editor.menu.addColor'), run: () => ctl.store.set({ addColorOpen: true, addColorSeed: null }) });
  return { kind: 'submenu', label: t('selectionMenu.color'), entries };
}

function selectionEntry(ctl: EditorController, id: string, square: Square, key: number): ContextMenuEntry[] {
  const { cols, rows } = ctl.doc.pattern.grid;
  if (id === 'color') return [colorSubmenu(ctl, () => (ctl.doc.selection ? selectionIndices(ctl.doc.selection, cols, rows) : []))];
  if (COLOR_ACTIONS.has(id)) return [colorEntry(ctl, id, square, key)];
  return [commandEntry(ctl, id, SQUARE_ACTIONS.has(id) || Object.hasOwn(INSERTIONS, id) ? { square } : undefined)];
}

function squareEntry(ctl: EditorController, id: string, square: Square, key: number): ContextMenuEntry[] {
  const cols = ctl.doc.pattern.grid.cols;
  const index = square.row * cols + square.col;
  if (id === 'color') return [colorSubmenu(ctl, () => [index])];
  if (COLOR_ACTIONS.has(id)) return [colorEntry(ctl, id, square, key)];
  if (id === 'erase') {
    return [{
      kind: 'action', id, label: actionLabel(ctl, 'erase'),
      run: () => {
        const clear = clearColorOf(ctl.doc.pattern, ctl.doc.activeLayerId);
        const label = ctl.t('editor.history.erased', { cells: ctl.cellsText(1) });
        ctl.run(label, 'setCells', () => {
          if (ctl.routeForPainting()) ctl.doc.execute(relabelEdit(setCells([index], clear), label));
        });
      },
    }];
  }
  if (id === 'cut') return [commandEntry(ctl, id, { square }, { label: ctl.t('editor.menu.cutSquare', { cells: ctl.cellsText(1) }) })];
  if (id === 'paste') return [commandEntry(ctl, id, { at: square }, { label: ctl.t('editor.menu.pasteHere') })];
  return [commandEntry(ctl, id, { square })];
}

/** Commands the editor can carry out itself when the host offers no registry. */
function ownCommand(ctl: EditorController, command: string, square: Square | null): (() => void) | null {
  switch (command) {
    case 'view.zoomFit': return () => ctl.zoomFit();
    case 'view.zoomSelection': return () => ctl.zoomSelection();
    case 'edit.deselect': return () => ctl.doc.setSelection(null);
    case 'edit.escape': return () => ctl.escape();
    case 'canvas.fillHere': return square ? () => ctl.fillAt(square.col, square.row, false) : null;
    default: return null;
  }
}

/** The editor's own menu: one level, no separators, headings or customising; the colour submenu becomes one fill entry. */
function flatten(ctl: EditorController, entries: readonly ContextMenuEntry[], square: Square | null): EditorMenuItem[] {
  const items: EditorMenuItem[] = [];
  const { cols, rows } = ctl.doc.pattern.grid;
  for (const [n, e] of entries.entries()) {
    if (e.kind === 'separator' || e.kind === 'heading') continue;
    if (e.kind === 'submenu') {
      const current = ctl.store.get().currentKey;
      items.push({
        id: `fill#${n}`,
        label: ctl.t('editor.menu.fillSelection'),
        disabled: !current,
        run: () => {
          const sel = ctl.doc.selection;
          const squares = sel ? selectionIndices(sel, cols, rows) : square ? [square.row * cols + square.col] : [];
          if (!current || squares.length === 0) return;
          const label = ctl.t('editor.history.filled', { cells: ctl.cellsText(squares.length), color: ctl.colorName(current) });
          ctl.run(label, 'setCells', () => {
            if (ctl.routeForPainting()) ctl.doc.execute(relabelEdit(setCells(squares, current), label));
          });
        },
      });
      continue;
    }
    if (e.kind === 'action') {
      items.push({ id: e.id, label: e.label, ...(e.disabled ? { disabled: true } : {}), ...(e.reason ? { reason: e.reason } : {}), run: e.run });
      continue;
    }
    if (e.command === 'selectionMenu.customize') continue;
    const commands = ctl.props.commands;
    const own = ownCommand(ctl, e.command, square);
    const run = commands ? () => void commands.run(e.command, e.args) : own;
    if (!run) continue;
    items.push({ id: `${e.command}#${n}`, label: e.label ?? e.command, ...(e.disabled ? { disabled: true } : {}), ...(e.reason ? { reason: e.reason } : {}), run });
  }
  return items;
}

/** The line an insert entry would add, previewed while the entry is highlighted. */
export function insertionPreviewFor(actionCommand: string, square: Square): { kind: string; at: number } | null {
  const id = Object.keys(INSERTIONS).find((k) => MENU_ACTION_COMMANDS[k] === actionCommand);
  if (!id) return null;
  const ins = INSERTIONS[id]!;
  return { kind: ins.kind, at: (ins.axis === 'row' ? square.row : square.col) + ins.offset };
}
