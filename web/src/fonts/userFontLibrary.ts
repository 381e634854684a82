// The user's own font files: a copy of each added file under "fonts/user/",
// and an index of what each font says about itself. Every change runs through
// one queue, so two adds of the same font cannot both write, and a change
// whose save fails leaves the library exactly as it was.
import type { StorageService } from '../services/storage';
import { loadFontParser, readFontFacts, sanitizeLicence, sniffFontFormat, type FontFacts, type LicenceFacts } from './fontFile';
import { openOutlineFont } from './outlineFont';
import { readUserFontIndex, USER_FONT_INDEX, userFontId, userFontPath, type UserFontFormat, type UserFontRecord } from './userFontRecords';
import { woff2ToSfnt, type BrotliDecode } from './woff2';

export interface FontFilePickOptions {
  title: string;
  filterName: string;
  extensions: string[];
  allFilesName: string;
}

export const DEFAULT_USER_FONT_MAX_BYTES = 20_971_520;

export type AddRefusal = 'tooBig' | 'collection' | 'notAFont' | 'unreadable' | 'noLetters' | 'saveFailed';
export type AddAnswer = { ok: true; record: UserFontRecord; existed: boolean } | { ok: false; reason: AddRefusal };

export interface UserFontLibrary {
  list(): Promise<readonly UserFontRecord[]>;
  /** The records read so far: empty before the first `list`. */
  cached(): readonly UserFontRecord[];
  subscribe(listener: () => void): () => void;
  revision(): number;
  add(fileName: string, bytes: Uint8Array): Promise<AddAnswer>;
  setLicenceIfMissing(id: string, licence: LicenceFacts): Promise<boolean>;
  setShareInCharts(id: string, on: boolean): Promise<boolean>;
  /** The record and its bytes; nothing when either is gone or the bytes are not the font the id names. */
  read(id: string): Promise<{ record: UserFontRecord; bytes: Uint8Array } | null>;
  remove(id: string): Promise<boolean>;
}

export interface UserFontLibraryDeps {
  storage: Pick<StorageService, 'readText' | 'writeText' | 'readBytes' | 'writeBytes' | 'remove'>;
  /** The size limit, read at each add so a new configuration applies at once. */
  maxBytes: () => number;
  brotli: () => Promise<BrotliDecode>;
  now?: () => Date;
  log?: { warn(event: string, fields?: Record<string, unknown>): void };
}

const ROOT = 'local';
const DAMAGED_INDEX = 'fonts/user/index.damaged.json';

function hasLicence(licence: LicenceFacts | undefined): boolean {
  return licence !== undefined && Object.keys(licence).length > 0;
}

function fileStem(fileName: string): string {
  const base = fileName.replace(/^.*[\\/]/, '');
  const dot = base.lastIndexOf('.');
  return (dot > 0 ? base.slice(0, dot) : base).trim();
}

/** What the added bytes become: the stored bytes and the facts read from them, or the refusal. */
async function prepare(
  bytes: Uint8Array,
  maxBytes: number,
  brotli: () => Promise<BrotliDecode>,
): Promise<{ stored: Uint8Array; format: UserFontFormat; facts: FontFacts } | { reason: AddRefusal }> {
  if (bytes.length > maxBytes) return { reason: 'tooBig' };
  const format = sniffFontFormat(bytes);
  if (format === 'collection') return { reason: 'collection' };
  if (format === 'unknown') return { reason: 'notAFont' };
  let stored = bytes;
  if (format === 'woff2') {
    try {
      stored = woff2ToSfnt(bytes, await brotli());
    } catch {
      return { reason: 'unreadable' };
    }
    if (stored.length > maxBytes) return { reason: 'tooBig' };
  }
  let facts: FontFacts;
  await loadFontParser();
  try {
    facts = readFontFacts(stored);
    openOutlineFont(stored, { id: 'user:check', family: facts.family });
  } catch {
    return { reason: 'notAFont' };
  }
  if (facts.letters === 0) return { reason: 'noLetters' };
  return { stored, format, facts };
}

