// Saving charts to their files: the per-chart save queue, placement in the
// charts folder without replacing anyone's file, the conflict test by
// modification time, save as, and what a failure leaves on screen.
import { fraction } from '../progress';
import type { ChartDocument } from '../core';
import type { ChartReadResult } from '../format';
import { CHART_EXTENSION } from '../services/files';
import { FileServiceError, isNativeFailure } from '../services/errors';
import { chartFileName, displayNameOf, fileNameOf, folderOf, followOnName } from './file-names';
import { scrubbedDetail } from './manager-base';
import { DocumentsOpening } from './opening';
import type { ChartTab, Notice, ReadOnlyReason } from './tabs';

export type SaveOutcome = 'saved' | 'changed' | 'refused' | 'failed';

export interface SaveOptions {
  force?: boolean;
  thumbnail?: boolean;
  overwrite?: boolean;
  restoring?: boolean;
  createOnly?: boolean;
}

export interface FolderBlocked {
  problem: string;
  folder: string;
}

export const MAX_PLACEMENTS = 50;
export const THUMBNAIL_MAX_AGE_MS = 60_000;
export const MTIME_RETRY_MS = 1_000;
const FOLDER_KINDS = new Set(['noPermission', 'locationGone', 'notFound']);
const NO_FREE_NAME = 'no free file name';
const NOT_EXCLUSIVE = 'save destination already exists or cannot be claimed exclusively';

export { scrubbedDetail } from './manager-base';

/** Whether the application's own file scope refused the write, not the operating system. */
export function refusedByApp(err: unknown): boolean {
  if (!(err instanceof FileServiceError) || err.kind !== 'noPermission') return false;
  const cause = err.cause;
  return (isNativeFailure(cause) && cause.kind === 'forbidden') || err.message.includes('allowed scope');
}

function withChartExtension(path: string): string {
  return path.toLowerCase().endsWith(`.${CHART_EXTENSION}`) ? path : `${path}.${CHART_EXTENSION}`;
}

export class DocumentsSaving extends DocumentsOpening {
  protected folderBlocked: FolderBlocked | null = null;

  get chartsFolderProblem(): FolderBlocked | null {
    return this.folderBlocked;
  }

  // -------------------------------------------------------------------------
  // The queue

  async saveChart(id: string, options: SaveOptions = {}): Promise<boolean> {
    const outcome = await this.queueSave(id, options);
    return outcome === 'saved' || outcome === 'changed';
  }

  protected queueSave(id: string, options: SaveOptions): Promise<SaveOutcome> {
    const runtime = this.runtimes.get(id);
    const tab = this.chartTab(id);
    if (!runtime || !tab) return Promise.resolve('failed');
    if (this.docsOf(tab).some((d) => d.mutationsFrozen)) return Promise.resolve('refused');
    runtime.savesWaiting += 1;
    return runtime.saveQueue.run(() => {
      runtime.savesWaiting -= 1;
      return this.saveSteps(id, options);
    });
  }

