/**
 * The user's own files in the configuration folder (the yarn they own, their
 * prices): reading them robustly, and the one way the program keeps a file it
 * cannot read — a byte-for-byte copy beside it, named
 * "{stem}.unreadable-YYYYMMDD-HHMMSS{ext}", before anything can overwrite it.
 */
import { exceedsJsonDepth } from '../format/json-depth';
import type { Log } from '../log';
import type { StorageService } from '../services/storage';
import type { StorageRoot } from './types';

export type PersonFileStorage = Pick<StorageService, 'readText' | 'writeText' | 'remove'> &
  Partial<Pick<StorageService, 'readBytes' | 'writeBytes'>>;

/** What a copy aside needs: a way to write, and where possible to look for a name already taken and to write bytes. */
export type CopyAsideStorage = Pick<StorageService, 'writeText'> & Partial<Pick<StorageService, 'readText' | 'readBytes' | 'writeBytes'>>;

export type PersonFileLog = Pick<Log, 'info' | 'warn' | 'error'>;

/** Nothing the program writes nests deeper; a deeper file counts as damaged. */
export const PERSON_FILE_MAX_DEPTH = 64;
/** Backups of one file within one second get a counter; past this many the copy is refused. */
const MAX_SAME_SECOND = 100;

const brief = (error: unknown): string => (error instanceof Error ? error.message : String(error)).slice(0, 120);
const two = (n: number) => String(n).padStart(2, '0');

/** The backup's name: the stem, ".unreadable-", local date and time, a counter when needed, the extension. */
export function backupName(file: string, when: Date, counter = 1): string {
  const slash = file.lastIndexOf('/');
  const dot = file.lastIndexOf('.');
  const cut = dot > slash + 1 ? dot : file.length;
  const stamp = `${when.getFullYear()}${two(when.getMonth() + 1)}${two(when.getDate())}-${two(when.getHours())}${two(when.getMinutes())}${two(when.getSeconds())}`;
  return `${file.slice(0, cut)}.unreadable-${stamp}${counter > 1 ? `-${counter}` : ''}${file.slice(cut)}`;
}

async function exists(storage: CopyAsideStorage, root: StorageRoot, path: string): Promise<boolean> {
  if (storage.readBytes) return (await storage.readBytes(root, path)) !== null;
  if (storage.readText) return (await storage.readText(root, path)) !== null;
  return false;
}

/**
 * Writes the content beside the file under a free backup name and answers
 * that name. A second backup within the same second takes a counter rather
 * than replacing the first. Raises when the copy cannot be made.
 */
export async function copyAside(
  storage: CopyAsideStorage,
  root: StorageRoot,
  file: string,
  content: Uint8Array | string,
  now: () => number = Date.now,
): Promise<string> {
  const when = new Date(now());
  for (let counter = 1; counter <= MAX_SAME_SECOND; counter++) {
    const name = backupName(file, when, counter);
    if (await exists(storage, root, name)) continue;
    if (typeof content === 'string') await storage.writeText(root, name, content);
    else if (storage.writeBytes) await storage.writeBytes(root, name, content);
    else await storage.writeText(root, name, new TextDecoder().decode(content));
    return name;
  }
  throw new Error(`too many backups of ${file} within one second`);
}

/** What a parser makes of a file's record: the value and how many entries it dropped, or why it refused it. */
export type PersonFileParse<T> = { ok: true; value: T; dropped: number } | { ok: false; message: string };

export type PersonFileOutcome<T> =
  | { kind: 'empty' }
  | { kind: 'ok'; value: T; dropped: number; backup: string | null }
  | { kind: 'unreadable'; backup: string | null };

export interface PersonFileOptions {
  root?: StorageRoot;
  log?: PersonFileLog | null;
  now?: () => number;
}

/**
 * Reads a person file. A read failure is unreadable without a backup; a
 * missing or blank file is empty; a file that does not parse or validate is
 * copied aside and removed (left exactly as it is when the copy fails); a
 * file some of whose entries were dropped is copied aside whole first.
 */
export async function readPersonFile<T>(
  storage: PersonFileStorage,
  file: string,
  parse: (record: unknown) => PersonFileParse<T>,
  options: PersonFileOptions = {},
): Promise<PersonFileOutcome<T>> {
  const root = options.root ?? 'config';
  const log = options.log ?? null;
  const now = options.now ?? Date.now;
  let bytes: Uint8Array | null;
  try {
    if (storage.readBytes) bytes = await storage.readBytes(root, file);
    else {
      const text = await storage.readText(root, file);
      bytes = text === null ? null : new TextEncoder().encode(text);
    }
  } catch (error) {
    log?.error('personFile.readFailed', { file, message: brief(error) });
    return { kind: 'unreadable', backup: null };
  }
  let text: string | null = null;
  let parsed: PersonFileParse<T>;
  try {
    if (bytes === null) return { kind: 'empty' };
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    if (text.trim() === '') return { kind: 'empty' };
    const raw: unknown = JSON.parse(text);
    parsed = exceedsJsonDepth(raw, PERSON_FILE_MAX_DEPTH) ? { ok: false, message: 'nested too deeply' } : parse(raw);
  } catch (error) {
    parsed = { ok: false, message: brief(error) };
  }
  const keep = async (): Promise<string | null> => {
    try {
      const backup = await copyAside(storage, root, file, bytes!, now);
      log?.info('personFile.backedUp', { file, backup });
      return backup;
    } catch (error) {
      log?.error('personFile.backupFailed', { file, message: brief(error) });
      return null;
    }
  };
  if (!parsed.ok) {
    log?.warn('personFile.unreadable', { file, message: parsed.message.slice(0, 120) });
    const backup = await keep();
    if (backup !== null) await storage.remove(root, file).catch(() => undefined);
    return { kind: 'unreadable', backup };
  }
  if (parsed.dropped > 0) {
    log?.warn('personFile.partlyUnreadable', { file, dropped: parsed.dropped });
    const backup = await keep();
    if (backup === null) return { kind: 'unreadable', backup: null };
    return { kind: 'ok', value: parsed.value, dropped: parsed.dropped, backup };
  }
  return { kind: 'ok', value: parsed.value, dropped: 0, backup: null };
}

/**
 * The usual shape of a person file: {version 1, entries: [...]}. Invalid
 * entries are dropped and counted; a repeated id keeps the first.
 */
export function parseEntryList<T>(readEntry: (raw: unknown) => T | null, idOf: (entry: T) => string): (record: unknown) => PersonFileParse<T[]> {
  return (record) => {
    if (typeof record !== 'object' || record === null || Array.isArray(record)) return { ok: false, message: 'not an object' };
    const { version, entries } = record as Record<string, unknown>;
    if (version !== 1) return { ok: false, message: `unsupported version ${JSON.stringify(version) ?? 'undefined'}` };
    if (!Array.isArray(entries)) return { ok: false, message: 'entries is not a list' };
    const kept: T[] = [];
    const ids = new Set<string>();
    let dropped = 0;
    for (const raw of entries) {
      let entry: T | null = null;
      try {
        entry = readEntry(raw);
      } catch {
        entry = null;
      }
      if (entry === null) {
        dropped++;
        continue;
      }
      const id = idOf(entry);
      if (ids.has(id)) continue;
      ids.add(id);
      kept.push(entry);
    }
    return { ok: true, value: kept, dropped };
  };
}
