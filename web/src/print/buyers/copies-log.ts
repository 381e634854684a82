/**
 * The copies log, "buyer-copies.json" in the local-data folder: which copy
 * id went to which buyer, so a leaked copy can be named. It is rewritten
 * whole on every append; a log that cannot be read, or that would lose
 * entries it could not read, is first copied aside, never overwritten.
 */
import { readPersonFile, type PersonFileLog, type PersonFileParse, type PersonFileStorage } from '../../storage/person-file';

export const COPIES_LOG_FILE = 'buyer-copies.json';

export interface CopyRecord {
  copyId: string;
  patternId: string;
  title: string;
  name: string;
  order: string;
  madeOn: string;
  file: string;
}
const FIELDS = ['copyId', 'patternId', 'title', 'name', 'order', 'madeOn', 'file'] as const;

function parseLog(record: unknown): PersonFileParse<CopyRecord[]> {
  if (typeof record !== 'object' || record === null || Array.isArray(record)) return { ok: false, message: 'not an object' };
  const { version, copies } = record as Record<string, unknown>;
  if (version !== 1) return { ok: false, message: 'unsupported version' };
  if (!Array.isArray(copies)) return { ok: false, message: 'copies is not a list' };
  const kept: CopyRecord[] = [];
  for (const entry of copies) {
    if (typeof entry !== 'object' || entry === null || Array.isArray(entry)) continue;
    const e = entry as Record<string, unknown>;
    if (FIELDS.every((f) => Object.hasOwn(e, f) && typeof e[f] === 'string')) {
      kept.push(Object.fromEntries(FIELDS.map((f) => [f, e[f]])) as unknown as CopyRecord);
    }
  }
  return { ok: true, value: kept, dropped: copies.length - kept.length };
}

export interface CopiesLogOptions { log?: PersonFileLog | null; now?: () => number }

/** The log's entries; a missing or unreadable log reads as empty (an unreadable one is copied aside first). */
export async function readCopiesLog(storage: PersonFileStorage, options: CopiesLogOptions = {}): Promise<CopyRecord[]> {
  const outcome = await readPersonFile(storage, COPIES_LOG_FILE, parseLog, { root: 'local', ...options });
  return outcome.kind === 'ok' ? outcome.value : [];
}

export class CopiesLogError extends Error {}

/**
 * Adds records to the log and writes it whole. When the log on disk cannot
 * be read and could not be copied aside, nothing is written, so the old log
 * is never lost.
 */
export async function appendCopies(storage: PersonFileStorage, records: readonly CopyRecord[], options: CopiesLogOptions = {}): Promise<void> {
  if (records.length === 0) return;
  const outcome = await readPersonFile(storage, COPIES_LOG_FILE, parseLog, { root: 'local', ...options });
  if (outcome.kind === 'unreadable' && outcome.backup === null) {
    throw new CopiesLogError('The copies log cannot be read and could not be kept aside, so it was left as it is.');
  }
  const copies = [...(outcome.kind === 'ok' ? outcome.value : []), ...records];
  await storage.writeText('local', COPIES_LOG_FILE, `${JSON.stringify({ version: 1, copies }, null, 2)}\n`);
}

/** Removes the log. */
export async function deleteCopiesLog(storage: PersonFileStorage): Promise<void> {
  await storage.remove('local', COPIES_LOG_FILE);
}
