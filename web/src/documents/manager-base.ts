// The document manager's state: the published tabs, the per-chart runtimes,
// file keys, the chains that serialise its steps, and what counts as unsaved.
import { fraction, type ProgressStore } from '../progress';
import type { ChartDocument, ChangeNotice, Pattern } from '../core';
import type { ChartReadResult, SerializeRequest, SerializeResult } from '../format';
import type { FilesService } from '../services/files';
import type { Os } from '../services/shellServices';
import type { Lookup } from '../strings';
import type { ChartLocks, RecoveryJournal, RevertCopies } from '../recovery';
import { AutosaveScheduler, type AutosaveOptions } from './autosave';
import type { TimelapseRecorder } from '../timelapse/recorder';
import { Chain } from './chain';
import { loadFailure, loadOnce, type LoadOnce } from '../core/load-once';
import { afterNextPaint } from '../render/after-paint';
import type { PieceParts } from './garment-tab';
import { fileKeyOf } from './file-key';
import type { RecentsStore } from './recents';
import {
  isChartTab,
  type ChartTab,
  type Notice,
  type ReadOnlyReason,
  type SaveInfo,
  type StartTab,
  type Tab,
  type TabsSnapshot,
} from './tabs';

/** The chart core's chunk as the manager sees it (a type only: naming it loads nothing). */
export type ChartKit = typeof import('./chart-kit');

export interface DocumentsLog {
  info(event: string, fields?: Record<string, unknown>): void;
  warn(event: string, fields?: Record<string, unknown>): void;
  error(event: string, fields?: Record<string, unknown>): void;
}

export interface Serializer {
  serialize(request: SerializeRequest): Promise<SerializeResult>;
  deserialize(bytes: Uint8Array): Promise<ChartReadResult>;
  dispose(): void;
}

export interface ToastRequest {
  message: string;
  kind?: 'success' | 'info' | 'error';
  action?: { label: string; run: () => void };
}

export interface SaveChangesItem {
  id: string;
  name: string;
  isNew: boolean;
}

/** What the manager asks of the interface; each is optional until the interface connects. */
export interface DocumentsUi {
  chartReady?(tabId: string): void;
  toast?(toast: ToastRequest): void;
  announce?(text: string): void;
  confirmSaveChanges?(items: SaveChangesItem[]): Promise<'save' | 'discard' | 'cancel'>;
  confirmCloseUnsaved?(name: string): Promise<'saveElsewhere' | 'close' | 'cancel'>;
  /** Settles the editor's live edits (a stroke in progress) before a save reads the chart. */
  settleLiveEdits?(tabId: string): void;
  importChartFile?(path: string, name: string, replaceTabId?: string): void;
  importChartExtensions?: readonly string[];
  importChartPhoto?(path: string, name: string): void;
  importChartPhotoExtensions?: readonly string[];
  /** The user's time-lapse switch: when off, charts opened from now on record nothing until resumed. */
  timelapseRecording?(): boolean;
}

/**
 * The keeper of recovery copies. Until one is connected there is no recovery
 * copy to write, so a due copy counts as written.
 */
export type RecoveryKeeper = Pick<
  RecoveryJournal,
  | 'upsert'
  | 'setThumbnail'
  | 'writeSnapshot'
  | 'clearSnapshot'
  | 'remove'
  | 'flush'
  | 'settled'
  | 'lastGoodAt'
  | 'hasSnapshot'
  | 'park'
  | 'endCleanly'
  | 'resolve'
  | 'readSnapshot'
>;

/** The chart leases the manager asks for; without them every chart is writable. */
export type LeaseKeeper = Pick<ChartLocks, 'acquireLease' | 'verify' | 'release' | 'releaseAll' | 'onLost' | 'heldKeys'>;
export type RevertKeeper = Pick<RevertCopies, 'keep' | 'read' | 'latestFor'>;

export interface DocumentManagerOptions {
  files: FilesService;
  os: Os;
  setWindowTitle?: (title: string) => Promise<void> | void;
  t: Lookup;
  log: DocumentsLog;
  recents?: RecentsStore | null;
  /** The store of worked rows: records follow a chart saved under another name and hold still while it closes. */
  progress?: ProgressStore | null;
  serializer: Serializer;
  recovery?: RecoveryKeeper | null;
  locks?: LeaseKeeper | null;
  revert?: RevertKeeper | null;
  autosave?: AutosaveOptions;
  newId?: () => string;
  now?: () => number;
  ui?: DocumentsUi;
  /** Loads the chart core's chunk; tests give their own. */
  loadKit?: () => Promise<ChartKit>;
}

