// The fonts service's family list, reached through the native relay: cached
// in "fonts/fontsource-list.json" and refreshed when a day old, with previews,
// licence texts and downloads into the shared downloaded store.
import { FontsOfflineError } from '../services/errors';
import { createCatalogueCore, storeMissingFiles, type CatalogueDeps } from './catalogueCore';
import { createFetchMap } from './catalogueFetches';
import {
  isPlainObject,
  MAX_FONT_FILE_BYTES,
  messageOf,
  REFRESH_AGE_MS,
  type DownloadRecord,
  type FamilyRecord,
  type WebFontCatalogue,
} from './catalogueTypes';
import {
  familyIdOf,
  familyRecordOf,
  filesOfEntry,
  mappedCategory,
  previewName,
  readFeelSource,
  readFontsourceEntries,
  type FaceFiles,
  type FeelSource,
  type FontsourceEntry,
} from './fontsourceEntries';

export const FONTSOURCE_CACHE = 'fonts/fontsource-list.json';
export const FONTSOURCE_PATH = '/api/v1/fonts/google';
export const MAX_LICENCE_BYTES = 262_144;
export const FONTSOURCE_ORIGIN =
  'Google Fonts, served by Fontsource (fontsource.org) through the Quillora website';

export class FontFileHttpError extends Error {
  override readonly name = 'FontFileHttpError';
  readonly status: number;
  constructor(status: number) {
    super(`font file: HTTP ${status}`);
    this.status = status;
  }
}

export interface FontsourceList extends WebFontCatalogue {
  entry(familyId: string): FontsourceEntry | undefined;
  entries(): readonly FontsourceEntry[];
  feelSource(): FeelSource | null;
  filesFor(familyId: string, bold: boolean, italic: boolean): FaceFiles | null;
  previewFont(familyId: string, text: string): Promise<Uint8Array>;
  licenceText(familyId: string): Promise<string | null>;
}

/** `enabled` is the `fontsource` switch. */
export type FontsourceListDeps = CatalogueDeps;

/** TrueType ("\0\x01\0\0", "true") or OpenType ("OTTO") bytes of a plausible size. */
export function checkFontBody(body: Uint8Array): Uint8Array {
  const head = body.byteLength >= 4 ? String.fromCharCode(body[0], body[1], body[2], body[3]) : '';
  if (body.byteLength > MAX_FONT_FILE_BYTES || body.byteLength < 12 || !(head === '\0\x01\0\0' || head === 'OTTO' || head === 'true')) {
    throw new Error('font file is not a font');
  }
  return body;
}

/** The family list's cache file, checked like a fresh answer; null when it has no entries. */
export function readFontsourceCache(text: string | null): { fetchedAt: number; entries: FontsourceEntry[]; feelSource: FeelSource | null } | null {
  if (text === null) return null;
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isPlainObject(json) || typeof json.fetchedAt !== 'number' || !Number.isFinite(json.fetchedAt)) return null;
  const entries = readFontsourceEntries(json.entries);
  if (entries.length === 0) return null;
  return { fetchedAt: json.fetchedAt, entries, feelSource: readFeelSource(json.feelSource) };
}

