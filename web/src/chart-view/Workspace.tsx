// The document frame: the tab bar over the open tabs and one chart view per
// chart tab, each with its status bar. It reads the document manager's
// snapshot and asks it for everything that changes a tab.
import { Suspense, useEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import type { Core } from '../core-record/core';
import { useStore } from '../core-record/core-context';
import type { Theme } from '../render';
import { articleAddress, openHelp } from '../help';
import { TabBar, type TabBarDocuments, type TabBarTab } from '../tabs';
import type { Density } from '../theme';
import type { PdfTab } from '../documents/tabs';
import type { ChartViewDocuments, ChartViewTab } from './contract';
import { ChartViewChunk, StatusBarChunk } from './view-module';

type WorkspaceTab = TabBarTab | (ChartViewTab & Extract<TabBarTab, { kind: 'chart' }>);

export interface WorkspaceDocuments extends TabBarDocuments, ChartViewDocuments {
  getSnapshot(): { tabs: readonly WorkspaceTab[]; activeId: string | null };
  subscribe(listener: () => void): () => void;
}

export interface WorkspaceProps {
  core: Core;
  documents: WorkspaceDocuments;
  density: Density;
  renderTheme: Partial<Theme>;
  /** The start page, shown while the start tab is active. */
  start: ReactNode;
  /** The document manager's notice for a tab. */
  notice?: (tabId: string) => ReactNode;
  /** The reader of a PDF tab; every PDF tab keeps its reader, shown while active. */
  pdf?: (tab: PdfTab, active: boolean) => ReactNode;
  memoryFiles?: boolean;
}

// The chart view and its status bar come with the first chart tab (view-module.ts).
const ChartView = ChartViewChunk;
const StatusBar = StatusBarChunk;

const isChart = (tab: WorkspaceTab | undefined): tab is ChartViewTab & Extract<TabBarTab, { kind: 'chart' }> => tab?.kind === 'chart';

/** "Fix" in a status bar moves to the first button of its tab's notice area. */
function focusNotice(tabId: string): void {
  document.getElementById(`panel-${tabId}`)?.querySelector<HTMLElement>('.ql-chart-view__notices button')?.focus();
}

export function Workspace({ core, documents, density, renderTheme, start, notice, memoryFiles, pdf }: WorkspaceProps) {
  const snapshot = useSyncExternalStore(documents.subscribe, documents.getSnapshot);
  const recents = useSyncExternalStore(
    (l) => core.recents.subscribe(l),
    () => core.recents.get(),
  );
  useStore(core.settings);
  const active = snapshot.tabs.find((t) => t.id === snapshot.activeId);
  const activeChartId = isChart(active) ? active.id : null;

  // The first-chart tips come back for the active chart on request.
  useEffect(
    () =>
      core.registry.register([
        {
          id: 'help.firstChartTips',
          labelKey: 'cmd.firstChartTips',
          group: 'help',
          // Without a chart the tips live in the help centre's article.
          run: () => {
            if (activeChartId) core.overlays.showFirstChartTips(activeChartId);
            else return openHelp(
              { openUrl: (url) => core.services.shell.openUrl(url), t: core.t, toast: (message) => void core.overlays.showToast({ message }) },
              articleAddress('your-first-chart'),
            );
          },
        },
      ]),
    [core, activeChartId],
  );

  const charts = useMemo(() => snapshot.tabs.filter(isChart), [snapshot.tabs]);
  return (
    <>
      <TabBar
        core={core}
        snapshot={snapshot}
        documents={documents}
        memoryFiles={memoryFiles}
        activeCraft={isChart(active) ? (active.doc?.pattern.craft ?? null) : null}
        recents={recents}
        openRecent={(path) => void core.documents.openPath(path, { source: 'recent' })}
      />
      {active?.kind === 'start' && start}
      {pdf && snapshot.tabs.filter((tab): tab is PdfTab => tab.kind === 'pdf').map((tab) => pdf(tab, tab.id === snapshot.activeId))}
      <Suspense fallback={null}>
        {charts.map((tab) => (
          <ChartView
            key={tab.id}
            core={core}
            tab={tab}
            active={tab.id === snapshot.activeId}
            documents={documents}
            density={density}
            renderTheme={renderTheme}
            labelledBy={`tab-${tab.id}`}
            notice={notice?.(tab.id)}
            statusBar={<StatusBar core={core} tabId={tab.id} tab={tab} pattern={tab.doc?.pattern ?? null} onFix={() => focusNotice(tab.id)} />}
          />
        ))}
      </Suspense>
    </>
  );
}