export interface ChartRuntime {
  scheduler: AutosaveScheduler;
  unsubscribe: () => void;
  thumbnail: Uint8Array | null;
  lastThumbAt: number;
  verbatim: Uint8Array | null;
  assets: Map<string, Uint8Array>;
  extraEntries: Map<string, Uint8Array>;
  openedBytes: Uint8Array | null;
  /** The revert copy taken at the first change after opening. */
  revertEntry: import('../recovery').RevertEntry | null;
  lastMtime: number | null;
  /** The last save could not read the file's new time: read it before the next save. */
  mtimeUnread: boolean;
  lastChangeAt: number;
  onDisk: boolean;
  startedBlank: boolean;
  recoveredUnsaved: boolean;
  rawRecoveryBytes: Uint8Array | null;
  recoveryDirty: boolean;
  recoveryFailures: number;
  savesWaiting: number;
  saveQueue: Chain;
  /** Leases arrive with chart locks; until then no lease is ever held. */
  leased: boolean;
  exclusiveFirstWrite: boolean;
  /** A garment's pieces after the first: their assets and carried-over entries. */
  garmentParts: Map<string, PieceParts>;
  /** Keep the time-lapse journals while the chart is edited: one for a chart, one per piece of a garment (by piece key; "" for a chart). */
  recorders: Map<string, TimelapseRecorder>;
  /** The recorders whose journal changed since it was last put among the entries. */
  journalsDirty: Set<string>;
  /** The chart's written bands are being packed in tasks of their own, ahead of the next copy. */
  packingAhead: boolean;
}

export const APP_NAME_KEY = '{appName}';
const RECOVERY_THUMBNAIL_MAX_AGE_MS = 60_000;
/** The longest task of packing a chart's bands ahead of a copy: well inside a frame. */
const PACK_AHEAD_SLICE_MS = 4;
/** Tasks a save or recovery copy packs due bands in before it packs the rest itself (a whole 2000 × 2000 chart with five layers is about 30). */
const PACK_BEFORE_COPY_ROUNDS = 200;

