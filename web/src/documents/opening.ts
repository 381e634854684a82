// Opening chart files, creating charts, PDF tabs, renaming and duplicating.
import type { ChartDocument, Pattern } from '../core';
import { isCoreError } from '../core/errors';
import type { ChartReadResult, GarmentReadResult } from '../format';
import type { GarmentRecord } from '../garment/garment-record';
import type { OpenedGarment } from './garment-tab';
import { garmentRecordProblem } from '../garment/garment-record';
import { FileServiceError } from '../services/errors';
import { chartFileName, cleanName, displayNameOf, extensionOf, fileNameOf, numberedName, plainName } from './file-names';
import { lexicalPath, samePath } from './file-key';
import { DocumentsBase, pngDataUrl, savedInfo } from './manager-base';
import type { ChartTab, OpenFailReason, PdfTab, ReadOnlyReason, StartTab } from './tabs';

export const MAX_STORE_PATTERN_BYTES = 134_217_728;

export interface OpenOptions {
  source?: string;
  replaceTabId?: string;
  recoveredBytes?: Uint8Array;
  /** The file's time the recovered bytes were made against: a file changed since raises the conflict at save. */
  recoveredMtime?: number | null;
}

export interface ChartRequest {
  /** The chart shown; for a garment, the active piece's chart. */
  pattern: Pattern;
  /** Creates a garment file holding every piece, opened on its active piece. */
  garment?: GarmentRecord;
  /** A garment file that was read (a recovery copy, a file kept apart): its pieces; `pattern` is its first piece. */
  readGarment?: GarmentReadResult | null;
  baseName: string;
  numbered?: boolean;
  newPattern?: boolean;
  /** Runs on the new document; a chart over the limits is refused with GRID_LIMIT. */
  initialCommand?: (doc: ChartDocument) => void;
  canInsert?: () => boolean;
  assets?: ReadonlyMap<string, Uint8Array>;
  extraEntries?: ReadonlyMap<string, Uint8Array>;
  thumbnail?: Uint8Array | null;
  notesSourcePath?: string | null;
  verbatimReadOnly?: Uint8Array | null;
  hasDroppedEntries?: boolean;
  /** Recovered bytes kept unchanged as the chart's recovery copy (a chart this version cannot edit). */
  rawRecoveryBytes?: Uint8Array | null;
}

const GRID_LIMIT = 'GRID_LIMIT';

function errorCode(err: unknown): string {
  const code = (err as { code?: unknown } | null)?.code;
  return typeof code === 'string' && code !== '' ? code : 'unknown';
}

/** A chart no one has drawn on: no extension records and every square the same. */
export function isBlankPattern(pattern: Pattern): boolean {
  if (Object.keys(pattern.extensions ?? {}).length > 0) return false;
  const cells = pattern.cells;
  const first = cells[0];
  for (let i = 1; i < cells.length; i++) if (cells[i] !== first) return false;
  return true;
}

function copyEntries(entries: ReadonlyMap<string, Uint8Array> | undefined): Map<string, Uint8Array> {
  return new Map([...(entries ?? [])].map(([name, bytes]) => [name, bytes.slice()]));
}

/** Why a file that was read opens view-only, if it does. */
function readOnlyReasonOf(read: ChartReadResult): ReadOnlyReason | null {
  if (read.hasDroppedEntries) return 'incompleteFile';
  if (!read.readOnly) return null;
  // A garment kept view-only for a piece it cannot copy exactly is incomplete, not newer.
  if (read.garment && !read.garment.newerVersion && read.fileFormatVersion <= 1) return 'incompleteFile';
  return 'newerVersion';
}

export class DocumentsOpening extends DocumentsBase {
  // -------------------------------------------------------------------------
  // Opening a path

