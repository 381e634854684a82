// The download manager: one store download at a time, each file checked for
// its role before it may enter the native cache, a download record per file
// so it can be found again offline, and the cached files turned into what
// the user asked for (a chart tab, a graphic pack, a saved PDF).
import type { FilesService } from '../services/files';
import { StoreDownloadError } from './errors';
import { checkContent, packOf, type ContentReaders } from './content-check';
import { recordedDescriptor } from './descriptor';
import type { IssueDownload } from './download-documents';
import type { StoreFileRef } from './file-ref';
import type { GraphicPack } from './graphic-pack';
import type { NativeStoreAssets } from './nativeStoreAssets';
import { reasonOf } from './reasons';
import { DownloadRecords, MAX_RECORDS, type RecordStorage } from './records';

export interface DownloadOptions {
  signal?: AbortSignal;
  progress?: (received: number, total: number) => void;
}

export interface StoreDownloadsDeps extends ContentReaders {
  bridge: Pick<NativeStoreAssets, 'download' | 'cached' | 'promote' | 'discard'>;
  storage: RecordStorage;
  issue: IssueDownload;
  /** The documents manager's store opening: the new chart's id, or null. */
  openChart(bytes: Uint8Array): Promise<string | null>;
  files: Pick<FilesService, 'pickExportLocation' | 'writeExport'> | null;
  log: { warn(event: string, fields?: Record<string, unknown>): void };
}

type Operation = 'download' | 'open';

const cancelled = () => new StoreDownloadError('cancelled');

export class StoreDownloads {
  private downloading = false;
  private readonly records: DownloadRecords;
  private readonly changeListeners = new Set<() => void>();

  constructor(private readonly deps: StoreDownloadsDeps) {
    this.records = new DownloadRecords(deps.storage);
  }

  get isDownloading(): boolean {
    return this.downloading;
  }

  /** Called after every recorded download, so lists of downloaded files can refresh. */
  onChange(listener: () => void): () => void {
    this.changeListeners.add(listener);
    return () => this.changeListeners.delete(listener);
  }

  private async attempt<T>(operation: Operation, work: () => Promise<T>): Promise<T> {
    try {
      return await work();
    } catch (error) {
      const reason = reasonOf(error);
      this.deps.log.warn('store.download.failed', { operation, reason });
      throw error instanceof StoreDownloadError && error.reason === reason ? error : new StoreDownloadError(reason, { cause: error });
    }
  }

  download(ref: StoreFileRef, options: DownloadOptions = {}): Promise<void> {
    return this.attempt('download', async () => {
      if (this.downloading) throw new StoreDownloadError('busy');
      this.downloading = true;
      try {
        await this.run(ref, options);
      } finally {
        this.downloading = false;
      }
    });
  }

  private async run(ref: StoreFileRef, { signal, progress }: DownloadOptions): Promise<void> {
    const { document, descriptor } = await this.deps.issue(ref);
    try {
      if (signal?.aborted) throw cancelled();
      const bytes = await this.deps.bridge.download(document, signal, progress);
      await checkContent(bytes, descriptor, this.deps);
      if (signal?.aborted) throw cancelled();
      await this.deps.bridge.promote(document);
      await this.records.prune(MAX_RECORDS);
      await this.records.write(ref, document);
    } catch (error) {
      await this.deps.bridge.discard(document).catch(() => undefined);
      throw error;
    }
    for (const listener of [...this.changeListeners]) listener();
  }

  async downloadAndOpen(ref: StoreFileRef, options: DownloadOptions = {}): Promise<string | null> {
    await this.download(ref, options);
    return options.signal?.aborted ? null : this.open(ref);
  }

  /** The cached bytes of a file, checked again; "missing" when there is no record or no cached file. */
  private async source(ref: StoreFileRef): Promise<Uint8Array> {
    const document = await this.records.read(ref);
    if (document === null) throw new StoreDownloadError('missing');
    const descriptor = recordedDescriptor(document);
    if (descriptor === null) throw new StoreDownloadError('integrity');
    const bytes = await this.deps.bridge.cached(document);
    if (bytes === null) throw new StoreDownloadError('missing');
    await checkContent(bytes, descriptor, this.deps);
    return bytes;
  }

  open(ref: StoreFileRef): Promise<string> {
    return this.attempt('open', async () => {
      if (ref.role !== 'native_pattern') throw new StoreDownloadError('integrity');
      const bytes = await this.source(ref);
      let id: string | null;
      try {
        id = await this.deps.openChart(bytes);
      } catch (error) {
        throw new StoreDownloadError('open', { cause: error });
      }
      if (id === null) throw new StoreDownloadError('open');
      return id;
    });
  }

  readGraphicPack(ref: StoreFileRef): Promise<GraphicPack> {
    return this.attempt('open', async () => {
      if (ref.role !== 'graphic_pack') throw new StoreDownloadError('integrity');
      let bytes: Uint8Array;
      try {
        bytes = await this.source(ref);
      } catch (error) {
        // A cached pack that no longer reads was not what was checked in.
        throw reasonOf(error) === 'content' ? new StoreDownloadError('integrity', { cause: error }) : error;
      }
      const pack = packOf(bytes, ref.listingId);
      if (pack === null) throw new StoreDownloadError('integrity');
      return pack;
    });
  }

  savePdf(ref: StoreFileRef, title: string, suggestedName: string): Promise<boolean> {
    return this.attempt('open', async () => {
      if (ref.role !== 'pdf') throw new StoreDownloadError('integrity');
      const bytes = await this.source(ref);
      const files = this.deps.files;
      let path: string | null;
      try {
        if (files === null) throw new Error('no export locations');
        path = await files.pickExportLocation({ kind: 'pdf', title, suggestedName, filterName: 'PDF' });
      } catch (error) {
        throw new StoreDownloadError('open', { cause: error });
      }
      if (path === null) return false;
      try {
        await files!.writeExport(path, bytes);
      } catch (error) {
        throw new StoreDownloadError('storage', { cause: error });
      }
      return true;
    });
  }

  async isDownloaded(ref: StoreFileRef): Promise<boolean> {
    try {
      await this.source(ref);
      return true;
    } catch {
      return false;
    }
  }

  /** Every recorded file whose cached copy is present and still passes its checks. */
  async downloaded(): Promise<StoreFileRef[]> {
    const out: StoreFileRef[] = [];
    for (const name of await this.records.names()) {
      let document: string | null;
      try {
        document = await this.records.readNamed(name);
      } catch {
        continue;
      }
      const d = document === null ? null : recordedDescriptor(document);
      if (d === null) continue;
      const ref: StoreFileRef = { listingId: d.listingId, version: d.version, shapeId: d.shapeId, sizeId: d.sizeId, role: d.role };
      if (await this.isDownloaded(ref)) out.push(ref);
    }
    return out;
  }
}
