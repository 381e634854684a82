// Sharing in one window: its two commands, and the background sync of the
// active chart tab, restarted whenever the active tab, its chart or its share
// records change, and stopped when the tab is left or the chart closed.
import type { Core } from '../core-record/core';
import { progressStore } from '../progress';
import { ActiveSync, snapshotRowCount, type ShareSnapshot, type ShareStore } from '../share';
import { shareCommands } from './commands';
import { activeChart, shareStoreFor, trySnapshot, type ActiveChart } from './sharing';

function syncedChart(core: Core, store: ShareStore, chart: ActiveChart & { clientId: string }) {
  let cached: { revision: number; snapshot: ShareSnapshot | null } | null = null;
  const snapshot = () => {
    const revision = chart.doc.revision;
    if (cached?.revision !== revision) {
      const title = store.test(chart.clientId)?.title || chart.name;
      cached = { revision, snapshot: trySnapshot(core, chart, { title }) };
    }
    return cached.snapshot;
  };
  return {
    clientId: chart.clientId,
    subject: chart.subject,
    rowCount: () => {
      const s = snapshot();
      return s ? snapshotRowCount(s) : chart.doc.pattern.grid.rows;
    },
    unit: (): 'rows' | 'diagonals' => (chart.doc.pattern.craft === 'c2c' ? 'diagonals' : 'rows'),
    snapshot,
    rowNumber: (index: number) => snapshot()?.rows[index]?.n ?? index + 1,
  };
}

export function startSharing(core: Core, store: ShareStore = shareStoreFor(core)): () => void {
  const endCommands = core.registry.register(
    shareCommands({
      config: () => store.config,
      hasChart: () => activeChart(core) !== null,
      openDialog: (dialog) => core.overlays.openDialog(dialog),
    }),
  );
  const endConfig = core.remoteConfig.subscribe(() => core.registry.notifyStateChanged());
  const progress = progressStore(core.services, core.log);

  let running: { key: string; stop: () => void } | null = null;
  const refresh = () => {
    const chart = activeChart(core);
    const c = chart?.clientId ?? null;
    const key = chart && c ? `${chart.tabId}|${c}|${chart.subject.key}|${store.test(c) ? 't' : ''}${store.follow(c) ? 'f' : ''}|${store.enabled}` : '';
    if (running?.key === key) return;
    running?.stop();
    running = null;
    if (!chart || !c || !store.enabled) return;
    const sync = new ActiveSync({
      store,
      clock: { setTimeout: (fn, ms) => window.setTimeout(fn, ms), clearTimeout: (h) => window.clearTimeout(h as number) },
      chart: syncedChart(core, store, { ...chart, clientId: c }),
      toast: (message, vars) => void core.overlays.showToast({ message: core.t(message, vars) }),
    });
    let revision = chart.doc.revision;
    const endDoc = chart.doc.subscribe((_notices, doc) => {
      if (doc.revision === revision || doc.inTransaction) return;
      revision = doc.revision;
      sync.chartChanged();
    });
    const endProgress = progress.subscribe((changed) => {
      if (changed === chart.subject.key) sync.progressChanged();
    });
    sync.start();
    running = {
      key,
      stop: () => {
        sync.stop();
        endDoc();
        endProgress();
      },
    };
  };
  const endDocuments = core.documents.subscribe(refresh);
  const endStore = store.subscribe(refresh);
  const endRemote = core.remoteConfig.subscribe(refresh);
  refresh();
  return () => {
    running?.stop();
    running = null;
    endDocuments();
    endStore();
    endRemote();
    endConfig();
    endCommands();
  };
}
