// The seven application menus and how they are built from the registry.
import { setMode } from '../commands';
import type { SettingsStore } from '../settings';
import { stripMnemonic } from '../strings';
import { commandShown, resolveEntries, type ResolveContext } from './resolve';
import { runTextAction, TEXT_ACTIONS, type TextActionHooks } from './text-actions';
import type { AppMenu, MenuSourceEntry } from './types';

export interface AppMenuSpec {
  id: string;
  labelKey: string;
  items: readonly string[];
  /** Simple mode appends the offer to turn on advanced mode. */
  advancedHint?: boolean;
}

const ZOOM_PRESETS = [10, 25, 33, 50, 67, 100, 150, 200, 300, 400, 600, 800, 1200, 1600] as const;
const SEE_COLORS_AS = ['normal', 'protan', 'deutan', 'tritan', 'gray'] as const;

export const APP_MENUS: readonly AppMenuSpec[] = [
  {
    id: 'file', labelKey: 'menu.file',
    items: [
      'file.newChart', 'file.newFromPhoto', 'file.portraitStudio', '[your templates]', 'file.importChart', 'file.importChartPhoto',
      'file.open', 'file.openPdf', '[open recent]', '-', 'file.save', 'file.saveAs', 'file.revert', '-', 'file.export', 'file.savePicture', 'file.shopPictures',
      'file.timelapse', 'file.buyerCopies', 'file.checkLeak', 'chart.otherSizes', 'pm.combine', 'share.sendToTesters', '-',
      'file.closeTab', 'file.reopenTab', '-', 'app.settings', '-', 'app.quit',
    ],
  },
  {
    id: 'edit', labelKey: 'menu.edit',
    items: [
      'edit.undo', 'edit.redo', 'edit.undoHistory', '-', 'edit.cut', 'edit.copy', 'edit.paste', 'edit.pastePicture', 'edit.clipArt',
      'edit.clear', '-', 'edit.selectAll', 'edit.deselect', 'edit.invertSelection', '-', 'edit.flipH', 'edit.flipV', 'edit.rotateLeft',
      'edit.rotateRight', 'layers.transform', '-', 'edit.outline', 'noStitch.markSelection',
    ],
  },
  {
    id: 'tools', labelKey: 'menu.tools', advancedHint: true,
    items: [
      'tool.draw', 'tool.fill', 'tool.erase', 'tool.noStitch', 'tool.select', 'tool.shapes', 'tool.pick', 'tool.text', '-',
      'tool.toggleEraser', 'color.swapLastTwo', 'color.showPickerAtPoint', 'tool.mirror', 'tool.straightLines', 'chart.closeLines',
      // Borders, the objects library and stitch fonts.
      '-', 'tool.border', 'objects.library', 'objects.saveMotif', 'objects.newFont', 'objects.editFont', 'objects.exportFont',
      'objects.importFont',
    ],
  },
  {
    id: 'view', labelKey: 'menu.view', advancedHint: true,
    items: [
      'view.zoomIn', 'view.zoomOut', 'view.zoomFit', 'view.zoom100', 'view.zoomSelection', '[zoom presets]', '-', 'pm.prevPiece',
      'pm.nextPiece', 'view.inspector', 'view.history', 'view.finishedLook', 'view.showSymbols', 'view.displayMode', '[see colors as]',
      'view.gridlines', 'view.rulers', 'view.noStitch', 'view.spotlight', '-', 'app.commandPalette', 'mode.toggle', 'app.fullScreen',
    ],
  },
  {
    id: 'chart', labelKey: 'menu.chart',
    items: [
      'chart.settings', 'chart.changeSize', 'chart.craft', 'chart.trim', 'chart.closeLines', '-', 'chart.addRowsColumns',
      'chart.deleteRow', 'chart.deleteCol', '-', 'chart.cropToSelection', '-', 'edit.outline', '-', 'layers.new', 'layers.addPhoto',
      'layers.duplicate', 'layers.mergeDown', 'layers.mergeAll', 'layers.showAll', 'layers.delete', '-', 'file.rename',
      'file.duplicate', 'file.showInFolder',
    ],
  },
  {
    id: 'colors', labelKey: 'menu.colors',
    items: [
      'color.add', 'color.edit', 'color.replace', 'color.merge', 'color.whereUsed', 'color.selectAll', 'color.makeBackground',
      'color.removeFromChart', 'color.delete', '-', 'color.prev', 'color.next', 'color.moveLeft', 'color.moveRight', '-',
      'color.clearUnused', '-', 'edit.outline', '-', 'color.check', 'color.myYarn', 'color.materials', 'color.useYarnFrom',
    ],
  },
  {
    id: 'help', labelKey: 'menu.help',
    items: [
      'help.center', 'help.firstChartTips', 'help.shortcuts', 'app.commandPalette', '-', 'help.sendFeedback', 'help.reportProblem',
      'help.privacy', 'help.openSource', '-', 'help.checkUpdates', 'help.about',
    ],
  },
];

