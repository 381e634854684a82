// The downloaded web fonts: files under "fonts/<family>/" in the local-data
// folder and their index "fonts/downloaded.json". Both catalogues share one
// store. The index is read once; every change runs in one queue (read, apply,
// cache, write) so two changes never interleave. Names read back from the
// index must pass the same rules as names written, so a damaged or edited
// index cannot point a delete outside "fonts/".
import type { StorageService } from '../services/storage';
import {
  FILE_ROLES,
  isFamilyId,
  isPlainObject,
  isStoredFileName,
  type DownloadedFamily,
  type DownloadRecord,
  type FileRole,
} from './catalogueTypes';
import { jsonList } from '../format/json-text';

export const DOWNLOADED_INDEX = 'fonts/downloaded.json';

export type DownloadStorage = Pick<StorageService, 'readText' | 'writeText' | 'readBytes' | 'writeBytes' | 'remove'>;

export interface DownloadedFontStore {
  /** Reads the index once; later calls answer the same load. */
  load(): Promise<readonly DownloadRecord[]>;
  /** The index as last loaded or changed (empty before the first load). */
  records(): readonly DownloadRecord[];
  record(familyId: string): Promise<DownloadRecord | undefined>;
  put(record: DownloadRecord): Promise<void>;
  forget(familyId: string): Promise<void>;
  writeFile(familyId: string, name: string, bytes: Uint8Array): Promise<void>;
  readFile(familyId: string, name: string): Promise<Uint8Array | null>;
  /** Deletes the record's files (failures ignored), then the record. */
  remove(familyId: string): Promise<void>;
  read(familyId: string): Promise<DownloadedFamily | null>;
  /** The same as `read`, under the name the catalogues use. */
  readDownloaded(familyId: string): Promise<DownloadedFamily | null>;
}

export function downloadedFilePath(familyId: string, name: string): string {
  if (!isFamilyId(familyId)) throw new Error(`"${String(familyId).slice(0, 80)}" is not a font family id`);
  if (!isStoredFileName(name)) throw new Error(`"${String(name).slice(0, 80)}" is not a font file name`);
  return `fonts/${familyId}/${name}`;
}

const texts = (value: unknown, max: number): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string').slice(0, max) : [];

/** One index entry, or null when it cannot name a family's folder. */
export function readDownloadRecord(value: unknown): DownloadRecord | null {
  if (!isPlainObject(value) || !isFamilyId(value.familyId)) return null;
  const files: Partial<Record<FileRole, string>> = {};
  const given = isPlainObject(value.files) ? value.files : {};
  for (const role of FILE_ROLES) {
    const name = Object.hasOwn(given, role) ? given[role] : undefined;
    if (isStoredFileName(name)) files[role] = name;
  }
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  const record: DownloadRecord = {
    familyId: value.familyId,
    name: text(value.name) || value.familyId,
    license: text(value.license),
    designer: text(value.designer),
    categories: texts(value.categories, 8),
    files,
    bytes: typeof value.bytes === 'number' && Number.isFinite(value.bytes) && value.bytes >= 0 ? value.bytes : 0,
    downloadedAt: text(value.downloadedAt),
  };
  if (typeof value.origin === 'string') record.origin = value.origin;
  if (typeof value.licenseUrl === 'string') record.licenseUrl = value.licenseUrl;
  return record;
}

/** The index file's entries; an unreadable file counts as empty, a repeated family keeps its first entry. */
export function readDownloadIndex(text: string | null): DownloadRecord[] {
  const json = jsonList(text);
  const seen = new Set<string>();
  const out: DownloadRecord[] = [];
  for (const item of json) {
    const record = readDownloadRecord(item);
    if (!record || seen.has(record.familyId)) continue;
    seen.add(record.familyId);
    out.push(record);
  }
  return out;
}

export function createDownloadedFontStore(storage: DownloadStorage): DownloadedFontStore {
  let list: readonly DownloadRecord[] = [];
  let queue: Promise<unknown> = Promise.resolve();

  let loaded: Promise<void> | null = null;
  // Answers the list as it stands once the file has been read, not as it was read.
  const load = async () => {
    loaded ??= storage
      .readText('local', DOWNLOADED_INDEX)
      .catch(() => null)
      .then((text) => {
        list = readDownloadIndex(text);
      });
    await loaded;
    return list;
  };

  const change = (apply: (current: readonly DownloadRecord[]) => readonly DownloadRecord[]): Promise<void> => {
    const run = queue.then(async () => {
      const next = apply(await load());
      list = next;
      await storage.writeText('local', DOWNLOADED_INDEX, JSON.stringify(next, null, 1));
    });
    queue = run.catch(() => undefined);
    return run;
  };

  const readOptional = async (familyId: string, name: string | undefined) => {
    if (name === undefined) return null;
    try {
      return await storage.readBytes('local', downloadedFilePath(familyId, name));
    } catch {
      return null;
    }
  };

  const store: DownloadedFontStore = {
    load,
    records: () => list,
    async record(familyId) {
      return (await load()).find((r) => r.familyId === familyId);
    },
    put(record) {
      if (!isFamilyId(record.familyId)) return Promise.reject(new Error('not a font family id'));
      return change((current) => {
        const at = current.findIndex((r) => r.familyId === record.familyId);
        return at < 0 ? [...current, record] : current.map((r, i) => (i === at ? record : r));
      });
    },
    forget(familyId) {
      return change((current) => current.filter((r) => r.familyId !== familyId));
    },
    writeFile: async (familyId, name, bytes) => storage.writeBytes('local', downloadedFilePath(familyId, name), bytes),
    readFile: (familyId, name) => readOptional(familyId, name),
    async remove(familyId) {
      const record = await store.record(familyId);
      if (record) {
        for (const name of new Set(Object.values(record.files))) {
          await storage.remove('local', downloadedFilePath(familyId, name)).catch(() => undefined);
        }
      }
      await store.forget(familyId);
    },
    readDownloaded: (familyId) => store.read(familyId),
    async read(familyId) {
      const record = await store.record(familyId);
      if (!record) return null;
      const regular = await readOptional(familyId, record.files.regular);
      if (!regular) return null;
      const licence = await readOptional(familyId, record.files.licence);
      return {
        record,
        regular,
        bold: await readOptional(familyId, record.files.bold),
        italic: await readOptional(familyId, record.files.italic),
        boldItalic: await readOptional(familyId, record.files.boldItalic),
        licenceText: licence && new TextDecoder('utf-8').decode(licence),
      };
    },
  };
  return store;
}
