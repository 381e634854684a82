// What the command palette offers of the open and recent charts: each open
// chart tab to switch to, and the first 12 recent charts that are not open.
import type { Lookup } from '../strings';
import type { DocumentManager } from './closing';
import type { RecentsStore } from './recents';

export const PALETTE_RECENTS = 12;

export interface ChartPaletteEntry {
  id: string;
  label: string;
  keywords: string[];
  group: 'files';
  caption: string;
  icon: 'file-text' | 'folder-open';
  run: () => unknown;
}

export function chartPaletteEntries(documents: DocumentManager, recents: RecentsStore | null, t: Lookup): ChartPaletteEntry[] {
  const entries: ChartPaletteEntry[] = [];
  const openPaths = new Set<string>();
  for (const tab of documents.getSnapshot().tabs) {
    if (tab.kind !== 'chart') continue;
    if (tab.path) openPaths.add(tab.path);
    entries.push({
      id: `tab:${tab.id}`,
      label: tab.name,
      keywords: tab.path ? [tab.fileName] : [],
      group: 'files',
      caption: t('tabs.label'),
      icon: 'file-text',
      run: () => documents.activate(tab.id),
    });
  }
  const recent = (recents?.list() ?? []).filter((e) => !openPaths.has(e.path)).slice(0, PALETTE_RECENTS);
  for (const entry of recent) {
    entries.push({
      id: `recent:${entry.path}`,
      label: entry.name,
      keywords: [entry.path],
      group: 'files',
      caption: t('cp.group.recent'),
      icon: 'folder-open',
      run: () => documents.openPath(entry.path, { source: 'palette' }),
    });
  }
  return entries;
}