export interface AppMenuContext extends ResolveContext {
  settings: SettingsStore;
  /** The active tab's rounded zoom, for the checked preset. */
  zoomPercent: () => number | null;
  hasChart: () => boolean;
  textHooks: TextActionHooks;
  /** The user's size templates, most recently used first. */
  ownedTemplates?: () => readonly { id: string; name: string }[];
  openTemplate?: (templateId: string) => void;
  /** Recent charts, newest first. */
  recentCharts?: () => readonly { name: string; path: string }[];
  openRecent?: (path: string) => void;
}

const OPEN_RECENT_ITEMS = 10;

function specialEntries(name: string, ctx: AppMenuContext): MenuSourceEntry[] {
  if (name === '[your templates]') {
    const templates = ctx.ownedTemplates?.() ?? [];
    const open = ctx.openTemplate;
    if (!templates.length || !open) return [];
    return [
      {
        kind: 'submenu',
        label: ctx.t('cmd.newFromTemplate'),
        icon: 'layout-template',
        entries: templates.map((tpl) => ({ kind: 'action' as const, label: ctx.t('tpl.menu.item', { name: tpl.name }), onSelect: () => open(tpl.id) })),
      },
    ];
  }
  if (name === '[open recent]') {
    const open = ctx.openRecent;
    if (!ctx.recentCharts || !open) return [];
    const recents = ctx.recentCharts().slice(0, OPEN_RECENT_ITEMS);
    if (!recents.length) {
      return [{ kind: 'action', label: ctx.t('cmd.openRecent'), disabled: true, reason: ctx.t('menu.noRecent'), onSelect: () => {} }];
    }
    return [
      {
        kind: 'submenu',
        label: ctx.t('cmd.openRecent'),
        entries: recents.map((r) => ({ kind: 'action' as const, label: r.name, onSelect: () => open(r.path) })),
      },
    ];
  }
  if (name === '[zoom presets]') {
    if (!ctx.registry.get('view.setZoom')) return [];
    const zoom = ctx.zoomPercent();
    const noChart = !ctx.hasChart();
    return [
      {
        kind: 'submenu',
        label: ctx.t('zoom.presets'),
        entries: ZOOM_PRESETS.map((percent) => ({
          kind: 'action' as const,
          label: ctx.t('zoom.percent', { percent }),
          checked: zoom === percent,
          disabled: noChart,
          reason: noChart ? ctx.t('shell.disabled.noChart') : null,
          onSelect: () => ctx.run('view.setZoom', { percent }),
        })),
      },
    ];
  }
  if (name === '[see colors as]') {
    return [
      {
        kind: 'submenu',
        label: ctx.t('menu.seeColorsAs'),
        entries: SEE_COLORS_AS.map((lens) => ({
          kind: 'command' as const,
          id: `view.seeColorsAs.${lens}`,
          labelKey: `colorCheck.lens.${lens}`,
        })),
      },
    ];
  }
  return [];
}

