/**
 * The chart's right-click menus: the piece menu on a floating piece, the text
 * menu on words, the selection menu inside the selection and the square menu
 * elsewhere. Built from the shell's table of chart-menu actions for the shell's
 * menu when the host offers one, else flattened into the editor's own menu.
 */
import { deleteLayer, layerStackOf, orderedPalette, relabelEdit, selectionContains, selectionIndices, setCells } from '../../core';
// The menu-action table alone: the menus area's front door also carries the menu bar and its views, which sit above the editor.
import { chartMenuAction, CHART_MENU_DEFAULTS, type ChartMenuKind } from '../../menus/chart-menus';
import type { MenuSourceEntry } from '../../menus';
import type { ToolHost } from '../tools/tool-host';
import type { HostContextMenu } from '../host';
import { clearColorOf } from '../paint-colors';
import { textLayerIdAt } from '../text-place';
import type { EditorContextMenu, EditorMenuItem } from '../ui-store';

const AREA_ONLY = new Set(['flipH', 'flipV', 'rotateLeft', 'rotateRight', 'crop', 'zoom', 'deselect', 'outline', 'noStitch', 'closeLines']);
const COLOR_ACTIONS = new Set(['pick', 'whereUsed', 'selectAllColor', 'replaceColor', 'mergeColor']);
const INSERTIONS: Readonly<Record<string, { kind: 'row' | 'col'; offset: number }>> = Object.freeze({
  insertRowAbove: { kind: 'row', offset: 0 },
  insertRowBelow: { kind: 'row', offset: 1 },
  insertColLeft: { kind: 'col', offset: 0 },
  insertColRight: { kind: 'col', offset: 1 },
});

export interface BuiltMenu {
  host: HostContextMenu;
  own: EditorContextMenu;
}

type Square = { col: number; row: number };

/** What the menus read and run: a tool's view of the editor and the few view steps the menus offer. */
export interface MenuHost extends ToolHost {
  zoomSelection(): void;
  escape(): boolean;
  fillAt(col: number, row: number, everywhere: boolean): boolean;
}
type CommandEntry = Extract<MenuSourceEntry, { kind: 'command' }>;

/** The user's list for a menu: known actions once each, in order; a list that is not a list gives the defaults. */
function menuList(ctl: MenuHost, kind: ChartMenuKind): string[] {
  const list = kind === 'selection' ? ctl.props.selectionMenu : kind === 'piece' ? ctl.props.pieceMenu : ctl.props.textMenu;
  const out: string[] = [];
  for (const id of Array.isArray(list) ? list : CHART_MENU_DEFAULTS[kind]) {
    if (typeof id === 'string' && chartMenuAction(kind, id) && !out.includes(id)) out.push(id);
  }
  return out;
}

export function buildContextMenu(ctl: MenuHost, square: Square | null, x: number, y: number, returnFocus: HTMLElement | null): BuiltMenu | null {
  const t = ctl.t.bind(ctl);
  const pattern = ctl.doc.pattern;
  const sel = ctl.doc.selection;
  const key = square ? pattern.cells[square.row * pattern.grid.cols + square.col] ?? 0 : 0;
  const textLayer = square ? textLayerAt(ctl, square) : null;
  let label: string;
  let entries: MenuSourceEntry[];
  if (ctl.float) {
    label = t('editor.menu.piece', { name: '' }).trim();
    entries = menuList(ctl, 'piece').map((id) => commandEntry('piece', id));
  } else if (textLayer) {
    label = t('editor.menu.chart');
    entries = menuList(ctl, 'text').map((id) =>
      id === 'deleteText'
        ? { kind: 'action', label: t(chartMenuAction('text', id)!.labelKey), onSelect: () => ctl.perform(deleteLayer(textLayer.id), t('editor.history.deletedText')) }
        : commandEntry('text', id, { layerId: textLayer.id }),
    );
  } else if (square && sel && selectionContains(sel, square.col, square.row)) {
    label = t('editor.menu.selection');
    entries = menuList(ctl, 'selection').map((id) => selectionEntry(ctl, id, square, key));
  } else if (square) {
    label = t('editor.menu.chart');
    entries = menuList(ctl, 'selection').filter((id) => !AREA_ONLY.has(id)).map((id) => squareEntry(ctl, id, square, key));
  } else {
    return null;
  }
  entries.push({ kind: 'separator' }, { kind: 'command', id: 'selectionMenu.customize', labelKey: 'selectionMenu.customize' });
  const own = flatten(ctl, entries, square);
  return { host: { x, y, label, entries, returnFocus }, own: { x, y, label, items: own, returnFocus } };
}

function textLayerAt(ctl: MenuHost, square: Square): { id: string } | null {
  const id = textLayerIdAt(ctl.doc.pattern, square.col, square.row);
  return id === null ? null : { id };
}

function commandEntry(kind: ChartMenuKind, id: string, args?: Record<string, unknown>, extra: Partial<CommandEntry> = {}): CommandEntry {
  const action = chartMenuAction(kind, id)!;
  return { kind: 'command', id: action.command ?? id, labelKey: action.labelKey, ...(args ? { args } : {}), ...extra };
}

function colorEntry(ctl: MenuHost, id: string, square: Square, key: number): CommandEntry {
  return commandEntry('selection', id, { key, square }, {
    labelVars: { color: key ? ctl.colorName(key) : '' },
    ...(key ? {} : { disabled: true, disabledReasonKey: 'editor.menu.noColorHere' }),
  });
}

