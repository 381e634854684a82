// What the tab bar reads of the open tabs and asks of the document manager.
// Shaped after the manager's published snapshot so it can be handed in as it stands.
export type SaveStateWord = 'saved' | 'saving' | 'failed' | 'conflict' | 'readOnly' | 'idle';

export interface TabSave {
  state: SaveStateWord;
  lastSavedAt: number | null;
  savingSince: number | null;
}

export type TabBarTab =
  | { kind: 'start'; id: string }
  | { kind: 'pdf'; id: string; name: string; path: string }
  | { kind: 'chart'; id: string; name: string; path: string | null; unsaved: boolean; readOnly: string | null; save: TabSave };

export interface TabBarSnapshot {
  tabs: readonly TabBarTab[];
  activeId: string | null;
}

export interface TabBarDocuments {
  activate(id: string): void;
  closeTab(id: string): unknown;
  closeOthers?(id: string): unknown;
  rename?(id: string, name: string): unknown;
  openNewPattern?(): unknown;
}

/** A recent chart as the compact tab menu lists it. */
export interface TabBarRecent {
  path: string;
  name: string;
}