/** Entries of one menu; text-field clipboard items act on the field that had focus. */
function menuEntries(spec: AppMenuSpec, ctx: AppMenuContext, field: HTMLElement | null): MenuSourceEntry[] {
  const entries: MenuSourceEntry[] = [];
  for (const item of spec.items) {
    if (item === '-') entries.push({ kind: 'separator' });
    else if (item.startsWith('[')) entries.push(...specialEntries(item, ctx));
    else if (field && Object.prototype.hasOwnProperty.call(TEXT_ACTIONS, item)) {
      const action = TEXT_ACTIONS[item];
      entries.push({
        kind: 'action',
        label: ctx.t(action.labelKey),
        onSelect: () => void runTextAction(action.name, field, ctx.textHooks),
      });
    } else entries.push({ kind: 'command', id: item });
  }
  return entries;
}

/** Simple mode's offer of advanced mode, at the end of the menus that ask for it. */
function advancedHint(ctx: AppMenuContext): MenuSourceEntry[] {
  return [
    { kind: 'separator' },
    {
      kind: 'action',
      label: ctx.t('mode.menuHint'),
      onSelect: () => setMode(ctx, 'advanced'),
    },
  ];
}

/** A menu bar button: what the bar shows before its menu is opened. */
export interface AppMenuTitle {
  menuId: string;
  label: string;
  mnemonicIndex: number;
  mnemonic: string | null;
}

/**
 * Whether resolving these entries would give at least one item or submenu,
 * asking only whether commands are there and shown: no labels, shortcuts,
 * enabled or checked states, and it stops at the first one found.
 */
function sourceHasItem(entries: readonly MenuSourceEntry[], ctx: AppMenuContext): boolean {
  for (const entry of entries) {
    if (entry.kind === 'action') return true;
    if (entry.kind === 'submenu' && sourceHasItem(entry.entries, ctx)) return true;
    if (entry.kind === 'command' && commandShown(entry.id, ctx)) return true;
  }
  return false;
}

function specHasItem(spec: AppMenuSpec, ctx: AppMenuContext, field: HTMLElement | null): boolean {
  for (const item of spec.items) {
    if (item === '-') continue;
    if (item.startsWith('[')) {
      if (sourceHasItem(specialEntries(item, ctx), ctx)) return true;
    } else if (field && Object.prototype.hasOwnProperty.call(TEXT_ACTIONS, item)) return true;
    else if (commandShown(item, ctx)) return true;
  }
  return false;
}

function titleOf(spec: AppMenuSpec, ctx: AppMenuContext): AppMenuTitle {
  const plain = stripMnemonic(ctx.t(spec.labelKey));
  return {
    menuId: spec.id,
    label: plain.text,
    mnemonicIndex: ctx.platform === 'macos' ? -1 : plain.index,
    mnemonic: ctx.platform === 'macos' ? null : plain.letter,
  };
}

/** The titles of the menus that have something in them, without building any menu's items. */
export function appMenuTitles(ctx: AppMenuContext, field: HTMLElement | null = null): AppMenuTitle[] {
  return APP_MENUS.filter((spec) => specHasItem(spec, ctx, field)).map((spec) => titleOf(spec, ctx));
}

/** One application menu as it stands now, or null when it has nothing in it. */
export function buildAppMenu(ctx: AppMenuContext, menuId: string, field: HTMLElement | null): AppMenu | null {
  const spec = APP_MENUS.find((m) => m.id === menuId);
  if (!spec) return null;
  let items = resolveEntries(menuEntries(spec, ctx, field), ctx);
  if (!items.some((i) => i.type === 'item' || i.type === 'submenu')) return null;
  if (spec.advancedHint && ctx.mode() === 'simple') items = resolveEntries([...menuEntries(spec, ctx, field), ...advancedHint(ctx)], ctx);
  return { type: 'submenu', id: spec.id, ...titleOf(spec, ctx), disabled: false, reason: null, items };
}

/** The application menus as they stand now; empty menus are dropped. */
export function buildAppMenus(ctx: AppMenuContext, field: HTMLElement | null): AppMenu[] {
  const menus: AppMenu[] = [];
  for (const spec of APP_MENUS) {
    const menu = buildAppMenu(ctx, spec.id, field);
    if (menu) menus.push(menu);
  }
  return menus;
}
