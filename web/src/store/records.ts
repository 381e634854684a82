// Download records: one small file per downloaded store file in the local
// storage root, holding the download document it was fetched with, so the
// cached file can be found and checked again offline.
import type { StorageService } from '../services/storage';
import { StoreDownloadError } from './errors';
import { MAX_DOWNLOAD_DOCUMENT_CHARS } from './descriptor';
import { recordName, type StoreFileRef } from './file-ref';

export const RECORDS_FOLDER = 'store-v2/receipts';
export const MAX_RECORDS = 4_096;
const ROOT = 'local';
const RECORD_NAME = /^[0-9a-f]{64}\.jws$/;

export type RecordStorage = Pick<StorageService, 'readText' | 'writeText' | 'list' | 'remove'> &
  Partial<Pick<StorageService, 'modifiedAt'>>;

/** Any failure of the storage service becomes "storage". */
async function stored<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    throw new StoreDownloadError('storage', { cause: error });
  }
}

export class DownloadRecords {
  constructor(private readonly storage: RecordStorage) {}

  /** The recorded document of a file, or null when there is none or it is too long to be one. */
  async read(ref: StoreFileRef): Promise<string | null> {
    return this.readNamed(await recordName(ref));
  }

  async readNamed(name: string): Promise<string | null> {
    const text = await stored(() => this.storage.readText(ROOT, `${RECORDS_FOLDER}/${name}`));
    return text === null || text.length > MAX_DOWNLOAD_DOCUMENT_CHARS ? null : text;
  }

  async write(ref: StoreFileRef, document: string): Promise<void> {
    const name = await recordName(ref);
    await stored(() => this.storage.writeText(ROOT, `${RECORDS_FOLDER}/${name}`, document));
  }

  /** Record names in listing order, at most the first 4,096, others skipped. */
  async names(): Promise<string[]> {
    const all = await stored(() => this.storage.list(ROOT, RECORDS_FOLDER));
    return all.slice(0, MAX_RECORDS).filter((name) => RECORD_NAME.test(name));
  }

  /** Makes room for one more record: at most limit − 1 are left, the oldest go first. */
  async prune(limit: number = MAX_RECORDS): Promise<void> {
    const names = await stored(() => this.storage.list(ROOT, RECORDS_FOLDER));
    if (names.length < limit) return;
    const dated = await Promise.all(
      names.map(async (name) => ({
        name,
        time: (await stored(async () => (await this.storage.modifiedAt?.(ROOT, `${RECORDS_FOLDER}/${name}`)) ?? null)) ?? 0,
      })),
    );
    dated.sort((a, b) => a.time - b.time);
    for (const { name } of dated.slice(0, names.length - (limit - 1))) {
      await stored(() => this.storage.remove(ROOT, `${RECORDS_FOLDER}/${name}`));
    }
  }
}
