// The file and tab commands, as plain runs over the document manager; the
// command registry gives them names, labels and keys.
import type { DocumentManager } from './closing';
import type { DocumentsLog, ToastRequest } from './manager-base';
import { saveChartPicture } from './picture';
import type { FilesService } from '../services/files';
import type { Lookup } from '../strings';
import { isChartTab, type ChartTab } from './tabs';

export interface DocumentCommand {
  id: string;
  run(): unknown;
  /** Null when the command can run, else why it cannot. */
  disabledReason(): string | null;
}

export interface DocumentCommandDeps {
  files: FilesService;
  t: Lookup;
  log: DocumentsLog;
  toast(toast: ToastRequest): void;
  /** Starts editing the tab's name in the tab strip. */
  startRename?(tabId: string): void;
}

export function activeChart(documents: DocumentManager): ChartTab | null {
  const { tabs, activeId } = documents.getSnapshot();
  const tab = tabs.find((t) => t.id === activeId);
  return isChartTab(tab) && tab.doc ? tab : null;
}

export function documentCommands(documents: DocumentManager, deps: DocumentCommandDeps): DocumentCommand[] {
  const { t } = deps;
  const chart = () => activeChart(documents);
  const needsChart = () => (chart() ? null : t('documents.disabled.noChart'));
  const onChart = (run: (tab: ChartTab) => unknown) => () => {
    const tab = chart();
    return tab ? run(tab) : undefined;
  };
  const activeId = () => documents.getSnapshot().activeId;
  return [
    {
      id: 'file.open',
      run: () => {
        const id = activeId();
        const active = documents.getSnapshot().tabs.find((x) => x.id === id);
        return documents.openWithPicker(active?.kind === 'start' ? active.id : undefined);
      },
      disabledReason: () => null,
    },
    { id: 'file.save', run: onChart((tab) => documents.saveNow(tab.id)), disabledReason: needsChart },
    {
      id: 'file.saveAs',
      run: onChart((tab) => documents.saveAs(tab.id)),
      disabledReason: () => {
        const tab = chart();
        if (!tab) return t('documents.disabled.noChart');
        return tab.readOnly === 'newerVersion' || tab.readOnly === 'incompleteFile' ? t('documents.readOnly') : null;
      },
    },
    {
      id: 'file.closeTab',
      run: () => {
        const id = activeId();
        return id ? documents.closeTab(id) : undefined;
      },
      disabledReason: () => (activeId() ? null : t('documents.disabled.noChart')),
    },
    {
      id: 'file.reopenTab',
      run: () => documents.reopenClosed(),
      disabledReason: () => (documents.canReopen ? null : t('documents.reopen.none')),
    },
    {
      id: 'file.rename',
      run: onChart((tab) => deps.startRename?.(tab.id)),
      disabledReason: needsChart,
    },
    { id: 'file.duplicate', run: onChart((tab) => documents.duplicate(tab.id)), disabledReason: needsChart },
    {
      id: 'file.showInFolder',
      run: onChart((tab) => (tab.path ? deps.files.reveal(tab.path) : undefined)),
      disabledReason: () => {
        const tab = chart();
        if (!tab) return t('documents.disabled.noChart');
        return tab.path ? null : t('documents.disabled.saveFirst');
      },
    },
    {
      id: 'file.savePicture',
      run: onChart((tab) =>
        saveChartPicture(tab, deps).catch((err: unknown) => {
          deps.log.error('chart.picture.failed', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
          deps.toast({ message: t('documents.saveFailed.other') });
        }),
      ),
      disabledReason: needsChart,
    },
    { id: 'app.nextTab', run: () => documents.cycle(1), disabledReason: () => null },
    { id: 'app.prevTab', run: () => documents.cycle(-1), disabledReason: () => null },
  ];
}