export function createFontsourceList(deps: FontsourceListDeps): FontsourceList {
  const now = deps.now ?? Date.now;
  const fetches = createFetchMap();
  const core = createCatalogueCore({
    enabled: deps.enabled,
    store: deps.store,
    readCache,
    runRefresh,
    due: () => core.state().status !== 'ready' || fetchedAt === null || now() - fetchedAt >= REFRESH_AGE_MS,
  });
  const { publish, oneAtATime } = core;

  let entries: FontsourceEntry[] = [];
  let byFamily = new Map<string, { entry: FontsourceEntry; record: FamilyRecord }>();
  let feel: FeelSource | null = null;
  let fetchedAt: number | null = null;
  let cacheRead: Promise<void> | null = null;

  const fail = (error: unknown) => deps.log.warn('fonts.fontsource.failed', { message: messageOf(error) });

  const useEntries = (list: FontsourceEntry[], at: number, feelSource: FeelSource | null) => {
    entries = list;
    byFamily = new Map(list.map((entry) => [familyIdOf(entry.id), { entry, record: familyRecordOf(entry) }]));
    feel = feelSource;
    fetchedAt = at;
    publish({ status: 'ready', families: list.map((e) => byFamily.get(familyIdOf(e.id))!.record), issuedAt: new Date(at).toISOString() });
  };

  function readCache() {
    cacheRead ??= (async () => {
      try {
        const cached = readFontsourceCache(await deps.storage.readText('local', FONTSOURCE_CACHE));
        if (cached) useEntries(cached.entries, cached.fetchedAt, cached.feelSource);
      } catch (error) {
        fail(error);
      }
    })();
    return cacheRead;
  }

  async function runRefresh(): Promise<void> {
    let outcome: 'offline' | 'unavailable' = 'unavailable';
    try {
      const answer = await deps.fonts.get(FONTSOURCE_PATH);
      if (answer.status === 200) {
        const json: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(answer.body));
        const list = isPlainObject(json) ? readFontsourceEntries(json.families) : [];
        if (list.length > 0) {
          const at = now();
          const feelSource = isPlainObject(json) ? readFeelSource(json.feelSource) : null;
          useEntries(list, at, feelSource);
          try {
            await deps.storage.writeText('local', FONTSOURCE_CACHE, JSON.stringify({ fetchedAt: at, entries: list, feelSource }));
          } catch (error) {
            fail(error);
          }
          return;
        }
      }
    } catch (error) {
      if (error instanceof FontsOfflineError) outcome = 'offline';
      else fail(error);
    }
    if (core.state().status !== 'ready') publish({ status: outcome });
  }

  const known = (familyId: string) => {
    const found = byFamily.get(familyId);
    if (!found) throw new Error(`font family ${familyId} is not in the list`);
    return found;
  };

  const fileUrl = (entry: FontsourceEntry, name: string) => `${FONTSOURCE_PATH}/${entry.id}/${name}`;

  const fetchFont = (entry: FontsourceEntry, name: string) => {
    const path = fileUrl(entry, name);
    return fetches.get(path, async () => {
      const answer = await deps.fonts.get(path);
      if (answer.status !== 200) throw new FontFileHttpError(answer.status);
      return checkFontBody(answer.body);
    });
  };

  const fetchLicence = async (entry: FontsourceEntry): Promise<Uint8Array | null> => {
    const answer = await deps.fonts.get(fileUrl(entry, 'LICENSE'));
    if (answer.status !== 200 || answer.body.byteLength < 1 || answer.body.byteLength > MAX_LICENCE_BYTES) return null;
    return answer.body;
  };


  async function download(familyId: string, options: { bold?: boolean; italic?: boolean } = {}): Promise<DownloadRecord> {
    const { entry } = known(familyId);
    return oneAtATime(familyId, async () => {
      const files = filesOfEntry(entry, options.bold === true, options.italic === true);
      const existing = await deps.store.record(familyId);
      const record: DownloadRecord = existing
        ? { ...existing, files: { ...existing.files }, categories: [...existing.categories] }
        : {
            familyId,
            name: entry.family,
            license: entry.license,
            designer: '',
            categories: [mappedCategory(entry.category)],
            files: {},
            bytes: 0,
            downloadedAt: new Date(now()).toISOString(),
          };
      record.origin = FONTSOURCE_ORIGIN;
      delete record.licenseUrl;
      await storeMissingFiles(deps.store, record, new Set(Object.values(files)), {
        name: (name) => name,
        fetch: (name) => fetchFont(entry, name),
        forget: (name) => fetches.forget(fileUrl(entry, name)),
      });
      Object.assign(record.files, files);
      if (record.files.licence === undefined) {
        try {
          const licence = await fetchLicence(entry);
          if (licence) {
            await deps.store.writeFile(familyId, 'LICENSE', licence);
            record.files.licence = 'LICENSE';
            record.bytes += licence.byteLength;
          }
        } catch (error) {
          fail(error);
        }
      }
      await deps.store.put(record);
      core.notify();
      return record;
    });
  }

  const list: FontsourceList = {
    ...core.shared,
    family: (id) => byFamily.get(id)?.record,
    downloaded: () => deps.store.records(),
    entry: (familyId) => byFamily.get(familyId)?.entry,
    entries: () => entries,
    feelSource: () => feel,
    filesFor(familyId, bold, italic) {
      const found = byFamily.get(familyId);
      return found ? filesOfEntry(found.entry, bold, italic) : null;
    },
    sizeOf: () => undefined,
    async preview(familyId, bold) {
      const { entry } = known(familyId);
      const files = filesOfEntry(entry, bold, false);
      const record = await deps.store.record(familyId);
      const held = new Set(record ? Object.values(record.files) : []);
      let size = 0;
      let regular: Uint8Array | null = held.has(files.regular) ? await deps.store.readFile(familyId, files.regular) : null;
      if (!regular) {
        regular = await fetchFont(entry, files.regular);
        size += regular.byteLength;
      }
      if (files.bold && !held.has(files.bold)) size += (await fetchFont(entry, files.bold)).byteLength;
      return { regular, size };
    },
    async previewFont(familyId, text) {
      const { entry } = known(familyId);
      const downloaded = await deps.store.read(familyId);
      if (downloaded) return downloaded.regular;
      const regular = filesOfEntry(entry, false, false).regular;
      const name = previewName(text);
      if (name === null) return fetchFont(entry, regular);
      try {
        return await fetchFont(entry, name);
      } catch (error) {
        if (error instanceof FontFileHttpError && error.status === 404) return fetchFont(entry, regular);
        throw error;
      }
    },
    async licenceText(familyId) {
      const downloaded = await deps.store.read(familyId);
      if (downloaded?.licenceText != null) return downloaded.licenceText;
      const found = byFamily.get(familyId);
      if (!found) return null;
      try {
        const bytes = await fetchLicence(found.entry);
        return bytes && new TextDecoder('utf-8').decode(bytes);
      } catch {
        return null;
      }
    },
    download,
  };
  return list;
}
