// Menus: the application menus and the in-window menu bar, context menus,
// the chart's right-click menus and their customiser, the shortcuts list.
export * from './types';
export { resolveEntries, tidySeparators } from './resolve';
export type { ResolveContext } from './resolve';
export { APP_MENUS, appMenuTitles, buildAppMenu, buildAppMenus } from './app-menus';
export type { AppMenuSpec, AppMenuContext, AppMenuTitle } from './app-menus';
export { runTextAction, TEXT_ACTIONS } from './text-actions';
export { placeMenu } from './placement';
export type { MenuAnchor } from './placement';
export { MenuPopup, nextIndex, letterTarget, SUBMENU_OPEN_MS, SUBMENU_CLOSE_MS } from './MenuPopup';
export { MenuBar } from './MenuBar';
export { ContextMenuHost, useDismissOutside } from './ContextMenuHost';
export { useContextMenu, openContextMenu, openMoreMenu, contextResolveContext } from './context-binding';
export { CHART_MENU_ACTIONS, CHART_MENU_DEFAULTS, CHART_MENU_SETTING, chartMenuAction, chartMenuEntries } from './chart-menus';
export type { ChartMenuKind, ChartMenuAction } from './chart-menus';
export { SelectionMenuDialog, dropIndex, moveItem } from './SelectionMenuDialog';
export { ShortcutsDialog, shortcutSections } from './ShortcutsDialog';
export type { ShortcutSection } from './ShortcutsDialog';