/** An insert entry previews the line it would add while it is highlighted. */
function insertEntry(ctl: MenuHost, id: string, square: Square): CommandEntry {
  const ins = INSERTIONS[id]!;
  const at = (ins.kind === 'row' ? square.row : square.col) + ins.offset;
  return commandEntry('selection', id, { square }, {
    onPreview: (active) => ctl.renderer?.setInsertionPreview(active ? { kind: ins.kind, at } : null),
  });
}

/** Fills squares with a colour as one step. */
function fillSquares(ctl: MenuHost, squares: number[], key: number): void {
  if (!key || squares.length === 0) return;
  const label = ctl.t('editor.history.filled', { cells: ctl.cellsText(squares.length), color: ctl.colorName(key) });
  ctl.run(label, 'setCells', () => {
    if (ctl.routeForPainting()) ctl.doc.execute(relabelEdit(setCells(squares, key), label));
  });
}

/** The colour submenu: the current colour, the chart's others, then adding one. */
function colorSubmenu(ctl: MenuHost, target: () => number[]): MenuSourceEntry {
  const t = ctl.t.bind(ctl);
  const current = ctl.store.get().currentKey;
  const entries: MenuSourceEntry[] = [];
  if (current) entries.push({ kind: 'action', label: ctl.colorName(current), onSelect: () => fillSquares(ctl, target(), current) });
  const others = orderedPalette(ctl.doc.pattern).filter((e) => e.key !== current);
  if (others.length) entries.push({ kind: 'heading', label: t('editor.menu.colorsInChart') });
  for (const e of others) entries.push({ kind: 'action', label: e.name, onSelect: () => fillSquares(ctl, target(), e.key) });
  entries.push({ kind: 'separator' }, { kind: 'action', label: t('editor.menu.addColor'), onSelect: () => ctl.fillWithAddedColor(target()) });
  return { kind: 'submenu', label: t(chartMenuAction('selection', 'color')!.labelKey), entries };
}

function selectionEntry(ctl: MenuHost, id: string, square: Square, key: number): MenuSourceEntry {
  const { cols, rows } = ctl.doc.pattern.grid;
  if (id === 'color') return colorSubmenu(ctl, () => (ctl.doc.selection ? selectionIndices(ctl.doc.selection, cols, rows) : []));
  if (COLOR_ACTIONS.has(id)) return colorEntry(ctl, id, square, key);
  if (Object.hasOwn(INSERTIONS, id)) return insertEntry(ctl, id, square);
  return commandEntry('selection', id, { square });
}

/** Outside the selection the menu acts on the pressed square only. */
function squareEntry(ctl: MenuHost, id: string, square: Square, key: number): MenuSourceEntry {
  const index = square.row * ctl.doc.pattern.grid.cols + square.col;
  if (id === 'color') return colorSubmenu(ctl, () => [index]);
  if (COLOR_ACTIONS.has(id)) return colorEntry(ctl, id, square, key);
  if (Object.hasOwn(INSERTIONS, id)) return insertEntry(ctl, id, square);
  if (id === 'erase') {
    return {
      kind: 'action',
      label: ctl.t(chartMenuAction('selection', 'erase')!.labelKey),
      onSelect: () => {
        const clear = clearColorOf(ctl.doc.pattern, ctl.doc.activeLayerId);
        const label = ctl.t('editor.history.erased', { cells: ctl.cellsText(1) });
        ctl.run(label, 'setCells', () => {
          if (ctl.routeForPainting()) ctl.doc.execute(relabelEdit(setCells([index], clear), label));
        });
      },
    };
  }
  if (id === 'cut') return commandEntry('selection', id, { square }, { labelKey: 'editor.menu.cutSquare', labelVars: { cells: ctl.cellsText(1) } });
  if (id === 'paste') return commandEntry('selection', id, { at: square }, { labelKey: 'editor.menu.pasteHere' });
  return commandEntry('selection', id, { square });
}

/** Commands the editor can carry out itself when the host offers no registry. */
function ownCommand(ctl: MenuHost, command: string, square: Square | null): (() => void) | null {
  switch (command) {
    case 'view.zoomFit': return () => ctl.zoomFit();
    case 'view.zoomSelection': return () => ctl.zoomSelection();
    case 'edit.deselect': return () => ctl.doc.setSelection(null);
    case 'edit.escape': return () => void ctl.escape();
    case 'canvas.fillHere': return square ? () => void ctl.fillAt(square.col, square.row, false) : null;
    default: return null;
  }
}

/** The editor's own menu: one level, no separators, headings or customising; the colour submenu becomes one fill entry. */
function flatten(ctl: MenuHost, entries: readonly MenuSourceEntry[], square: Square | null): EditorMenuItem[] {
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
          fillSquares(ctl, sel ? selectionIndices(sel, cols, rows) : square ? [square.row * cols + square.col] : [], current);
        },
      });
      continue;
    }
    if (e.kind === 'action') {
      items.push({ id: `action#${n}`, label: e.label, ...(e.disabled ? { disabled: true } : {}), ...(e.reason ? { reason: e.reason } : {}), run: e.onSelect });
      continue;
    }
    if (e.id === 'selectionMenu.customize') continue;
    const commands = ctl.props.commands;
    const run = commands ? () => void commands.execute(e.id, e.args) : ownCommand(ctl, e.id, square);
    if (!run) continue;
    items.push({
      id: `${e.id}#${n}`,
      label: ctl.t(e.labelKey ?? e.id, e.labelVars),
      ...(e.disabled ? { disabled: true } : {}),
      ...(e.disabledReasonKey ? { reason: ctl.t(e.disabledReasonKey) } : {}),
      run,
    });
  }
  return items;
}