  async openPath(given: string, options: OpenOptions = {}): Promise<string | null> {
    if (this.refusedWhileLeaving()) return null;
    // The tab reads and writes the spelling its key was made from.
    const path = lexicalPath(given, this.os);
    const key = await this.fileKey(path);
    for (let attempt = 0; attempt < 2; attempt++) {
      const inFlight = this.opening.get(key);
      if (inFlight) {
        const id = await inFlight.catch(() => null);
        if (id && this.chartTab(id)) return this.surface(id, options);
        if (attempt === 1) return null;
        continue;
      }
      const existing = this.tabWithKey(key);
      if (existing) return this.surface(existing.id, options);
      const run = this.newOpen(path, key, options);
      this.opening.set(key, run);
      try {
        return await run;
      } finally {
        if (this.opening.get(key) === run) this.opening.delete(key);
      }
    }
    return null;
  }

  private async surface(id: string, options: OpenOptions): Promise<string | null> {
    if (options.recoveredBytes) return this.applyRecovered(id, options.recoveredBytes);
    this.activate(id);
    this.ui.chartReady?.(id);
    return id;
  }

  /**
   * Recovered work for a chart that is open already: one undoable step on
   * that tab when it can take it, else a new chart beside it.
   */
  protected async applyRecovered(id: string, bytes: Uint8Array): Promise<string | null> {
    try {
      const read = await this.serializer.deserialize(bytes);
      const tab = this.chartTab(id);
      const runtime = this.runtimes.get(id);
      const into = !tab?.doc || !runtime ? 'notLoaded' : tab.readOnly;
      if (read.hasDroppedEntries || read.readOnly || into !== null || !tab?.doc || !runtime || read.garment || tab.garment) {
        const kept = await this.createChart({
          pattern: read.pattern,
          readGarment: read.garment,
          baseName: tab?.name ?? read.pattern.meta.title,
          numbered: true,
          newPattern: false,
          assets: read.assets,
          extraEntries: read.extraEntries,
          thumbnail: read.thumbnail,
          verbatimReadOnly: read.readOnly ? bytes : null,
          hasDroppedEntries: read.hasDroppedEntries,
          rawRecoveryBytes: read.readOnly || read.hasDroppedEntries ? bytes : null,
        });
        if (!kept) throw Object.assign(new Error('recovered work could not be kept'), { code: 'KEEP_FAILED' });
        this.log.info('chart.recovery.keptAsNew', { into: into ?? (read.readOnly ? 'newerVersion' : 'incompleteFile') });
        return kept;
      }
      tab.doc.execute(this.kit.replaceContent('recover', this.t('recovery.restored'), read.pattern));
      runtime.assets = read.assets;
      runtime.extraEntries = read.extraEntries;
      // The open chart's own journal recorded the change; it replaces the one read in.
      for (const key of runtime.recorders.keys()) runtime.journalsDirty.add(key);
      if (read.thumbnail) runtime.thumbnail = read.thumbnail;
      runtime.recoveredUnsaved = true;
      runtime.recoveryDirty = true;
      runtime.scheduler.notifyEdit();
      this.refreshUnsaved(id);
      await this.writeRecovery(id);
      this.activate(id);
      this.ui.chartReady?.(id);
      return id;
    } catch (err) {
      this.log.warn('chart.recovery.applyFailed', { code: errorCode(err) });
      throw err;
    }
  }