/** A failure's message with every path replaced, for the log. */
export function scrubbedDetail(message: string): string {
  return message
    .replace(/(?:[A-Za-z]:)?[\\/].*?(?= \(os error| \(code|$)/g, '<path>')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, 120);
}

function randomId(): string {
  return crypto.randomUUID();
}

export function pngDataUrl(bytes: Uint8Array | null | undefined): string | null {
  if (!bytes || bytes.byteLength === 0) return null;
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:image/png;base64,${btoa(text)}`;
}

export function savedInfo(state: SaveInfo['state'], lastSavedAt: number | null): SaveInfo {
  return { state, lastSavedAt, savingSince: null, error: null };
}

export class DocumentsBase {
  protected snapshot: TabsSnapshot = { tabs: [], activeId: null };
  private readonly listeners: (() => void)[] = [];
  private lastTitle: string | null = null;
  protected readonly runtimes = new Map<string, ChartRuntime>();
  protected readonly tabKeys = new Map<string, string>();
  protected readonly opening = new Map<string, Promise<string | null>>();
  protected readonly reservedNames = new Set<string>();
  protected readonly closed: string[] = [];
  protected readonly allocationTail = new Chain();
  protected readonly exclusiveTail = new Chain();
  protected quitPreparation: { result: Promise<boolean>; cleaning: boolean } | null = null;
  protected shutDownForQuit = false;
  protected readonly files: FilesService;
  protected readonly os: Os;
  protected readonly t: Lookup;
  protected readonly log: DocumentsLog;
  protected readonly recents: RecentsStore | null;
  protected readonly progress: ProgressStore | null;
  protected readonly serializer: Serializer;
  protected recovery: RecoveryKeeper | null;
  protected locks: LeaseKeeper | null = null;
  protected revert: RevertKeeper | null;
  private endLost: (() => void) | null = null;
  protected readonly autosaveOptions: AutosaveOptions;
  protected readonly newId: () => string;
  protected readonly now: () => number;
  protected ui: DocumentsUi;
  private readonly setWindowTitle: ((title: string) => Promise<void> | void) | undefined;
  private readonly kitOnce: LoadOnce<ChartKit>;

  constructor(options: DocumentManagerOptions) {
    this.files = options.files;
    this.os = options.os;
    this.t = options.t;
    this.log = options.log;
    this.recents = options.recents ?? null;
    this.progress = options.progress ?? null;
    // The start screen's "{percent}% done" follows each chart's record.
    this.progress?.subscribe((key, entry) => {
      if (!key.includes('#piece=')) this.recents?.patch(key, { progress: entry ? fraction(entry) : undefined });
    });
    this.serializer = options.serializer;
    this.recovery = options.recovery ?? null;
    this.revert = options.revert ?? null;
    this.connectLocks(options.locks ?? null);
    this.autosaveOptions = options.autosave ?? {};
    this.newId = options.newId ?? randomId;
    this.now = options.now ?? (() => Date.now());
    this.ui = options.ui ?? {};
    this.setWindowTitle = options.setWindowTitle;
    this.kitOnce = loadOnce(options.loadKit ?? (() => import('./chart-kit')));
  }

  /**
   * The chart core, loaded by the first chart opened, made or restored. A failed load is
   * forgotten so the next attempt asks again.
   */
  protected loadKit(): Promise<ChartKit> {
    return this.kitOnce.load();
  }

  /**
   * Starts loading the chart core ahead of need, once the start screen is painted and the
   * window idle, so "Start blank", a template or a recent chart does not wait for the chunk.
   * A failure here tells nobody (the answer settles either way): the load forgets it, a real
   * ask that joined it while it was on its way loads the chunk afresh, and only a failure of
   * a real ask's own load tells the user.
   */
  loadKitAhead(): Promise<void> {
    return this.kitOnce.ahead().then(
      () => undefined,
      () => undefined,
    );
  }

  /**
   * The chart core for work on a chart that is open, which loaded it: every chart document
   * was made from it.
   */
  protected get kit(): ChartKit {
    const kit = this.kitOnce.current();
    if (!kit) throw new Error('the chart core is not loaded');
    return kit;
  }

  /**
   * The chart core for a chart about to be opened or made, or null when its chunk did not
   * load: the user is told, and the step that asked ends as a failed open or create, so its
   * caller's own handling runs (a recovered chart stays offered, the start tab stays). The
   * failure is forgotten, so doing the same step again loads the chunk again. No "Try again"
   * is offered here: repeating the step outside its caller would skip that handling.
   */
  protected async kitOrNotice(loading: Promise<ChartKit> = this.loadKit()): Promise<ChartKit | null> {
    try {
      return await loading;
    } catch (error) {
      this.log.error('chart.core.loadFailed', loadFailure(error));
      this.ui.toast?.({ message: this.t('app.view.loadFailed'), kind: 'error' });
      return null;
    }
  }

  /** Connects the interface's callbacks once the interface exists. */
  connect(ui: DocumentsUi): void {
    this.ui = { ...this.ui, ...ui };
  }

  connectRecovery(keeper: RecoveryKeeper | null): void {
    this.recovery = keeper;
    for (const id of this.runtimes.keys()) this.refreshEntry(id);
  }

  connectLocks(locks: LeaseKeeper | null): void {
    this.endLost?.();
    this.locks = locks;
    this.endLost = locks ? locks.onLost((key) => this.leaseLost(key)) : null;
  }

  connectRevert(revert: RevertKeeper | null): void {
    this.revert = revert;
  }

  /**
   * Takes the lease of a chart about to be edited here: `leased` when taken,
   * else the read-only reason (none without a lock keeper).
   */
  protected async takeLease(key: string): Promise<{ leased: boolean; reason: ReadOnlyReason | null }> {
    if (!this.locks) return { leased: false, reason: null };
    const answer = await this.locks.acquireLease(key);
    if (answer === 'acquired') return { leased: true, reason: null };
    return { leased: false, reason: answer === 'held' ? 'openElsewhere' : 'lockUnavailable' };
  }

  /** A chart that moved takes the new name's lease (it stays writable whatever the answer) and gives back the old one. */
  protected async moveLease(id: string, oldKey: string | undefined, newKey: string): Promise<void> {
    const runtime = this.runtimes.get(id);
    if (!runtime || !this.locks || oldKey === newKey) return;
    const wasLeased = runtime.leased;
    runtime.leased = (await this.takeLease(newKey)).leased;
    if (wasLeased && oldKey !== undefined) await this.locks.release(oldKey);
  }

  /** Makes a tab view-only for a lease reason, keeping what it shows. */
  protected leaveReadOnly(id: string, reason: ReadOnlyReason): void {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab) return;
    for (const doc of this.docsOf(tab)) doc.setReadOnly(true);
    runtime?.scheduler.pause();
    if (runtime) runtime.openedBytes = null;
    this.updateChart(id, {
      readOnly: reason,
      canRevert: false,
      notice: { kind: 'readOnly', reason, version: null },
      save: { ...tab.save, state: 'readOnly', savingSince: null },
    });
  }

  /** A lease found in another instance's name; the lease steps decide what the tab becomes. */
  protected leaseLost(key: string): void {
    void key;
  }

  // -------------------------------------------------------------------------
  // Snapshot

  getSnapshot = (): TabsSnapshot => this.snapshot;

  /** The same snapshot under the name the interface's stores use. */
  get = (): TabsSnapshot => this.snapshot;

  /** Reads chart bytes in the serialisation worker, off the page thread; throws on unreadable bytes. */
  readChartBytes(bytes: Uint8Array): Promise<ChartReadResult> {
    return this.serializer.deserialize(bytes);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.push(listener);
    return () => {
      const i = this.listeners.indexOf(listener);
      if (i >= 0) this.listeners.splice(i, 1);
    };
  };

  protected publish(tabs: readonly Tab[], activeId: string | null = this.snapshot.activeId): void {
    const active = tabs.some((t) => t.id === activeId) ? activeId : (tabs[tabs.length - 1]?.id ?? null);
    this.snapshot = { tabs, activeId: active };
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (err) {
        queueMicrotask(() => {
          throw err;
        });
      }
    }
    this.refreshTitle();
  }

  protected tab(id: string): Tab | undefined {
    return this.snapshot.tabs.find((t) => t.id === id);
  }

  protected chartTab(id: string): ChartTab | undefined {
    const tab = this.tab(id);
    return isChartTab(tab) ? tab : undefined;
  }

  /**
   * A chart's file bytes as they would be saved now, with and without its
   * pictures, for a problem report; null when the chart is not loaded.
   */
  async chartBytesForReport(id: string): Promise<{ name: string; bytes: Uint8Array; bytesWithoutPictures: Uint8Array; hasPictures: boolean } | null> {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab?.doc || !runtime) return null;
    const { pattern } = tab.doc;
    // How the chart was drawn stays with the maker: a report carries the chart, not its journal.
    const extraEntries = this.kit.stripJournal(runtime.extraEntries);
    const bytes = (await this.serializer.serialize({ pattern, assets: runtime.assets, extraEntries })).bytes;
    const hasPictures = runtime.assets.size > 0;
    const bytesWithoutPictures = hasPictures ? (await this.serializer.serialize({ pattern, extraEntries })).bytes : bytes;
    return { name: tab.name, bytes, bytesWithoutPictures, hasPictures };
  }

  protected get activeTab(): Tab | undefined {
    const id = this.snapshot.activeId;
    return id === null ? undefined : this.tab(id);
  }

  protected updateTab<T extends Tab>(id: string, change: (tab: T) => T): void {
    const i = this.snapshot.tabs.findIndex((t) => t.id === id);
    if (i < 0) return;
    const next = [...this.snapshot.tabs];
    next[i] = change(next[i] as T);
    this.publish(next);
  }

  protected updateChart(id: string, fields: Partial<ChartTab>): void {
    this.updateTab<ChartTab>(id, (tab) => (tab.kind === 'chart' ? { ...tab, ...fields } : tab));
    if ('path' in fields || 'name' in fields) this.refreshEntry(id);
  }

  /** Brings the tab's entry in the recovery journal up to date. */
  protected refreshEntry(id: string): void {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    const keeper = this.recovery;
    if (!keeper || !tab || !runtime) return;
    const pattern = tab.doc?.pattern;
    keeper.upsert({
      docId: id,
      path: tab.path,
      name: tab.name,
      craft: pattern?.craft,
      cols: pattern?.grid.cols,
      rows: pattern?.grid.rows,
      lastChangeAt: runtime.lastChangeAt || undefined,
      mtime: runtime.lastMtime,
    });
    if (runtime.thumbnail) keeper.setThumbnail(id, runtime.thumbnail);
  }

  protected setSave(id: string, fields: Partial<SaveInfo>): void {
    this.updateTab<ChartTab>(id, (tab) => (tab.kind === 'chart' ? { ...tab, save: { ...tab.save, ...fields } } : tab));
  }

  /** Puts a tab in place of another (same index), else at the end, and makes it active. */
  protected insertTab(tab: Tab, replaceId?: string | null): void {
    const tabs = [...this.snapshot.tabs];
    const i = replaceId ? tabs.findIndex((t) => t.id === replaceId) : -1;
    if (i >= 0) {
      this.forgetTabState(tabs[i]!.id);
      tabs[i] = tab;
    } else tabs.push(tab);
    this.publish(tabs, tab.id);
  }

  /** What a replaced tab leaves behind (its key). */
  protected forgetTabState(id: string): void {
    this.tabKeys.delete(id);
  }

  private refreshTitle(): void {
    const appName = this.t('documents.appName');
    const tab = this.activeTab;
    let title = appName;
    if (tab?.kind === 'chart') title = `${tab.name} — ${appName}`;
    else if (tab?.kind === 'start') {
      const name = tab.step ? this.t('documents.title.newPatternStep', { step: tab.step }) : this.t('documents.title.newPattern');
      title = `${name} — ${appName}`;
    }
    if (title === this.lastTitle) return;
    this.lastTitle = title;
    try {
      void Promise.resolve(this.setWindowTitle?.(title)).catch(() => undefined);
    } catch {
      // The title is a courtesy; a failure changes nothing.
    }
  }

  // -------------------------------------------------------------------------
  // Activating

  activate(id: string): void {
    const tab = this.tab(id);
    if (!tab || this.snapshot.activeId === id) return;
    const leaving = this.snapshot.activeId;
    if (leaving) void this.runtimes.get(leaving)?.scheduler.flush();
    this.publish(this.snapshot.tabs, id);
    if (isChartTab(tab) && tab.doc) this.ui.chartReady?.(id);
  }

  cycle(step: 1 | -1): void {
    const tabs = this.snapshot.tabs;
    if (tabs.length < 2) return;
    const i = tabs.findIndex((t) => t.id === this.snapshot.activeId);
    const next = tabs[(i + step + tabs.length) % tabs.length]!;
    this.activate(next.id);
  }

  openStartTab(): string {
    const start = this.snapshot.tabs.find((t) => t.kind === 'start');
    if (start) {
      this.activate(start.id);
      return start.id;
    }
    const tab: StartTab = { kind: 'start', id: this.newId(), notice: null, step: null, restart: 0 };
    this.publish([...this.snapshot.tabs, tab], tab.id);
    return tab.id;
  }

  openNewPattern(): string {
    const start = this.snapshot.tabs.find((t): t is StartTab => t.kind === 'start');
    if (!start) return this.openStartTab();
    const alreadyHome = this.snapshot.activeId === start.id && start.step === null;
    this.updateTab<StartTab>(start.id, (t) => ({ ...t, step: null, restart: t.restart + 1 }));
    this.activate(start.id);
    if (alreadyHome) this.ui.toast?.({ message: this.t('documents.alreadyNewPattern') });
    return start.id;
  }

  setStartStep(id: string, step: string | null): void {
    this.updateTab<StartTab>(id, (t) => (t.kind === 'start' ? { ...t, step } : t));
  }

  setNotice(id: string, notice: Notice | null): void {
    this.updateTab(id, (t) => ({ ...t, notice }));
  }

  setPendingTool(id: string, toolId: string): void {
    this.updateChart(id, { pendingTool: toolId });
  }

  clearPendingTool(id: string): void {
    this.updateChart(id, { pendingTool: null });
  }

  setTrackingLocked(id: string, locked: boolean): void {
    this.updateChart(id, { trackingLocked: locked });
  }

  // -------------------------------------------------------------------------
  // Keys

  fileKey(path: string): Promise<string> {
    return fileKeyOf(path, this.os, this.files);
  }

  async forgetAccess(path: string): Promise<void> {
    await this.files.forgetAccess([path]).catch(() => undefined);
  }

  async isPathOpen(path: string): Promise<boolean> {
    const key = await this.fileKey(path);
    return this.tabWithKey(key) !== undefined;
  }

  protected tabWithKey(key: string, except?: string): ChartTab | undefined {
    for (const [id, k] of this.tabKeys) {
      if (k === key && id !== except) {
        const tab = this.chartTab(id);
        if (tab) return tab;
      }
    }
    return undefined;
  }

  // -------------------------------------------------------------------------
  // Unsaved work

  /** Every loaded document of a tab: the chart, or each readable piece of a garment in piece order. */
  protected docsOf(tab: ChartTab | undefined): ChartDocument[] {
    if (tab?.doc && tab.garment) return this.kit.garmentDocs(tab.garment);
    return tab?.doc ? [tab.doc] : [];
  }

  hasUnsavedWork(id: string): boolean {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab?.doc || !runtime) return false;
    return runtime.recoveredUnsaved || this.docsOf(tab).some((d) => d.dirty) || (!runtime.onDisk && !runtime.startedBlank);
  }

  unsavedCharts(): ChartTab[] {
    return this.snapshot.tabs.filter((t): t is ChartTab => isChartTab(t) && this.hasUnsavedWork(t.id));
  }

  protected refreshUnsaved(id: string): void {
    const tab = this.chartTab(id);
    if (!tab) return;
    const unsaved = this.hasUnsavedWork(id);
    if (tab.unsaved !== unsaved) this.updateChart(id, { unsaved });
  }

  protected revisionOf(tab: ChartTab): number {
    return this.docsOf(tab).reduce((sum, d) => sum + d.revision, 0);
  }

  // -------------------------------------------------------------------------
  // Runtimes

  protected attachRuntime(
    tab: ChartTab,
    fields: Partial<Omit<ChartRuntime, 'scheduler' | 'unsubscribe' | 'saveQueue'>>,
  ): ChartRuntime {
    const id = tab.id;
    const runtime: ChartRuntime = {
      scheduler: new AutosaveScheduler(
        {
          isBusy: () => this.docsOf(this.chartTab(id)).some((d) => d.inTransaction),
          isDirty: () => this.runtimes.get(id)?.recoveryDirty ?? false,
          save: () => this.writeRecovery(id),
        },
        this.autosaveOptions,
      ),
      unsubscribe: () => undefined,
      thumbnail: null,
      lastThumbAt: 0,
      verbatim: null,
      assets: new Map(),
      extraEntries: new Map(),
      openedBytes: null,
      revertEntry: null,
      lastMtime: null,
      mtimeUnread: false,
      lastChangeAt: 0,
      onDisk: false,
      startedBlank: false,
      recoveredUnsaved: false,
      rawRecoveryBytes: null,
      recoveryDirty: false,
      recoveryFailures: 0,
      savesWaiting: 0,
      saveQueue: new Chain(),
      leased: false,
      exclusiveFirstWrite: false,
      garmentParts: new Map(),
      recorders: new Map(),
      journalsDirty: new Set(),
      packingAhead: false,
      ...fields,
    };
    const record = (key: string, doc: ChartDocument, entries: ReadonlyMap<string, Uint8Array> | undefined) => {
      runtime.recorders.set(
        key,
        new this.kit.TimelapseRecorder(doc, this.kit.decodeJournal(entries?.get(this.kit.TIMELAPSE_JOURNAL)), {
          startPaused: this.ui.timelapseRecording?.() === false,
          onChange: () => void runtime.journalsDirty.add(key),
          // The recorder compares the squares an edit changed with what it last recorded; on a big change (the undo of a
          // million-square fill) that takes longer than a frame, and run before the frame it held the edit off the screen.
          schedule: (run: () => void) => afterNextPaint(run, 250),
        }),
      );
    };
    if (tab.garment) {
      tab.garment.pieces.forEach((piece, i) => {
        if (piece.doc) record(piece.key, piece.doc, i === 0 ? runtime.extraEntries : runtime.garmentParts.get(piece.key)?.extraEntries);
      });
    } else if (tab.doc) record('', tab.doc, runtime.extraEntries);
    const ends = this.docsOf(tab).map((doc) => doc.subscribe((notices) => this.onDocumentChange(id, notices)));
    runtime.unsubscribe = () => ends.forEach((end) => end());
    if (tab.doc?.readOnly) runtime.scheduler.pause();
    this.runtimes.set(id, runtime);
    this.refreshEntry(id);
    return runtime;
  }

  protected disposeRuntime(id: string): void {
    const runtime = this.runtimes.get(id);
    if (!runtime) return;
    runtime.scheduler.dispose();
    runtime.unsubscribe();
    for (const recorder of runtime.recorders.values()) recorder.dispose();
    this.runtimes.delete(id);
  }

  private onDocumentChange(id: string, notices: readonly ChangeNotice[]): void {
    if (notices.every((n) => n.kind === 'selection')) return;
    const runtime = this.runtimes.get(id);
    if (!runtime) return;
    runtime.lastChangeAt = this.now();
    if (runtime.mtimeUnread) void this.rereadMtime(id);
    this.refreshUnsaved(id);
    if (!this.hasUnsavedWork(id)) {
      // Back at the saved state (an undo): the recovery copy has nothing to keep.
      if (runtime.recoveryDirty || this.recovery?.hasSnapshot(id)) {
        runtime.recoveryDirty = false;
        void this.writeRecovery(id);
      }
      return;
    }
    if (runtime.openedBytes) void this.takeRevertCopy(id);
    runtime.recoveryDirty = true;
    runtime.scheduler.notifyEdit();
    this.packAheadSoon(id, runtime);
  }

  /**
   * After a big change (a fill, a paste, an undo of one) the chart's written
   * bands are packed after the next frame, a few milliseconds a task, so that
   * the recovery copy or save that follows finds them packed instead of
   * packing them all in its own task; the bands are those it would pack.
   */
  private packAheadSoon(id: string, runtime: ChartRuntime): void {
    if (runtime.packingAhead) return;
    const tab = this.chartTab(id);
    if (!tab || !this.docsOf(tab).some((d) => this.kit.bandsDueOf(d.pattern) >= this.kit.PACK_AHEAD_LEAST)) return;
    runtime.packingAhead = true;
    const slice = () => {
      const tab = this.chartTab(id);
      const docs = tab && this.runtimes.get(id) === runtime ? this.docsOf(tab) : [];
      // An edit still open may write the bands again; its later change notices start this again.
      if (docs.length === 0 || docs.some((d) => d.inTransaction)) return void (runtime.packingAhead = false);
      const until = performance.now() + PACK_AHEAD_SLICE_MS;
      if (docs.every((d) => this.kit.packAheadOf(d.pattern, () => performance.now() < until))) runtime.packingAhead = false;
      else setTimeout(slice, 0);
    };
    afterNextPaint(slice, 250);
  }

  /**
   * What a save or recovery copy would otherwise do in its own task, done
   * first in tasks of a few milliseconds each: the time-lapse recorders
   * compare the edits made so far (writing a whole step's text as they go)
   * and the chart's due bands are packed. The copy's own task then only
   * writes out what is ready; its bytes are the same either way. An edit
   * made meanwhile is in the copy as usual; one left open stops the packing
   * (the copy then waits for it or refuses, as before).
   */
  protected async readyForCopy(id: string, runtime: ChartRuntime): Promise<void> {
    for (const recorder of [...runtime.recorders.values()]) {
      // A comparison that fails here fails again, and is reported, in the copy's own snapshot.
      try {
        await recorder.compared();
      } catch (error) {
        this.log.warn('timelapse.compare.failed', { detail: scrubbedDetail(error instanceof Error ? error.message : String(error)).slice(0, 120) });
      }
    }
    // Bounded: a chart edited without pause could keep bands due for ever.
    for (let round = 0; round < PACK_BEFORE_COPY_ROUNDS; round++) {
      const tab = this.chartTab(id);
      const docs = tab && this.runtimes.get(id) === runtime ? this.docsOf(tab) : [];
      if (docs.length === 0 || docs.some((d) => d.inTransaction)) return;
      const until = performance.now() + PACK_AHEAD_SLICE_MS;
      if (docs.every((d) => this.kit.packAheadOf(d.pattern, () => performance.now() < until))) return;
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }

  /**
   * A save whose file time could not be read leaves the conflict test blind;
   * the time is read again as soon as it can be, before anyone else writes.
   */
  protected async rereadMtime(id: string): Promise<void> {
    const runtime = this.runtimes.get(id);
    const path = this.chartTab(id)?.path;
    if (!runtime?.mtimeUnread || !path) return;
    const stat = await this.files.stat(path);
    if (stat?.mtimeMs == null || !runtime.mtimeUnread || this.chartTab(id)?.path !== path) return;
    runtime.lastMtime = stat.mtimeMs;
    runtime.mtimeUnread = false;
  }

  /**
   * Puts the bytes the chart was opened with aside at its first change, once
   * per opening, so the chart can go back to them.
   */
  private async takeRevertCopy(id: string): Promise<void> {
    const runtime = this.runtimes.get(id);
    const tab = this.chartTab(id);
    const bytes = runtime?.openedBytes;
    if (!runtime || !bytes || !tab?.path || !this.docsOf(tab).some((d) => d.dirty)) return;
    if (!this.revert) {
      // Without a keeper the bytes stay with the chart for as long as it is open.
      if (!tab.canRevert) this.updateChart(id, { canRevert: true });
      return;
    }
    runtime.openedBytes = null;
    try {
      const entry = await this.revert.keep(id, tab.path, bytes);
      if (this.runtimes.get(id) !== runtime) return;
      runtime.revertEntry = entry;
      this.updateChart(id, { canRevert: true });
    } catch {
      this.log.warn('chart.revert.keepFailed');
    }
  }

  /**
   * The chart as archive bytes; a thumbnail rendered on the way is kept. A
   * garment tab writes the whole garment, `pattern` being its first piece.
   */
  protected async chartArchive(runtime: ChartRuntime, pattern: Pattern, renderThumbnail: boolean, tab?: ChartTab): Promise<Uint8Array> {
    this.journalIntoEntries(runtime, tab);
    const garment = tab?.garment
      ? this.kit.garmentWriteInput(tab.garment, pattern, runtime, runtime.garmentParts, pattern.meta.updatedAt ?? null)
      : undefined;
    const answer = await this.serializer.serialize({
      pattern,
      thumbnail: runtime.thumbnail,
      renderThumbnail,
      assets: runtime.assets,
      extraEntries: runtime.extraEntries,
      ...(garment ? { garment } : {}),
    });
    if (renderThumbnail && answer.thumbnail) {
      runtime.thumbnail = answer.thumbnail;
      runtime.lastThumbAt = this.now();
    }
    return answer.bytes;
  }

  /** The time-lapse recorder of a chart tab (of a garment's active piece), when it has one. */
  timelapseRecorder(id: string): TimelapseRecorder | null {
    const recorders = this.runtimes.get(id)?.recorders;
    const tab = this.chartTab(id);
    return recorders?.get(tab?.garment ? tab.garment.active : '') ?? null;
  }

  /** The recorders are flushed and each changed journal becomes its chart's (or piece's) journal entry. */
  protected journalIntoEntries(runtime: ChartRuntime, tab?: ChartTab): void {
    for (const [key, recorder] of runtime.recorders) {
      recorder.flush();
      if (!runtime.journalsDirty.has(key)) continue;
      const index = tab?.garment ? tab.garment.pieces.findIndex((p) => p.key === key) : key === '' ? 0 : -1;
      const entries = index === 0 ? runtime.extraEntries : index > 0 ? runtime.garmentParts.get(key)?.extraEntries : undefined;
      // A piece this save cannot place keeps its news for the next one.
      if (!entries) continue;
      runtime.journalsDirty.delete(key);
      const journal = recorder.current;
      if (this.kit.isEmptyJournal(journal)) entries.delete(this.kit.TIMELAPSE_JOURNAL);
      // In place: the entry replaced here is the only other holder of the journal's bytes, apart
      // from a save that holds them while it waits (then the journal's bytes move to a new buffer).
      else entries.set(this.kit.TIMELAPSE_JOURNAL, this.kit.encodeJournal(journal, { inPlace: true }));
    }
  }

  /**
   * Brings the chart's recovery copy up to date, on its save queue; `bytes`
   * (a failed save's) are kept as the copy as they are.
   */
  protected writeRecovery(id: string, bytes?: Uint8Array): Promise<boolean> {
    const runtime = this.runtimes.get(id);
    const tab = this.chartTab(id);
    if (!runtime || !tab) return Promise.resolve(false);
    if (this.docsOf(tab).some((d) => d.mutationsFrozen)) return Promise.resolve(false);
    return runtime.saveQueue.run(() => this.recoverySteps(id, runtime, bytes));
  }

  private async recoverySteps(id: string, runtime: ChartRuntime, given?: Uint8Array): Promise<boolean> {
    if (!given && !runtime.rawRecoveryBytes && !runtime.verbatim && this.runtimes.get(id) === runtime) await this.readyForCopy(id, runtime);
    const tab = this.chartTab(id);
    if (!tab?.doc || this.runtimes.get(id) !== runtime) return false;
    const docs = this.docsOf(tab);
    if (docs.some((d) => d.inTransaction)) return false;
    const keeper = this.recovery;
    if (!this.hasUnsavedWork(id)) {
      runtime.recoveryDirty = false;
      runtime.recoveryFailures = 0;
      await keeper?.clearSnapshot(id).catch(() => undefined);
      if (tab.recoveryFailed || tab.lastRecoveryAt !== null) this.updateChart(id, { recoveryFailed: false, lastRecoveryAt: null });
      return true;
    }
    runtime.recoveryDirty = false;
    if (!keeper) return true;
    const revision = this.revisionOf(tab);
    const keepTrying = () => runtime.savesWaiting === 0;
    try {
      const renderThumbnail = !runtime.thumbnail || this.now() - runtime.lastThumbAt > RECOVERY_THUMBNAIL_MAX_AGE_MS;
      const bytes =
        given ?? runtime.rawRecoveryBytes ?? runtime.verbatim ?? (await this.chartArchive(runtime, this.kit.patternSnapshot(docs[0]!.pattern), renderThumbnail, tab));
      this.refreshEntry(id);
      await keeper.writeSnapshot(id, bytes, keepTrying);
      runtime.recoveryFailures = 0;
      if (this.chartTab(id)) this.updateChart(id, { recoveryFailed: false, lastRecoveryAt: keeper.lastGoodAt(id) });
      const now = this.chartTab(id);
      if (now && this.revisionOf(now) !== revision) runtime.recoveryDirty = true;
      return true;
    } catch (err) {
      runtime.recoveryDirty = true;
      if (runtime.savesWaiting > 0) {
        this.log.info('chart.recovery.deferredForSave');
        return false;
      }
      runtime.recoveryFailures += 1;
      const kind = (err as { kind?: unknown } | null)?.kind;
      const message = err instanceof Error ? err.message : String(err);
      this.log.warn('chart.recovery.failed', {
        inARow: runtime.recoveryFailures,
        detail: `${typeof kind === 'string' ? kind : 'other'}: ${scrubbedDetail(message)}`.slice(0, 120),
      });
      if (runtime.recoveryFailures >= 2 && this.chartTab(id)) {
        this.updateChart(id, { recoveryFailed: true, lastRecoveryAt: keeper.lastGoodAt(id) });
      }
      return false;
    }
  }

  /**
   * Writes every chart's due recovery copy now; answers the tabs left behind.
   * It settles once the thumbnails written beside the copies are on disk too:
   * the window may be gone right after (quit anyway, a closing session).
   */
  async flushAll(): Promise<string[]> {
    const ids = [...this.runtimes.keys()];
    const results = await Promise.all(ids.map(async (id) => [id, await this.runtimes.get(id)?.scheduler.flush()] as const));
    await this.recovery?.settled();
    return results.filter(([, ok]) => ok === false).map(([id]) => id);
  }

  /** Locks arrive later; there is nothing to retry yet. */
  async retryLocks(): Promise<void> {}

  isShutDownForQuit(): boolean {
    return this.shutDownForQuit;
  }

  /** While the quit preparation cleans up, nothing new opens. */
  protected refusedWhileLeaving(): boolean {
    if (!this.quitPreparation?.cleaning) return false;
    this.ui.toast?.({ message: this.t('documents.leaving') });
    return true;
  }

  protected async touchRecent(tab: ChartTab, thumbnail: Uint8Array | null): Promise<void> {
    if (!tab.path || !tab.doc || !this.recents) return;
    try {
      const { pattern } = tab.doc;
      this.recents.touch({
        path: tab.path,
        name: tab.name,
        craft: pattern.craft,
        cols: pattern.grid.cols,
        rows: pattern.grid.rows,
        thumb: pngDataUrl(thumbnail),
        garment: tab.garment !== null,
      });
    } catch {
      // The recent list is a convenience; its failures are ignored.
    }
  }

  dispose(): void {
    for (const id of [...this.runtimes.keys()]) this.disposeRuntime(id);
    this.serializer.dispose();
  }
}
