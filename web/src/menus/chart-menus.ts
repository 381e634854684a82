// The chart's three right-click menus: which command each action runs, its
// label and group, and the entries a menu is built from.
import { DEFAULT_PIECE_MENU, DEFAULT_SELECTION_MENU, DEFAULT_TEXT_MENU } from '../settings';
import type { MenuSourceEntry } from './types';

export type ChartMenuKind = 'selection' | 'piece' | 'text';

export interface ChartMenuAction {
  id: string;
  group: string;
  /** The command it runs, or null where the editor performs the action itself. */
  command: string | null;
  labelKey: string;
}

const a = (group: string, id: string, command: string | null, labelKey: string): ChartMenuAction => ({ id, group, command, labelKey });

export const CHART_MENU_ACTIONS: Readonly<Record<ChartMenuKind, readonly ChartMenuAction[]>> = {
  selection: [
    a('edit', 'cut', 'edit.cut', 'selection.cut'),
    a('edit', 'copy', 'edit.copy', 'selection.copy'),
    a('edit', 'paste', 'edit.paste', 'selection.paste'),
    a('edit', 'deselect', 'edit.deselect', 'selection.deselect'),
    a('color', 'color', null, 'selectionMenu.color'),
    a('color', 'pick', 'color.showPickerAtPoint', 'selectionMenu.pick'),
    a('color', 'whereUsed', 'color.whereUsed', 'context.whereUsed'),
    a('color', 'selectAllColor', 'color.selectAll', 'context.selectAllColor'),
    a('color', 'replaceColor', 'color.replace', 'context.replaceColor'),
    a('color', 'mergeColor', 'color.merge', 'context.mergeColor'),
    a('tools', 'erase', 'edit.clear', 'selectionMenu.erase'),
    a('tools', 'noStitch', 'noStitch.markSelection', 'selectionMenu.noStitch'),
    a('tools', 'closeLines', 'chart.closeLines', 'selectionMenu.closeLines'),
    a('tools', 'outline', 'edit.outline', 'selectionMenu.outline'),
    a('turn', 'flipH', 'edit.flipH', 'selectionMenu.flipH'),
    a('turn', 'flipV', 'edit.flipV', 'selectionMenu.flipV'),
    a('turn', 'rotateLeft', 'edit.rotateLeft', 'selectionMenu.rotateLeft'),
    a('turn', 'rotateRight', 'edit.rotateRight', 'selectionMenu.rotateRight'),
    a('chart', 'crop', 'chart.cropToSelection', 'selectionMenu.crop'),
    a('chart', 'zoom', 'view.zoomSelection', 'selectionMenu.zoom'),
    a('chart', 'fillHere', 'canvas.fillHere', 'selectionMenu.fillHere'),
    a('chart', 'zoomFit', 'view.zoomFit', 'selectionMenu.zoomFit'),
    a('chart', 'insertRowAbove', 'chart.insertRowAbove', 'selectionMenu.insertRowAbove'),
    a('chart', 'insertRowBelow', 'chart.insertRowBelow', 'selectionMenu.insertRowBelow'),
    a('chart', 'insertColLeft', 'chart.insertColLeft', 'selectionMenu.insertColLeft'),
    a('chart', 'insertColRight', 'chart.insertColRight', 'selectionMenu.insertColRight'),
    a('chart', 'deleteRow', 'chart.deleteRowHere', 'selectionMenu.deleteRow'),
    a('chart', 'deleteCol', 'chart.deleteColHere', 'selectionMenu.deleteCol'),
  ],
  piece: [
    a('piece', 'place', 'edit.commitFloat', 'selectionMenu.place'),
    a('piece', 'rotateLeft', 'edit.rotateLeft', 'selectionMenu.rotateLeft'),
    a('piece', 'rotateRight', 'edit.rotateRight', 'selectionMenu.rotateRight'),
    a('piece', 'flipH', 'edit.flipH', 'selectionMenu.flipH'),
    a('piece', 'flipV', 'edit.flipV', 'selectionMenu.flipV'),
    a('piece', 'cancel', 'edit.escape', 'selectionMenu.cancel'),
    a('edit', 'copy', 'edit.copy', 'selection.copy'),
    a('edit', 'cut', 'edit.cut', 'selection.cut'),
  ],
  text: [
    a('text', 'editWords', 'text.editWords', 'layers.menu.changeWords'),
    a('text', 'deleteText', null, 'selectionMenu.deleteText'),
    a('edit', 'copy', 'edit.copy', 'selection.copy'),
  ],
};

export const CHART_MENU_SETTING: Readonly<Record<ChartMenuKind, 'selectionMenu' | 'pieceMenu' | 'textMenu'>> = {
  selection: 'selectionMenu',
  piece: 'pieceMenu',
  text: 'textMenu',
};

export const CHART_MENU_DEFAULTS: Readonly<Record<ChartMenuKind, readonly string[]>> = {
  selection: DEFAULT_SELECTION_MENU,
  piece: DEFAULT_PIECE_MENU,
  text: DEFAULT_TEXT_MENU,
};

export function chartMenuAction(kind: ChartMenuKind, id: string): ChartMenuAction | undefined {
  return CHART_MENU_ACTIONS[kind].find((action) => action.id === id);
}

/**
 * The entries of one chart menu in the user's order, ending with the
 * customise item. Actions the editor performs itself come as ready entries.
 */
export function chartMenuEntries(
  kind: ChartMenuKind,
  order: readonly string[],
  t: (key: string) => string,
  own: Readonly<Record<string, Omit<Extract<MenuSourceEntry, { kind: 'action' }>, 'kind' | 'label'>>> = {},
  args?: Record<string, unknown>,
): MenuSourceEntry[] {
  const entries: MenuSourceEntry[] = [];
  for (const id of order) {
    const action = chartMenuAction(kind, id);
    if (!action) continue;
    if (action.command) entries.push({ kind: 'command', id: action.command, labelKey: action.labelKey, args });
    else if (Object.prototype.hasOwnProperty.call(own, id)) entries.push({ kind: 'action', label: t(action.labelKey), ...own[id] });
  }
  entries.push({ kind: 'separator' }, { kind: 'command', id: 'selectionMenu.customize', labelKey: 'selectionMenu.customize' });
  return entries;
}