  /** One save, run on the chart's queue. */
  protected async saveSteps(id: string, options: SaveOptions): Promise<SaveOutcome> {
    const runtime = this.runtimes.get(id);
    let tab = this.chartTab(id);
    if (!runtime || !tab?.doc) return 'failed';
    const docs = this.docsOf(tab);
    if (docs.some((d) => d.mutationsFrozen)) return 'refused';
    if (tab.readOnly && !(runtime.verbatim && (options.restoring || this.hasUnsavedWork(id)))) return 'failed';
    this.ui.settleLiveEdits?.(id);
    if (docs.some((d) => d.inTransaction)) return 'failed';

    const unsaved = this.hasUnsavedWork(id);
    if (!tab.path && (options.force || unsaved)) {
      if (!(await this.allocationTail.run(() => this.place(id, new Set())))) return 'failed';
      tab = this.chartTab(id);
      if (!tab?.path) return 'failed';
    }
    if (!options.force && !unsaved) return 'saved';
    const path = tab.path!;
    // Only a lease positively found in another instance's name refuses the save.
    const key = this.tabKeys.get(id);
    if (runtime.leased && key !== undefined && this.locks && (await this.locks.verify(key)) === 'lost') {
      this.log.warn('chart.save.leaseLost');
      return 'refused';
    }

    // Someone else's change to the file is noticed here, never by watching it.
    await this.rereadMtime(id);
    const onDisk = await this.files.stat(path);
    if (
      onDisk &&
      runtime.lastMtime !== null &&
      onDisk.mtimeMs !== null &&
      onDisk.mtimeMs !== runtime.lastMtime &&
      !options.overwrite
    ) {
      this.updateChart(id, { notice: { kind: 'conflict' }, save: { ...tab.save, state: 'conflict', savingSince: null } });
      this.log.warn('chart.save.changedOutside');
      return 'failed';
    }

    if (!runtime.verbatim) {
      await this.readyForCopy(id, runtime);
      const now = this.chartTab(id);
      if (!now?.doc || now.path !== path || this.runtimes.get(id) !== runtime) return 'failed';
      tab = now;
      // An edit may have begun while the copy got ready: the file must never
      // hold it half done (a lifted selection, say, with its squares erased).
      this.ui.settleLiveEdits?.(id);
      if (this.docsOf(tab).some((d) => d.inTransaction)) return 'failed';
    }
    const renderThumbnail =
      options.thumbnail === true || !runtime.thumbnail || this.now() - runtime.lastThumbAt > THUMBNAIL_MAX_AGE_MS;
    const wasFailed = tab.save.state === 'failed';
    this.setSave(id, { state: 'saving', savingSince: this.now() });

    let bytes: Uint8Array | null = null;
    try {
      const updatedAt = new Date(this.now()).toISOString();
      const pattern = this.kit.patternSnapshot(docs[0]!.pattern);
      pattern.meta.updatedAt = updatedAt;
      const revisions = docs.map((d) => d.revision);
      bytes = runtime.verbatim ?? (await this.chartArchive(runtime, pattern, renderThumbnail, tab));
      const current = this.chartTab(id);
      if (!current || current.path !== path) return 'failed';

      const written = await this.writeChartFile(id, path, bytes, options);
      runtime.onDisk = true;
      runtime.lastMtime = await this.readMtime(written);
      runtime.mtimeUnread = runtime.lastMtime === null;
      if (runtime.mtimeUnread) setTimeout(() => void this.rereadMtime(id), MTIME_RETRY_MS);
      let allMarked = true;
      docs.forEach((doc, i) => {
        if (doc.revision === revisions[i]) doc.markSaved();
        else allMarked = false;
      });
      runtime.recoveredUnsaved = !allMarked;
      runtime.recoveryFailures = 0;
      const after = this.chartTab(id);
      if (after) {
        const keepNotice = after.notice?.kind === 'saveFailed' || after.notice?.kind === 'folderBlocked' ? null : after.notice;
        this.updateChart(id, {
          notice: keepNotice,
          recoveryFailed: false,
          save: { state: after.readOnly ? 'readOnly' : 'saved', lastSavedAt: this.now(), savingSince: null, error: null },
        });
        if (wasFailed) this.ui.announce?.(this.t('documents.save.savedAgain'));
        await this.touchRecent(this.chartTab(id)!, runtime.thumbnail);
      }
      if (allMarked) {
        runtime.recoveryDirty = false;
        await this.recovery?.clearSnapshot(id).catch(() => undefined);
        this.updateChart(id, { lastRecoveryAt: null });
      } else {
        runtime.recoveryDirty = true;
        runtime.scheduler.notifyEdit();
      }
      this.refreshUnsaved(id);
      return allMarked && !this.hasUnsavedWork(id) ? 'saved' : 'changed';
    } catch (err) {
      await this.saveFailure(id, err, bytes, wasFailed);
      return 'failed';
    }
  }

  /** The modification time after a write; one more look when the first fails. */
  private async readMtime(path: string): Promise<number | null> {
    for (let i = 0; i < 2; i++) {
      const stat = await this.files.stat(path);
      if (stat?.mtimeMs != null) return stat.mtimeMs;
    }
    return null;
  }

  /** Writes the bytes; answers the path written (a re-placed chart may end up elsewhere). */
  private async writeChartFile(id: string, path: string, bytes: Uint8Array, options: SaveOptions): Promise<string> {
    const runtime = this.runtimes.get(id)!;
    if (options.createOnly) {
      const created = await this.files.writeNew(path, bytes);
      if (!created) throw new FileServiceError('other', NOT_EXCLUSIVE);
      return path;
    }
    if (!runtime.exclusiveFirstWrite) {
      await this.files.write(path, bytes);
      return path;
    }
    let target = path;
    for (let attempt = 0; runtime.exclusiveFirstWrite; attempt++) {
      if (await this.files.writeNew(target, bytes)) {
        runtime.exclusiveFirstWrite = false;
        return target;
      }
      this.log.info('chart.save.nameTaken');
      if (attempt + 1 >= MAX_PLACEMENTS) throw new FileServiceError('other', NO_FREE_NAME);
      const taken = displayNameOf(fileNameOf(target)).toLowerCase();
      const placed = await this.allocationTail.run(() => this.place(id, new Set([taken]), false));
      const tab = this.chartTab(id);
      if (!placed || !tab?.path) throw new FileServiceError('other', NO_FREE_NAME);
      target = tab.path;
    }
    return target;
  }

