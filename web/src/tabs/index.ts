/** The tab bar over the open charts. */
export { TabBar, tabLabel, switcherEntries, SWITCHER_RECENTS, type TabBarProps } from './TabBar';
export type { SaveStateWord, TabBarDocuments, TabBarRecent, TabBarSnapshot, TabBarTab, TabSave } from './contract';
export { hasUnsavedWork, renameTarget, rovingIndex, saveIndicatorOf, type SaveIndicator } from './save-indicator';
export { useCommand } from './use-command';