  private async newOpen(path: string, key: string, options: OpenOptions): Promise<string | null> {
    const source = options.source ?? null;
    const fileName = fileNameOf(path) || path;
    const recent = this.recents?.list().find((e) => e.path === path);
    const id = this.newId();
    const active = this.activeTab;
    const replaceId = options.replaceTabId ?? (active?.kind === 'start' ? active.id : undefined);
    // The chart core loads beside the file's read and decoding; a failure is told below.
    const kitLoad = this.loadKit();
    kitLoad.catch(() => undefined);
    const loading: ChartTab = {
      ...this.chartFields(id, { path, fileName, name: displayNameOf(fileName), doc: null }),
      loading: { startedAt: this.now(), thumbUrl: recent?.thumb ?? null },
    };
    this.insertTab(loading, replaceId);
    this.tabKeys.set(id, key);

    let bytes: Uint8Array;
    try {
      bytes = options.recoveredBytes ?? (await this.files.read(path));
    } catch (err) {
      const kind = err instanceof FileServiceError ? err.kind : 'other';
      const reason: OpenFailReason =
        kind === 'notFound' || kind === 'locationGone' ? 'missing' : kind === 'noPermission' ? 'noPermission' : 'unexpected';
      this.log.warn('chart.open.readFailed', { kind, source });
      this.openFailure(id, path, reason);
      return null;
    }
    if (!this.chartTab(id)) return null;

    let read: ChartReadResult;
    try {
      read = await this.serializer.deserialize(bytes);
    } catch (err) {
      const code = errorCode(err);
      const reason: OpenFailReason =
        code === 'UNSUPPORTED_CRAFT'
          ? 'newerCraft'
          : code === 'NOT_A_ZIP' && !fileName.toLowerCase().endsWith('.quillora')
            ? 'notChart'
            : 'damaged';
      this.log.warn('chart.open.parseFailed', { code, source });
      if (this.chartTab(id)) this.openFailure(id, path, reason);
      return null;
    }
    if (!this.chartTab(id)) return null;

    const kit = await this.kitOrNotice(kitLoad);
    if (!kit) {
      // The tab that was loading goes back to the start screen; opening it again loads the chunk again.
      if (this.chartTab(id)) this.openFailure(id, path, null);
      return null;
    }
    if (!this.chartTab(id)) return null;

    const readerReason = readOnlyReasonOf(read);
    // A chart this version could write is edited by one instance at a time.
    const lease = readerReason ? { leased: false, reason: null } : await this.takeLease(key);
    const reason = readerReason ?? lease.reason;
    const opened = read.garment ? kit.garmentOfRead(read.garment, read.pattern, reason !== null) : null;
    const doc = opened ? opened.activeDoc : new kit.ChartDocument(read.pattern, { readOnly: reason !== null });
    const stat = await this.files.stat(path);
    if (!this.chartTab(id)) {
      if (lease.leased) void this.locks?.release(key);
      return null;
    }
    const mtime = stat?.mtimeMs ?? null;
    const recordedMtime = options.recoveredBytes && typeof options.recoveredMtime === 'number' ? options.recoveredMtime : null;
    const version = read.garment?.newerVersion ? read.garment.manifest.version : read.fileFormatVersion;
    this.updateChart(id, {
      doc,
      garment: opened?.garment ?? null,
      loading: null,
      readOnly: reason,
      save: savedInfo(reason ? 'readOnly' : 'saved', mtime),
      notice: reason ? { kind: 'readOnly', reason, version: reason === 'newerVersion' ? String(version) : null } : null,
    });
    const tab = this.chartTab(id)!;
    const runtime = this.attachRuntime(tab, {
      openedBytes: reason ? null : bytes,
      leased: lease.leased,
      lastMtime: recordedMtime ?? mtime,
      onDisk: stat !== null,
      startedBlank: false,
      assets: read.assets,
      extraEntries: read.extraEntries,
      thumbnail: read.thumbnail,
      ...(opened ? { garmentParts: opened.parts } : {}),
    });
    if (options.recoveredBytes) {
      runtime.recoveredUnsaved = true;
      if (readerReason) runtime.rawRecoveryBytes = options.recoveredBytes;
      runtime.recoveryDirty = true;
      // The recovered work gets this tab's own copy at once; the file stays untouched until a save.
      void this.writeRecovery(id);
    }
    this.refreshUnsaved(id);
    await this.touchRecent(tab, read.thumbnail);
    void this.files.rememberAccess([path]).catch(() => undefined);

    for (const section of read.skippedSections) this.log.info('chart.open.skipped', { type: section.type, size: section.size });
    const leftOut =
      !read.hasDroppedEntries && read.warnings.some((w) => !w.startsWith('Preserved ') && !w.includes('(preserved'));
    if (leftOut) this.ui.toast?.({ message: this.t('documents.open.leftOut') });
    this.log.info('chart.opened', {
      craft: read.pattern.craft,
      readOnly: reason ?? 'no',
      format: read.fileFormatVersion,
      source,
    });
    if (this.snapshot.activeId === id) this.ui.chartReady?.(id);
    return id;
  }

