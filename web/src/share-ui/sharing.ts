// The sharing of one window: one share client and one share store, made on
// first use, and what the dialogs need to know about the active chart.
import type { Core } from '../core-record/core';
import type { ChartDocument } from '../core';
import { isChartTab } from '../documents';
import { progressStore, type SubjectKind } from '../progress';
import { problemText } from './use-share';
import {
  createEditorShareRecord,
  createShareClient,
  isClientPatternId,
  shareConfigOf,
  ShareStore,
  snapshotForSharing,
  type ProgressSubject,
  type EditorShareRecord,
  type ShareCredential,
  type SharingTexts,
  type ShareSnapshot,
} from '../share';

/**
 * The bearer credential for the maker's web service. This version has no
 * sign-in, so there is none and every call fails at once, sending nothing.
 */
export const noCredential: ShareCredential = () => null;

/**
 * Builds with test hooks only: a credential the test harness puts on the page,
 * so that tests can talk to a stand-in service. Never logged or shown.
 */
export const testBuildCredential: ShareCredential = () => {
  const page = globalThis as { __quilloraTestBuild?: boolean; __quilloraShareCredential?: unknown };
  return page.__quilloraTestBuild === true && typeof page.__quilloraShareCredential === 'string' ? page.__quilloraShareCredential : null;
};

const perServices = new WeakMap<object, ShareStore>();

export function shareStoreFor(core: Core, credential: ShareCredential = testBuildCredential): ShareStore {
  let store = perServices.get(core.services);
  if (!store) {
    store = new ShareStore({
      client: createShareClient(core.services.api, credential),
      storage: core.services.storage,
      log: core.log,
      config: () => shareConfigOf((core.remoteConfig.config().flags as Record<string, unknown>).share),
      progress: progressStore(core.services, core.log),
    });
    perServices.set(core.services, store);
    void store.load();
  }
  return store;
}

export interface ActiveChart {
  tabId: string;
  doc: ChartDocument;
  name: string;
  /** The client pattern id, or null when the chart's id cannot be shared. */
  clientId: string | null;
  subject: ProgressSubject;
}

export function chartOfTab(core: Core, tabId: string | null): ActiveChart | null {
  const tab = core.documents.getSnapshot().tabs.find((t) => t.id === tabId);
  if (!isChartTab(tab) || !tab.doc) return null;
  const id = tab.doc.pattern.id;
  const kind: SubjectKind = 'chart';
  return {
    tabId: tab.id,
    doc: tab.doc,
    name: tab.name,
    clientId: isClientPatternId(id) ? id : null,
    subject: { kind, key: tab.path ?? tab.id, name: tab.doc.pattern.meta?.title || tab.name },
  };
}

export const activeChart = (core: Core): ActiveChart | null => chartOfTab(core, core.documents.getSnapshot().activeId);

/** The chart's sharing snapshot, or null when the chart cannot be shared as it is. */
export function trySnapshot(core: Core, chart: ActiveChart, texts: SharingTexts): ShareSnapshot | null {
  try {
    return snapshotForSharing(chart.doc.pattern, core.settings.get().instructionFormat, texts);
  } catch (error) {
    core.log.warn('share.snapshotRefused', { message: error instanceof Error ? error.message.slice(0, 120) : 'unknown' });
    return null;
  }
}

/** Copies a link to the clipboard and says so. The link itself is never logged. */
export async function copyLink(core: Core, url: string): Promise<void> {
  const shell = core.services.shell as { copyText?(text: string): Promise<boolean> };
  if (await shell.copyText?.(url).catch(() => false)) void core.overlays.showToast({ message: core.t('share.send.copied'), kind: 'success' });
}

const editorRecords = new WeakMap<object, Map<string, EditorShareRecord>>();

/** The share record handed to a chart tab's editor, one per tab. */
export function editorShareRecordFor(core: Core, tabId: string, store: ShareStore = shareStoreFor(core)): EditorShareRecord {
  let records = editorRecords.get(core);
  if (!records) {
    records = new Map();
    editorRecords.set(core, records);
  }
  const made = records.get(tabId);
  if (made) return made;
  const progress = progressStore(core.services, core.log);
  const subject = () => chartOfTab(core, tabId)?.subject ?? null;
  const record = createEditorShareRecord({
    store,
    clientId: () => chartOfTab(core, tabId)?.clientId ?? null,
    progress: () => {
      const s = subject();
      return s ? progress.get(s.key) : null;
    },
    subscribeProgress: (listener) => progress.subscribe((key) => key === subject()?.key && listener()),
    putProgress: (r) => {
      const s = subject();
      if (s) progress.put(s.kind, s.key, s.name, r);
    },
    sendUpdate: async (c) => {
      const chart = chartOfTab(core, tabId);
      const test = store.test(c);
      const snapshot = chart && test ? trySnapshot(core, chart, { title: test.title }) : null;
      const result = snapshot ? await store.sendUpdate(c, snapshot) : null;
      void core.overlays.showToast(
        result?.ok ? { message: core.t('share.send.updated'), kind: 'success' } : { message: problemText(core, result && !result.ok ? result.problem : { kind: 'bad' }), kind: 'error' },
      );
      return result?.ok === true;
    },
    runCommand: (id) => void core.registry.execute(id),
  });
  records.set(tabId, record);
  return record;
}