  private async saveFailure(id: string, err: unknown, bytes: Uint8Array | null, wasFailed: boolean): Promise<void> {
    const kind = err instanceof FileServiceError ? String(err.kind) : 'other';
    const runtime = this.runtimes.get(id);
    if (runtime) runtime.startedBlank = false;
    // The work that could not be saved is kept as the recovery copy.
    if (bytes && runtime) void this.writeRecovery(id, bytes);
    this.markSaveFailed(id, kind === 'notFound' ? 'locationGone' : kind, refusedByApp(err));
    if (!wasFailed) this.ui.announce?.(this.t('documents.save.notSaved'));
    const message = err instanceof Error ? err.message : String(err);
    this.log.error('chart.save.failed', { kind, code: (err as { code?: unknown })?.code ?? null, detail: scrubbedDetail(message) });
    if (FOLDER_KINDS.has(kind)) await this.lookAtChartsFolder(id, kind);
  }

  private markSaveFailed(id: string, error: string, byApp = false): void {
    const tab = this.chartTab(id);
    if (!tab) return;
    const notice: Notice = byApp ? { kind: 'saveFailed', error, refusedBy: 'app' } : { kind: 'saveFailed', error };
    this.updateChart(id, { notice, save: { ...tab.save, state: 'failed', savingSince: null, error } });
  }

  // -------------------------------------------------------------------------
  // Placement in the charts folder

  /**
   * Gives a chart without a file a path in the charts folder; runs on the
   * allocation chain. Answers false after recording the failure.
   */
  protected async place(id: string, excluded: Set<string>, reportFailure = true): Promise<boolean> {
    let folder: string | null = null;
    try {
      folder = await this.files.chartsFolder();
      await this.files.ensureFolder(folder);
      const tab = this.chartTab(id);
      const before = this.runtimes.get(id);
      if (!tab || !before) return false;
      const oldKey = this.tabKeys.get(id);
      if (before.leased && oldKey !== undefined) await this.locks?.release(oldKey);
      before.leased = false;
      let found: string;
      let path: string;
      let key: string;
      let leased = false;
      for (let attempt = 0; ; attempt++) {
        found = await this.freeNameIn(folder, tab.name, id, excluded);
        path = await this.files.join(folder, chartFileName(found));
        key = await this.fileKey(path);
        const answer = this.locks ? await this.locks.acquireLease(key) : 'unavailable';
        // A name another instance is placing a chart at right now is passed over.
        if (answer !== 'held' || attempt + 1 >= MAX_PLACEMENTS) {
          leased = answer === 'acquired';
          break;
        }
        excluded.add(found.toLowerCase());
      }
      const runtime = this.runtimes.get(id);
      if (!this.chartTab(id) || !runtime) {
        if (leased) void this.locks?.release(key);
        return false;
      }
      runtime.leased = leased;
      runtime.lastMtime = null;
      runtime.mtimeUnread = false;
      runtime.exclusiveFirstWrite = true;
      this.tabKeys.set(id, key);
      this.updateChart(id, { path, fileName: chartFileName(found), name: found });
      return true;
    } catch (err) {
      if (!reportFailure) throw err;
      const kind = err instanceof FileServiceError ? String(err.kind) : 'other';
      this.log.warn('chart.save.folderFailed', { kind });
      if (FOLDER_KINDS.has(kind) && folder) {
        this.folderBlocked = { problem: kind === 'notFound' ? 'locationGone' : kind, folder };
      }
      this.markSaveFailed(id, this.folderBlocked?.problem ?? (kind === 'notFound' ? 'locationGone' : kind));
      if (this.folderBlocked) this.updateChart(id, { notice: { kind: 'folderBlocked', ...this.folderBlocked } });
      const runtime = this.runtimes.get(id);
      if (runtime) {
        runtime.startedBlank = false;
        runtime.recoveryDirty = true;
        void this.writeRecovery(id);
      }
      this.refreshUnsaved(id);
      return false;
    }
  }