  /** The failing tab becomes the one start tab, carrying the notice (none when the reason is told by a toast). */
  protected openFailure(id: string, path: string, reason: OpenFailReason | null): void {
    const fileName = fileNameOf(path) || path;
    this.disposeRuntime(id);
    this.tabKeys.delete(id);
    const start: StartTab = {
      kind: 'start',
      id,
      step: null,
      restart: 0,
      notice: reason && { kind: 'openFailed', name: displayNameOf(fileName), reason, ext: extensionOf(fileName), path, backup: null },
    };
    const tabs = this.snapshot.tabs
      .filter((t) => t.kind !== 'start' || t.id === id)
      .map((t) => (t.id === id ? start : t));
    this.publish(tabs.some((t) => t.id === id) ? tabs : [...tabs, start], id);
    if (reason === 'damaged') void this.offerLastGoodCopy(id, path);
  }

  /** A damaged file with a revert copy offers that copy on its notice. */
  private async offerLastGoodCopy(id: string, path: string): Promise<void> {
    const entry = await this.revert?.latestFor(path, (a, b) => samePath(a, b, this.os)).catch(() => null);
    const tab = this.tab(id);
    if (!entry || tab?.notice?.kind !== 'openFailed' || tab.notice.path !== path) return;
    this.setNotice(id, { ...tab.notice, backup: entry.file });
  }

  protected chartFields(id: string, fields: Pick<ChartTab, 'path' | 'fileName' | 'name' | 'doc'>): ChartTab {
    return {
      kind: 'chart',
      id,
      notice: null,
      garment: null,
      loading: null,
      readOnly: null,
      save: savedInfo('saved', null),
      canRevert: false,
      unsaved: false,
      recoveryFailed: false,
      lastRecoveryAt: null,
      trackingLocked: false,
      pendingTool: null,
      firstChartTipsEligible: false,
      notesSourcePath: null,
      ...fields,
    };
  }

  async openWithPicker(replaceTabId?: string): Promise<string | null> {
    const importing = (this.ui.importChartExtensions?.length ?? 0) > 0 || (this.ui.importChartPhotoExtensions?.length ?? 0) > 0;
    const folder = await this.files.chartsFolder().catch(() => null);
    const picked = await this.files
      .pickChart({
        title: this.t('documents.picker.title'),
        chartsFilterName: this.t(importing ? 'documents.picker.chartsAndFiles' : 'documents.picker.charts'),
        allFilesName: this.t('documents.picker.allFiles'),
        defaultFolder: folder,
        importExtensions: [...(this.ui.importChartExtensions ?? []), ...(this.ui.importChartPhotoExtensions ?? [])],
      })
      .catch(() => null);
    if (!picked) return null;
    const dot = picked.name.lastIndexOf('.');
    const ext = dot >= 0 ? picked.name.slice(dot + 1).toLowerCase() : null;
    if (ext && this.ui.importChartFile && this.ui.importChartExtensions?.includes(ext)) {
      this.ui.importChartFile(picked.path, picked.name, replaceTabId);
      return null;
    }
    if (ext && this.ui.importChartPhoto && this.ui.importChartPhotoExtensions?.includes(ext)) {
      this.ui.importChartPhoto(picked.path, picked.name);
      return null;
    }
    return this.openPath(picked.path, { source: 'picker', ...(replaceTabId ? { replaceTabId } : {}) });
  }

  // -------------------------------------------------------------------------
  // Creating