export function createUserFontLibrary(deps: UserFontLibraryDeps): UserFontLibrary {
  const now = deps.now ?? (() => new Date());
  const listeners = new Set<() => void>();
  let records: readonly UserFontRecord[] = [];
  let loaded: Promise<readonly UserFontRecord[]> | null = null;
  // The index text that could not be read as an index: kept aside before the first save replaces it.
  let damagedText: string | null = null;
  // The index could not be read at all: saving now could drop every font in it.
  let unreadable = false;
  let changes: Promise<unknown> = Promise.resolve();
  let revision = 0;

  const load = (): Promise<readonly UserFontRecord[]> => {
    loaded ??= deps.storage.readText(ROOT, USER_FONT_INDEX).then(
      (text) => {
        records = readUserFontIndex(text);
        unreadable = false;
        if (text !== null && records.length === 0 && !/^\s*\[\s*\]\s*$/.test(text)) damagedText = text;
        return records;
      },
      (failure: unknown) => {
        deps.log?.warn('fonts.user.indexUnreadable', { message: failure instanceof Error ? failure.message : String(failure) });
        unreadable = true;
        records = [];
        return records;
      },
    );
    return loaded;
  };

  /** One change at a time, each seeing the index the one before left. */
  const queued = <T>(run: () => Promise<T>): Promise<T> => {
    const next = changes.then(async () => {
      await load();
      if (unreadable) {
        // Try again before changing anything: a passing read failure must not cost the whole index.
        loaded = null;
        await load();
      }
      return run();
    });
    changes = next.catch(() => undefined);
    return next;
  };

  const notify = () => {
    revision += 1;
    for (const listener of [...listeners]) listener();
  };

  /** Saves the index as `next`; on success it becomes the library's, on failure nothing changes. */
  const save = async (next: readonly UserFontRecord[]): Promise<boolean> => {
    if (unreadable) return false;
    try {
      if (damagedText !== null) {
        await deps.storage.writeText(ROOT, DAMAGED_INDEX, damagedText);
        damagedText = null;
      }
      await deps.storage.writeText(ROOT, USER_FONT_INDEX, JSON.stringify(next, null, 1));
    } catch (failure) {
      deps.log?.warn('fonts.user.saveFailed', { message: failure instanceof Error ? failure.message : String(failure) });
      return false;
    }
    records = next;
    notify();
    return true;
  };

  const update = (id: string, change: (record: UserFontRecord) => UserFontRecord | null) =>
    queued(async () => {
      const at = records.findIndex((r) => r.id === id);
      if (at < 0) return false;
      const changed = change(records[at]);
      if (!changed) return false;
      return save(records.map((r, i) => (i === at ? changed : r)));
    });

  return {
    list: () => load().then(() => records),
    cached: () => records,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    revision: () => revision,

    async add(fileName, bytes) {
      const prepared = await prepare(bytes, deps.maxBytes(), deps.brotli);
      if ('reason' in prepared) return { ok: false, reason: prepared.reason };
      const { stored, format, facts } = prepared;
      const id = userFontId(stored);
      return queued(async (): Promise<AddAnswer> => {
        const known = records.find((r) => r.id === id);
        if (known) return { ok: true, record: known, existed: true };
        const record: UserFontRecord = {
          id,
          family: facts.family.trim().slice(0, 100) || fileStem(fileName).slice(0, 100) || 'Font',
          style: facts.style.trim().slice(0, 60),
          fileName: fileName.slice(0, 200),
          format,
          embedding: facts.embedding,
          bytes: stored.length,
          addedAt: now().toISOString(),
          licence: facts.licence,
        };
        const path = userFontPath(id);
        try {
          await deps.storage.writeBytes(ROOT, path, stored);
        } catch (failure) {
          deps.log?.warn('fonts.user.saveFailed', { message: failure instanceof Error ? failure.message : String(failure) });
          return { ok: false, reason: 'saveFailed' };
        }
        if (!(await save([...records, record]))) {
          // The index does not name the file, so nothing would ever find or remove it.
          await deps.storage.remove(ROOT, path).catch(() => undefined);
          return { ok: false, reason: 'saveFailed' };
        }
        return { ok: true, record, existed: false };
      });
    },

    setLicenceIfMissing(id, raw) {
      const licence = sanitizeLicence(raw);
      return update(id, (record) => (hasLicence(record.licence) || !hasLicence(licence) ? null : { ...record, licence }));
    },

    setShareInCharts: (id, on) => update(id, (record) => (record.shareInCharts === on ? null : { ...record, shareInCharts: on })),

    async read(id) {
      await load();
      const record = records.find((r) => r.id === id);
      if (!record) return null;
      let bytes: Uint8Array | null;
      try {
        bytes = await deps.storage.readBytes(ROOT, userFontPath(id));
      } catch {
        return null;
      }
      // A file changed on disk is not the font the id promises.
      if (!bytes || userFontId(bytes) !== id) return null;
      return { record, bytes };
    },

    remove: (id) =>
      queued(async () => {
        if (!records.some((r) => r.id === id)) return false;
        // The index first: when it cannot be saved the font stays whole.
        if (!(await save(records.filter((r) => r.id !== id)))) return false;
        await deps.storage.remove(ROOT, userFontPath(id)).catch(() => undefined);
        return true;
      }),
  };
}

export interface UserFontsDeps {
  storage: UserFontLibraryDeps['storage'];
  /** The shell's file picker and reader, or null where it has none. */
  files: { pickFile(o: FontFilePickOptions): Promise<{ path: string; name: string } | null>; read(path: string): Promise<Uint8Array> } | null;
  /** The remote configuration's size limit, read at each add. */
  maxBytes: () => number | undefined;
  brotli: () => Promise<BrotliDecode>;
  log?: UserFontLibraryDeps['log'];
}

export interface UserFonts {
  library: UserFontLibrary;
  /** Opens the file picker and reads the chosen file; null where the shell cannot pick files. */
  pick: ((options: FontFilePickOptions) => Promise<{ name: string; bytes: Uint8Array } | null>) | null;
}

/** The application core's user fonts: the library, and the picker that reads a chosen file. */
export function createUserFonts(deps: UserFontsDeps): UserFonts {
  const library = createUserFontLibrary({
    storage: deps.storage,
    maxBytes: () => deps.maxBytes() ?? DEFAULT_USER_FONT_MAX_BYTES,
    brotli: deps.brotli,
    log: deps.log,
  });
  const files = deps.files;
  const pick = files
    ? async (options: FontFilePickOptions) => {
        const picked = await files.pickFile(options);
        return picked && { name: picked.name, bytes: await files.read(picked.path) };
      }
    : null;
  return { library, pick };
}