  /** The follow-on name search for a tab in a folder. */
  private async freeNameIn(folder: string, name: string, id: string, excluded: Set<string>): Promise<string> {
    return followOnName(
      name,
      async (candidate) => {
        if (excluded.has(candidate.toLowerCase())) return true;
        const path = await this.files.join(folder, chartFileName(candidate));
        if (this.tabWithKey(await this.fileKey(path), id)) return true;
        return (await this.files.stat(path)) !== null;
      },
      this.now,
    );
  }

  // -------------------------------------------------------------------------
  // Folder problems

  private async lookAtChartsFolder(id: string, kind: string): Promise<void> {
    if (this.folderBlocked) return;
    const path = this.chartTab(id)?.path;
    if (!path) return;
    try {
      const folder = await this.files.chartsFolder();
      if (folderOf(path) !== folder) return;
      const info = await this.files.chartsFolderInfo({ probe: true });
      if (info.writable) return;
      this.folderBlocked = { problem: info.problem ?? kind, folder: info.path };
      this.log.warn('chart.folder.blocked', { problem: this.folderBlocked.problem });
      this.updateChart(id, { notice: { kind: 'folderBlocked', ...this.folderBlocked } });
    } catch {
      // Without an answer about the folder the save failure's own notice stays.
    }
  }

  async chooseChartsFolder(): Promise<string | null> {
    const picked = await this.files.pickChartsFolder(this.t('documents.folder.pickTitle')).catch(() => null);
    if (!picked) return null;
    if (!picked.writable) {
      this.folderBlocked = { problem: picked.problem ?? 'noPermission', folder: picked.path };
      for (const tab of this.snapshot.tabs) {
        if (tab.notice?.kind === 'folderBlocked') this.setNotice(tab.id, { kind: 'folderBlocked', ...this.folderBlocked });
      }
      this.log.warn('chart.folder.stillBlocked', { problem: this.folderBlocked.problem });
      this.ui.announce?.(this.t('documents.folder.stillBlocked'));
      return null;
    }
    this.folderBlocked = null;
    this.log.info('chart.folder.chosen');
    const waiting = this.snapshot.tabs.filter(
      (t): t is ChartTab => t.kind === 'chart' && (t.notice?.kind === 'folderBlocked' || t.save.state === 'failed'),
    );
    for (const tab of waiting) {
      const runtime = this.runtimes.get(tab.id);
      if (!runtime) continue;
      let name = tab.name;
      try {
        name = await this.freeNameIn(picked.path, tab.name, tab.id, new Set());
      } catch {
        name = tab.name;
      }
      let path: string;
      try {
        path = await this.files.join(picked.path, chartFileName(name));
      } catch {
        continue;
      }
      runtime.exclusiveFirstWrite = true;
      runtime.lastMtime = null;
      const oldKey = this.tabKeys.get(tab.id);
      const newKey = await this.fileKey(path);
      await this.moveLease(tab.id, oldKey, newKey);
      this.tabKeys.set(tab.id, newKey);
      this.updateChart(tab.id, { path, fileName: chartFileName(name), name, notice: null });
      void this.saveChart(tab.id, { force: true, thumbnail: true });
    }
    this.ui.toast?.({ message: this.t('documents.folder.savingTo', { folder: picked.path }), kind: 'success' });
    return picked.path;
  }

  // -------------------------------------------------------------------------
  // Save, save as

