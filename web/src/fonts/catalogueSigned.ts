// The signed web font catalogue: a document of families signed by the maker,
// cached as "fonts/catalogue.jws", whose every file is fetched by its git blob
// hash and checked against the signed size and hash before it is stored.
import { FontsOfflineError } from '../services/errors';
import type { PublicKeyMap } from '../remote-config/keys';
import { createCatalogueCore, storeMissingFiles, type CatalogueDeps } from './catalogueCore';
import { createFetchMap } from './catalogueFetches';
import {
  chooseCatalogue,
  gitBlobSha1,
  readCatalogueWrapper,
  verifyCatalogueDocument,
  type CataloguePayload,
  type CatalogueVerdict,
} from './catalogueDocument';
import {
  messageOf,
  REFRESH_AGE_MS,
  type DownloadRecord,
  type FamilyFile,
  type FamilyRecord,
  type WebFontCatalogue,
} from './catalogueTypes';

export const CATALOGUE_CACHE = 'fonts/catalogue.jws';
export const CATALOGUE_PATH = '/api/v1/fonts/catalogue';
export const SIGNED_FILE_PATH = '/api/v1/fonts/files/';

export type FontCatalogue = WebFontCatalogue;

/** `enabled` is the `moreFonts` switch. */
export interface FontCatalogueDeps extends CatalogueDeps {
  publicKeys: PublicKeyMap;
}

/** The files a download of the family takes: its regular face, and a separate bold face when asked and needed. */
export function signedFilesFor(family: FamilyRecord, bold: boolean): FamilyFile[] {
  const normal = family.styles.filter((s) => s.style === 'normal');
  const regularStyle = normal.find((s) => s.weight === 400) ?? normal[0] ?? family.styles[0];
  const regular = family.files.find((f) => f.name === regularStyle?.file);
  if (!regular) throw new Error(`font family ${family.id} lists no usable file`);
  const files = [regular];
  const weightAxisReachesBold = family.axes.some((a) => a.tag === 'wght' && a.max >= 600);
  if (bold && !weightAxisReachesBold) {
    const boldStyle = normal.find((s) => s.weight === 700);
    const boldFile = boldStyle && boldStyle.file !== regular.name ? family.files.find((f) => f.name === boldStyle.file) : undefined;
    if (boldFile) files.push(boldFile);
  }
  return files;
}