  async createChart(request: ChartRequest, replaceTabId?: string): Promise<string | null> {
    if (this.refusedWhileLeaving()) return null;
    if (request.garment && garmentRecordProblem(request.garment) !== null) {
      this.log.warn('chart.create.garmentRefused', { problem: garmentRecordProblem(request.garment) });
      return null;
    }
    const kit = await this.kitOrNotice();
    if (!kit) return null;
    const reserved = await this.allocationTail.run(() => this.reserveName(request));
    try {
      if (this.refusedWhileLeaving() || request.canInsert?.() === false) return null;
      const name = displayNameOf(reserved);
      const pattern = request.pattern;
      // A garment's pieces keep their own titles (garment, size and piece); a chart takes its file's name.
      if (!request.garment && !request.readGarment) pattern.meta.title = name;
      const reason: ReadOnlyReason | null = request.hasDroppedEntries
        ? 'incompleteFile'
        : request.verbatimReadOnly
          ? 'newerVersion'
          : null;
      const blank = (request.newPattern ?? true) && !request.initialCommand && isBlankPattern(pattern);
      const id = this.newId();
      let doc = new kit.ChartDocument(pattern, { readOnly: reason !== null });
      let opened: OpenedGarment | null = null;
      if (request.garment) opened = kit.garmentOfRecord(request.garment, doc, name);
      else if (request.readGarment) {
        opened = kit.garmentOfRead(request.readGarment, pattern, reason !== null);
        doc = opened.activeDoc;
      }
      const tab: ChartTab = {
        ...this.chartFields(id, { path: null, fileName: reserved, name, doc }),
        garment: opened?.garment ?? null,
        readOnly: reason,
        save: savedInfo(reason ? 'readOnly' : 'saved', null),
        unsaved: !blank,
        firstChartTipsEligible: blank,
        notesSourcePath: request.notesSourcePath ?? null,
        notice: reason ? { kind: 'readOnly', reason, version: null } : null,
      };
      this.insertTab(tab, replaceTabId);
      this.reservedNames.delete(reserved.toLowerCase());
      const runtime = this.attachRuntime(tab, {
        startedBlank: blank,
        assets: opened ? opened.assets : copyEntries(request.assets),
        extraEntries: opened ? opened.extraEntries : copyEntries(request.extraEntries),
        ...(opened ? { garmentParts: opened.parts } : {}),
        thumbnail: request.thumbnail ?? null,
        verbatim: request.verbatimReadOnly ?? null,
        rawRecoveryBytes: request.rawRecoveryBytes ?? null,
        recoveredUnsaved: request.rawRecoveryBytes != null,
      });
      if (request.initialCommand) {
        try {
          request.initialCommand(doc);
        } catch (err) {
          if (errorCode(err) === GRID_LIMIT) {
            this.disposeRuntime(id);
            this.tabKeys.delete(id);
            this.publish(this.snapshot.tabs.filter((t) => t.id !== id));
            return null;
          }
          throw err;
        }
      }
      this.refreshUnsaved(id);
      this.log.info('chart.created', { craft: pattern.craft, cols: pattern.grid.cols, rows: pattern.grid.rows });
      if (!blank) {
        runtime.recoveryDirty = true;
        void this.writeRecovery(id);
      }
      if (this.snapshot.activeId === id) this.ui.chartReady?.(id);
      return id;
    } finally {
      this.reservedNames.delete(reserved.toLowerCase());
    }
  }

  /**
   * Shows another piece of a garment tab; answers whether that piece is now the
   * active one. A damaged piece has no chart to show and is refused.
   */
  setActivePiece(id: string, key: string): boolean {
    const tab = this.chartTab(id);
    const piece = tab?.garment?.pieces.find((p) => p.key === key);
    if (!tab?.garment || !piece?.doc) return false;
    if (tab.garment.active === key) return true;
    // The focus stays where the switch was asked from (the piece bar keeps it for its arrow keys).
    this.updateChart(id, { doc: piece.doc, garment: { ...tab.garment, active: key } });
    return true;
  }