  async saveNow(id: string): Promise<boolean> {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab?.doc || !runtime) return false;
    if (tab.readOnly && !runtime.verbatim) {
      this.ui.toast?.({ message: this.t('documents.readOnly') });
      return false;
    }
    if (!tab.path) return this.saveAs(id, false, true);
    const ok = await this.saveChart(id, { force: true, thumbnail: true });
    if (ok) this.ui.toast?.({ message: this.t('documents.save.saved'), kind: 'success' });
    return ok;
  }

  /**
   * Save with the picker. `commit` settles open edits first and, for leaving,
   * answers true only when everything ended up in the file.
   */
  async saveAs(id: string, commit = false, allowVerbatim = false): Promise<boolean> {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab?.doc || !runtime) return false;
    if (this.docsOf(tab).some((d) => d.mutationsFrozen)) return false;
    const verbatimCopy = allowVerbatim && !tab.path && runtime.verbatim !== null;
    if (!verbatimCopy && (runtime.rawRecoveryBytes || tab.readOnly === 'newerVersion' || tab.readOnly === 'incompleteFile')) {
      this.ui.toast?.({ message: this.t('documents.readOnly') });
      return false;
    }
    const defaultFolder = (tab.path ? folderOf(tab.path) : null) ?? (await this.files.chartsFolder().catch(() => null));
    const picked = await this.files
      .pickSaveLocation({
        title: this.t('documents.saveAs.title'),
        suggestedName: tab.fileName,
        filters: [{ name: this.t('documents.picker.charts'), extensions: [CHART_EXTENSION] }],
        defaultFolder,
      })
      .catch(() => null);
    if (!picked) return false;
    return runtime.saveQueue.run(() => this.saveAsSteps(id, withChartExtension(picked), commit));
  }

  private async saveAsSteps(id: string, path: string, commit: boolean): Promise<boolean> {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab?.doc || !runtime) return false;
    const key = await this.fileKey(path);
    const sameFile = key === this.tabKeys.get(id);
    const name = displayNameOf(fileNameOf(path));
    if (!sameFile && this.tabWithKey(key, id)) {
      this.ui.toast?.({ message: this.t('documents.saveAs.openInTab', { name }) });
      this.log.info('chart.saveAs.openInTab');
      return false;
    }
    const before = {
      path: tab.path,
      fileName: tab.fileName,
      name: tab.name,
      notice: tab.notice,
      readOnly: tab.readOnly,
      key: this.tabKeys.get(id),
      exclusiveFirstWrite: runtime.exclusiveFirstWrite,
      lastMtime: runtime.lastMtime,
      mtimeUnread: runtime.mtimeUnread,
    };
    // The destination's lease: a chart open in another instance is never replaced from here.
    let destination = { leased: false, reason: null as ReadOnlyReason | null };
    if (!sameFile || !runtime.leased) {
      destination = await this.takeLease(key);
      if (destination.reason === 'openElsewhere') {
        this.ui.toast?.({ message: this.t('documents.saveAs.openElsewhere', { name }) });
        this.log.info('chart.saveAs.openElsewhere');
        return false;
      }
    }
    const wasLeased = runtime.leased;
    const keptReason: ReadOnlyReason | null = tab.readOnly === 'newerVersion' ? 'newerVersion' : null;
    this.tabKeys.set(id, key);
    runtime.exclusiveFirstWrite = false;
    if (!sameFile) {
      runtime.lastMtime = null;
      runtime.mtimeUnread = false;
    }
    this.updateChart(id, {
      path,
      fileName: fileNameOf(path),
      name,
      readOnly: keptReason,
      notice: keptReason ? tab.notice : null,
    });
    // Worked rows go with the chart to its new name; back again if the save fails.
    const progressFrom = before.path ?? id;
    this.progress?.move(progressFrom, path, name);
    if (!keptReason) {
      for (const doc of this.docsOf(tab)) if (doc.readOnly) doc.setReadOnly(false);
      runtime.scheduler.resume();
    }
    if (commit) for (const doc of this.docsOf(tab)) if (doc.inTransaction) doc.settleTransactions('commit');

    if (!sameFile || destination.leased) runtime.leased = destination.leased;
    const outcome = await this.saveSteps(id, {
      force: true,
      thumbnail: true,
      restoring: runtime.verbatim !== null,
      // Without a lease only a new file may be written: nothing of another instance's is replaced.
      createOnly: destination.reason === 'lockUnavailable',
    });
    if (outcome !== 'saved' && outcome !== 'changed') {
      if (destination.leased && !sameFile) void this.locks?.release(key);
      runtime.leased = wasLeased;
      this.progress?.move(path, progressFrom, before.name);
      const now = this.chartTab(id);
      if (now) {
        const raised = now.notice?.kind === 'saveFailed' || now.notice?.kind === 'folderBlocked' || now.notice?.kind === 'conflict';
        if (before.key === undefined) this.tabKeys.delete(id);
        else this.tabKeys.set(id, before.key);
        runtime.exclusiveFirstWrite = before.exclusiveFirstWrite;
        runtime.lastMtime = before.lastMtime;
        runtime.mtimeUnread = before.mtimeUnread;
        this.updateChart(id, {
          path: before.path,
          fileName: before.fileName,
          name: before.name,
          readOnly: before.readOnly,
          notice: raised ? now.notice : before.notice,
        });
        if (before.readOnly) {
          for (const doc of this.docsOf(now)) doc.setReadOnly(true);
          runtime.scheduler.pause();
        }
      }
      return false;
    }
    if (!sameFile && wasLeased && before.key !== undefined) void this.locks?.release(before.key);
    const worked = this.progress?.get(path);
    if (worked) this.recents?.patch(path, { progress: fraction(worked) });
    if (destination.reason === 'lockUnavailable') this.leaveReadOnly(id, 'lockUnavailable');
    void this.files.rememberAccess([path]).catch(() => undefined);
    this.log.info('chart.savedAs');
    this.ui.toast?.({
      message: this.t('documents.saveAs.saved', { name }),
      kind: 'success',
      action: { label: this.t('documents.saveAs.show'), run: () => void this.files.reveal(path).catch(() => undefined) },
    });
    return commit ? outcome === 'saved' && !this.hasUnsavedWork(id) : true;
  }

  // -------------------------------------------------------------------------
  // Conflicts

  async resolveConflict(id: string, choice: 'keepMine' | 'loadOther'): Promise<void> {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab?.doc || !runtime || !tab.path) return;
    const path = tab.path;
    if (choice === 'loadOther' && tab.trackingLocked) {
      this.ui.toast?.({ message: this.t('documents.conflict.tracking') });
      return;
    }
    const noted = (await this.files.stat(path))?.mtimeMs ?? null;
    const bytes = await this.files.read(path).catch(() => null);

    let loadedRevisions: number[] | null = null;
    if (choice === 'loadOther') {
      let read: ChartReadResult | null = null;
      if (bytes) {
        try {
          read = await this.serializer.deserialize(bytes);
          if (read.hasDroppedEntries) read = null;
        } catch {
          read = null;
        }
      }
      if (read?.readOnly || read?.garment || (read && tab.garment)) {
        // A newer file, or a garment, cannot become this chart's content: it opens beside it.
        this.log.info('chart.conflict.otherOpenedApart');
        await this.createChart({
          pattern: read.pattern,
          readGarment: read.garment,
          baseName: tab.name,
          numbered: true,
          newPattern: false,
          assets: read.assets,
          extraEntries: read.extraEntries,
          thumbnail: read.thumbnail,
          verbatimReadOnly: read.readOnly ? bytes : null,
        });
        return;
      }
      const doc = this.chartTab(id)?.doc;
      if (read && doc) {
        try {
          doc.execute(this.kit.replaceContent('loadOther', this.t('documents.conflict.loadOther'), read.pattern));
          runtime.assets = read.assets;
          runtime.extraEntries = read.extraEntries;
          // The open chart's own journal recorded the change; it replaces the one read in.
          for (const key of runtime.recorders.keys()) runtime.journalsDirty.add(key);
          runtime.thumbnail = read.thumbnail;
          loadedRevisions = [doc.revision];
        } catch (err) {
          if (this.isGridLimit(err)) return;
          loadedRevisions = null;
        }
      }
      if (!loadedRevisions) {
        this.updateChart(id, { notice: { kind: 'conflict', loadFailed: this.t('documents.conflict.loadFailed') } });
        this.setSave(id, { state: 'conflict' });
        this.log.warn('chart.conflict.loadFailed');
        return;
      }
      const now = (await this.files.stat(path))?.mtimeMs ?? null;
      if (noted === null || now !== noted) {
        runtime.recoveredUnsaved = true;
        runtime.recoveryDirty = true;
        this.updateChart(id, { notice: { kind: 'conflict', loadFailed: this.t('documents.conflict.loadFailed') } });
        runtime.scheduler.resume();
        runtime.scheduler.notifyEdit();
        this.refreshUnsaved(id);
        return;
      }
    }
    runtime.lastMtime = choice === 'loadOther' ? noted : ((await this.files.stat(path))?.mtimeMs ?? null);
    runtime.mtimeUnread = false;
    this.updateChart(id, { notice: null });
    this.setSave(id, { state: 'saved', error: null });
    runtime.scheduler.resume();
    if (choice === 'keepMine') {
      await this.saveChart(id, { force: true, overwrite: true });
      return;
    }
    const docs = this.docsOf(this.chartTab(id));
    let allMarked = true;
    docs.forEach((doc: ChartDocument, i) => {
      if (doc.revision === loadedRevisions![i]) doc.markSaved();
      else allMarked = false;
    });
    runtime.recoveredUnsaved = !allMarked;
    runtime.recoveryDirty = true;
    runtime.scheduler.notifyEdit();
    this.refreshUnsaved(id);
  }
}