export function createFontCatalogue(deps: FontCatalogueDeps): FontCatalogue {
  const now = deps.now ?? Date.now;
  const fetches = createFetchMap();
  const core = createCatalogueCore({
    enabled: deps.enabled,
    store: deps.store,
    readCache,
    runRefresh,
    due: () => lastTryAt === null || now() - lastTryAt >= REFRESH_AGE_MS || core.state().status !== 'ready',
  });
  const { publish, oneAtATime } = core;
  let byId = new Map<string, FamilyRecord>();
  let cachedText: string | null = null;
  let cachedVerdict: CatalogueVerdict | null = null;
  let cacheRead: Promise<void> | null = null;
  let lastTryAt: number | null = null;
  let etag: string | null = null;

  const fail = (error: unknown) => deps.log.warn('fonts.catalogue.failed', { message: messageOf(error) });

  const show = (payload: CataloguePayload) => {
    const blocked = new Set(payload.blocked);
    const families = payload.families.filter((f) => !blocked.has(f.id));
    byId = new Map(families.map((f) => [f.id, f]));
    publish({ status: 'ready', families, blocked, issuedAt: payload.issuedAt });
  };

  function readCache() {
    cacheRead ??= (async () => {
      try {
        cachedText = await deps.storage.readText('local', CATALOGUE_CACHE);
      } catch (error) {
        fail(error);
      }
      cachedVerdict = cachedText === null ? null : verifyCatalogueDocument(cachedText, deps.publicKeys);
      if (cachedVerdict?.ok) show(cachedVerdict.payload);
    })();
    return cacheRead;
  }

  async function runRefresh(): Promise<void> {
    await readCache();
    lastTryAt = now();
    let outcome: 'offline' | 'unavailable' | null = null;
    let fetched: string | null = null;
    try {
      const answer = await deps.fonts.get(CATALOGUE_PATH, etag);
      if (answer.status === 200) {
        fetched = readCatalogueWrapper(answer.body);
        if (fetched === null) outcome = 'unavailable';
        else etag = answer.etag;
      } else if (answer.status !== 304) outcome = 'unavailable';
    } catch (error) {
      if (error instanceof FontsOfflineError) outcome = 'offline';
      else {
        fail(error);
        outcome = 'unavailable';
      }
    }
    const fetchedVerdict = fetched === null ? null : verifyCatalogueDocument(fetched, deps.publicKeys);
    const choice = chooseCatalogue(cachedVerdict, fetchedVerdict);
    if (choice.rejected !== null) fail(new Error(`the fetched catalogue was refused: ${choice.rejected}`));
    if (choice.use && choice.use !== cachedVerdict) {
      cachedText = choice.use.text;
      cachedVerdict = choice.use;
      if (choice.write) {
        try {
          await deps.storage.writeText('local', CATALOGUE_CACHE, choice.use.text);
        } catch (error) {
          fail(error);
        }
      }
    }
    if (choice.use) show(choice.use.payload);
    else {
      byId = new Map();
      publish({ status: outcome ?? 'unavailable', families: [], blocked: new Set(), issuedAt: null });
    }
  }

  const listed = (familyId: string) => {
    const family = byId.get(familyId);
    if (!family) throw new Error(`font family ${familyId} is not in the list`);
    return family;
  };

  const fetchFile = (file: FamilyFile) =>
    fetches.get(file.gitBlobSha1!, async () => {
      const answer = await deps.fonts.get(SIGNED_FILE_PATH + file.gitBlobSha1);
      if (answer.status !== 200) throw new Error(`font file ${file.name}: HTTP ${answer.status}`);
      if (answer.body.byteLength !== file.bytes || gitBlobSha1(answer.body) !== file.gitBlobSha1) {
        throw new Error(`font file ${file.name} does not match the signed list`);
      }
      return answer.body;
    });


  const catalogue: FontCatalogue = {
    ...core.shared,
    family: (id) => byId.get(id),
    downloaded: () => deps.store.records().filter((r) => !core.state().blocked.has(r.familyId)),
    sizeOf(familyId, bold) {
      const family = byId.get(familyId);
      if (!family) return undefined;
      return signedFilesFor(family, bold).reduce((sum, f) => sum + f.bytes!, 0);
    },
    async preview(familyId, bold) {
      const files = signedFilesFor(listed(familyId), bold);
      const record = await deps.store.record(familyId);
      const held = new Set(record ? Object.values(record.files) : []);
      const size = files.filter((f) => !held.has(f.name)).reduce((sum, f) => sum + f.bytes!, 0);
      const stored = held.has(files[0].name) ? await deps.store.readFile(familyId, files[0].name) : null;
      return { regular: stored ?? (await fetchFile(files[0])), size };
    },
    async download(familyId, options = {}) {
      const family = listed(familyId);
      return oneAtATime(familyId, async () => {
        const files = signedFilesFor(family, options.bold === true);
        const licence = family.files.find((f) => f.name === family.licenseFile);
        const existing = await deps.store.record(familyId);
        const record: DownloadRecord = existing
          ? { ...existing, files: { ...existing.files } }
          : {
              familyId,
              name: family.name,
              license: family.license,
              designer: family.designer,
              categories: [...family.categories],
              files: {},
              bytes: 0,
              downloadedAt: new Date(now()).toISOString(),
            };
        delete record.origin;
        delete record.licenseUrl;
        await storeMissingFiles(deps.store, record, licence ? [...files, licence] : files, {
          name: (file) => file.name,
          fetch: fetchFile,
          forget: (file) => fetches.forget(file.gitBlobSha1!),
        });
        record.files.regular = files[0].name;
        if (files.length === 2) record.files.bold = files[1].name;
        if (licence) record.files.licence = licence.name;
        await deps.store.put(record);
        core.notify();
        return record;
      });
    },
  };
  return catalogue;
}
