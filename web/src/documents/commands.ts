// The file and tab commands as records for the command registry: thin runs
// over the document manager, with their labels, keys and reasons when disabled.
import type { DocumentManager } from './closing';
import type { DocumentsLog, ToastRequest } from './manager-base';
import { saveChartPicture, type PictureDeps } from './picture';
import type { FilesService } from '../services/files';
import type { Lookup } from '../strings';
import { isChartTab, type ChartTab } from './tabs';

interface Keys {
  key: string;
  mod?: boolean;
  ctrl?: boolean;
  shift?: boolean;
  platforms?: readonly ('macos' | 'windows' | 'linux')[];
}

/** The shape the command registry takes. */
export interface DocumentCommand {
  id: string;
  labelKey: string;
  group: 'file' | 'app';
  shortcuts?: readonly Keys[];
  contexts?: readonly string[];
  repeat?: boolean;
  isEnabled: () => boolean;
  /** The string key of why the command cannot run, or null. */
  disabledReasonKey: () => string | null;
  run: (args?: Record<string, unknown>) => unknown;
}

export interface DocumentCommandDeps {
  files: FilesService;
  t: Lookup;
  log: DocumentsLog;
  toast(toast: ToastRequest): void;
  /** Starts editing the tab's name in the tab strip. */
  startRename?(tabId: string): void;
  /** How a tab is shown, for its picture; absent means always the flat chart. */
  pictureLook?: PictureDeps['pictureLook'];
  /** The brand mark pictures carry; absent means none. */
  brandMark?: PictureDeps['brandMark'];
}

export function activeChart(documents: DocumentManager): ChartTab | null {
  const { tabs, activeId } = documents.getSnapshot();
  const tab = tabs.find((t) => t.id === activeId);
  return isChartTab(tab) && tab.doc ? tab : null;
}

const NO_CHART = 'shell.disabled.noChart';

function activeChartDoc(documents: DocumentManager, id: string) {
  const tab = documents.getSnapshot().tabs.find((t) => t.id === id);
  return isChartTab(tab) ? tab.doc : null;
}

export function documentCommands(documents: DocumentManager, deps: DocumentCommandDeps): DocumentCommand[] {
  const chart = () => activeChart(documents);
  const needsChart = () => (chart() ? null : NO_CHART);
  const onChart = (run: (tab: ChartTab) => unknown) => () => {
    const tab = chart();
    return tab ? run(tab) : undefined;
  };
  const activeId = () => documents.getSnapshot().activeId;
  const record = (r: Omit<DocumentCommand, 'isEnabled'>): DocumentCommand => ({ ...r, isEnabled: () => r.disabledReasonKey() === null });
  const singleTab = () => (documents.getSnapshot().tabs.length < 2 ? 'shell.disabled.singleTab' : null);
  return [
    record({
      id: 'file.open',
      labelKey: 'cmd.open',
      group: 'file',
      shortcuts: [{ key: 'o', mod: true }],
      disabledReasonKey: () => null,
      run: () => {
        const active = documents.getSnapshot().tabs.find((x) => x.id === activeId());
        return documents.openWithPicker(active?.kind === 'start' ? active.id : undefined);
      },
    }),
    record({
      id: 'file.save',
      labelKey: 'cmd.save',
      group: 'file',
      shortcuts: [{ key: 's', mod: true }],
      disabledReasonKey: needsChart,
      run: onChart((tab) => documents.saveNow(tab.id)),
    }),
    record({
      id: 'file.saveAs',
      labelKey: 'cmd.saveAs',
      group: 'file',
      shortcuts: [{ key: 's', mod: true, shift: true }],
      disabledReasonKey: () => {
        const tab = chart();
        if (!tab) return NO_CHART;
        return tab.readOnly === 'newerVersion' || tab.readOnly === 'incompleteFile' ? 'cp.disabled.readOnly' : null;
      },
      run: onChart((tab) => documents.saveAs(tab.id)),
    }),
    record({
      id: 'file.closeTab',
      labelKey: 'cmd.closeTab',
      group: 'file',
      shortcuts: [{ key: 'w', mod: true }, { key: 'F4', ctrl: true, platforms: ['windows', 'linux'] }],
      disabledReasonKey: () => (activeId() ? null : NO_CHART),
      run: () => {
        const id = activeId();
        return id ? documents.closeTab(id) : undefined;
      },
    }),
    record({
      id: 'file.reopenTab',
      labelKey: 'cmd.reopenTab',
      group: 'file',
      shortcuts: [{ key: 't', mod: true, shift: true }],
      disabledReasonKey: () => (documents.canReopen ? null : 'shell.disabled.noClosedTab'),
      run: () => documents.reopenClosed(),
    }),
    record({
      id: 'file.rename',
      labelKey: 'cmd.rename',
      group: 'file',
      shortcuts: [{ key: 'F2' }],
      contexts: ['tab'],
      disabledReasonKey: needsChart,
      run: (args) =>
        onChart((tab) =>
          typeof args?.name === 'string' ? documents.rename(tab.id, args.name) : deps.startRename?.(tab.id),
        )(),
    }),
    record({
      id: 'file.duplicate',
      labelKey: 'cmd.duplicate',
      group: 'file',
      contexts: ['tab'],
      disabledReasonKey: needsChart,
      run: onChart((tab) => documents.duplicate(tab.id)),
    }),
    record({
      id: 'file.showInFolder',
      labelKey: 'cmd.showInFolder',
      group: 'file',
      contexts: ['tab'],
      disabledReasonKey: () => {
        const tab = chart();
        if (!tab) return NO_CHART;
        return tab.path ? null : 'shell.disabled.saveFirst';
      },
      run: onChart((tab) => (tab.path ? deps.files.reveal(tab.path) : undefined)),
    }),
    record({
      id: 'file.savePicture',
      labelKey: 'cmd.savePicture',
      group: 'file',
      disabledReasonKey: needsChart,
      run: onChart((tab) =>
        saveChartPicture(tab, deps).catch((err: unknown) => {
          deps.log.error('chart.picture.failed', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
          deps.toast({ message: deps.t('documents.saveFailed.other') });
        }),
      ),
    }),
    record({
      id: 'file.revert',
      labelKey: 'cmd.revert',
      group: 'file',
      disabledReasonKey: () => {
        const tab = chart();
        if (!tab) return NO_CHART;
        if (tab.readOnly) return 'revert.disabled.readOnly';
        if (tab.trackingLocked) return 'revert.disabled.tracking';
        return tab.canRevert ? null : 'revert.disabled.unchanged';
      },
      run: onChart(async (tab) => {
        if (!(await documents.revertToOpened(tab.id))) return false;
        const doc = activeChartDoc(documents, tab.id);
        deps.toast({
          message: deps.t('revert.done'),
          action: { label: deps.t('revert.undo'), run: () => void doc?.undo() },
        });
        return true;
      }),
    }),
    record({
      id: 'app.nextTab',
      labelKey: 'cmd.nextTab',
      group: 'app',
      repeat: true,
      shortcuts: [{ key: 'Tab', ctrl: true }, { key: ']', mod: true, shift: true, platforms: ['macos'] }],
      disabledReasonKey: singleTab,
      run: () => documents.cycle(1),
    }),
    record({
      id: 'app.prevTab',
      labelKey: 'cmd.prevTab',
      group: 'app',
      repeat: true,
      shortcuts: [{ key: 'Tab', ctrl: true, shift: true }, { key: '[', mod: true, shift: true, platforms: ['macos'] }],
      disabledReasonKey: singleTab,
      run: () => documents.cycle(-1),
    }),
  ];
}