  /** A free file name in the charts folder and among open tabs, held until the tab shows it. */
  private async reserveName(request: ChartRequest): Promise<string> {
    const base = cleanName(request.baseName, this.t('newChart.blankName'));
    let folder: string | null = null;
    try {
      folder = await this.files.chartsFolder();
    } catch (err) {
      this.log.warn('chart.create.folderFailed', { kind: (err as { kind?: string })?.kind ?? 'other' });
    }
    const openNames = () =>
      new Set(this.snapshot.tabs.filter((t) => t.kind === 'chart').map((t) => (t as ChartTab).fileName.toLowerCase()));
    const takenAmongTabs = (name: string) => {
      const file = chartFileName(name).toLowerCase();
      return this.reservedNames.has(file) || openNames().has(file);
    };
    const taken = async (name: string) => {
      if (takenAmongTabs(name)) return true;
      if (folder === null) return false;
      const stat = await this.files.stat(await this.files.join(folder, chartFileName(name)));
      return stat !== null;
    };
    const numbered = request.numbered ?? true;
    let name: string;
    try {
      name = numbered ? await numberedName(base, 1, taken, this.now) : await plainName(base, taken, this.now);
    } catch {
      this.log.warn('chart.create.nameFailed');
      name = numbered ? await numberedName(base, 1, takenAmongTabs, this.now) : await plainName(base, takenAmongTabs, this.now);
    }
    const file = chartFileName(name);
    this.reservedNames.add(file.toLowerCase());
    return file;
  }

  async openStoreNative(bytes: Uint8Array, stillWanted?: () => boolean): Promise<string | null> {
    if (bytes.byteLength === 0 || bytes.byteLength > MAX_STORE_PATTERN_BYTES || stillWanted?.() === false) return null;
    let read: ChartReadResult;
    try {
      read = await this.serializer.deserialize(bytes);
    } catch {
      this.ui.toast?.({ message: this.t('documents.store.incomplete') });
      return null;
    }
    if (stillWanted?.() === false) return null;
    if (read.readOnly || read.hasDroppedEntries) {
      this.ui.toast?.({ message: this.t('documents.store.incomplete') });
      return null;
    }
    read.pattern.id = this.newId();
    return this.createChart({
      pattern: read.pattern,
      baseName: read.pattern.meta.title,
      numbered: true,
      newPattern: false,
      assets: read.assets,
      extraEntries: read.extraEntries,
      thumbnail: read.thumbnail,
    });
  }

  // -------------------------------------------------------------------------
  // PDF tabs

  openPdf(path: string, fileName: string): string {
    const existing = this.snapshot.tabs.find((t): t is PdfTab => t.kind === 'pdf' && (this.os === 'windows' ? t.path.toLowerCase() === path.toLowerCase() : t.path === path));
    if (existing) {
      this.activate(existing.id);
      return existing.id;
    }
    const tab: PdfTab = { kind: 'pdf', id: this.newId(), notice: null, path, fileName, name: displayNameOf(fileName) };
    const active = this.activeTab;
    this.insertTab(tab, active?.kind === 'start' ? active.id : null);
    void this.files.rememberAccess([path]).catch(() => undefined);
    this.log.info('pdf.opened', { source: 'picker' });
    return tab.id;
  }

  // -------------------------------------------------------------------------
  // Renaming and duplicating

  async rename(id: string, newName: string): Promise<boolean> {
    const tab = this.chartTab(id);
    const doc = tab?.doc;
    if (!tab || !doc || doc.mutationsFrozen) return false;
    const name = cleanName(newName, tab.name);
    if (name === tab.name) return true;
    if (tab.readOnly) {
      this.ui.toast?.({ message: this.t('documents.readOnly') });
      return false;
    }
    const fileName = chartFileName(name);
    let path = tab.path;
    if (tab.path) {
      try {
        path = await this.files.rename(tab.path, fileName);
      } catch (err) {
        const kind = err instanceof FileServiceError ? err.kind : 'other';
        this.ui.toast?.({
          message: kind === 'other' ? this.t('documents.rename.exists', { name }) : this.t('documents.rename.refused'),
        });
        return false;
      }
      if (!this.chartTab(id)) return false;
      const newKey = await this.fileKey(path);
      await this.moveLease(id, this.tabKeys.get(id), newKey);
      this.tabKeys.set(id, newKey);
      this.recents?.move(tab.path, path, name);
      this.progress?.move(tab.path, path, name);
      void this.files.forgetAccess([tab.path]).catch(() => undefined);
      void this.files.rememberAccess([path]).catch(() => undefined);
      // The file was only moved: the time remembered from the last read or
      // write stays, so a change made outside since then still raises the conflict.
    }
    const garment = this.chartTab(id)?.garment;
    if (garment) {
      // The garment takes the name; its pieces keep their own titles.
      this.updateChart(id, { path, fileName, name, garment: { ...garment, title: name } });
      return true;
    }
    this.updateChart(id, { path, fileName, name });
    if (!doc.readOnly && !doc.mutationsFrozen) {
      doc.execute(this.kit.relabelEdit(this.kit.setMeta({ title: name }), this.t('documents.renamed', { name })));
    }
    return true;
  }

  async duplicate(id: string): Promise<string | null> {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab?.doc || !runtime) return null;
    if (tab.readOnly === 'newerVersion' || tab.readOnly === 'incompleteFile' || runtime.rawRecoveryBytes) {
      this.ui.toast?.({ message: this.t('documents.readOnly') });
      return null;
    }
    if (tab.garment) {
      // A garment is copied whole, each piece with its own pictures and entries.
      const partsOf = (key: string, index: number) => {
        const own = index === 0 ? runtime : runtime.garmentParts.get(key);
        return { assets: copyEntries(own?.assets), extraEntries: this.kit.stripJournal(own?.extraEntries ?? new Map()) };
      };
      const copy = this.kit.garmentCopy(tab.garment, partsOf, this.newId());
      return this.createChart({
        pattern: copy.pieces[0]!.status === 'ok' ? copy.pieces[0]!.pattern : this.kit.patternCopy(tab.doc.pattern),
        readGarment: copy,
        baseName: this.t('documents.copyName', { name: tab.name }),
        numbered: false,
        newPattern: false,
        thumbnail: runtime.thumbnail,
      });
    }
    const pattern = this.kit.patternCopy(tab.doc.pattern);
    pattern.id = this.newId();
    // A copy carries the chart's pictures and other entries, but not the
    // record of how this chart was drawn.
    return this.createChart({
      pattern,
      baseName: this.t('documents.copyName', { name: tab.name }),
      numbered: false,
      newPattern: false,
      assets: runtime.assets,
      extraEntries: this.kit.stripJournal(runtime.extraEntries),
      thumbnail: runtime.thumbnail,
    });
  }

  /** The chart as archive bytes, without its time-lapse journal (for problem reports). */
  async chartBytes(id: string, withAssets: boolean): Promise<Uint8Array | null> {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab?.doc || !runtime) return null;
    const { bytes } = await this.serializer.serialize({
      pattern: this.kit.patternCopy(tab.doc.pattern),
      thumbnail: runtime.thumbnail,
      assets: withAssets ? runtime.assets : new Map(),
      extraEntries: this.kit.stripJournal(runtime.extraEntries),
    });
    return bytes;
  }

  hasPhotos(id: string): boolean {
    return (this.runtimes.get(id)?.assets.size ?? 0) > 0;
  }

  protected thumbUrlOf(id: string): string | null {
    return pngDataUrl(this.runtimes.get(id)?.thumbnail);
  }

  protected isGridLimit(err: unknown): boolean {
    return errorCode(err) === GRID_LIMIT || (isCoreError(err) && err.code === 'LIMIT_EXCEEDED');
  }
}
