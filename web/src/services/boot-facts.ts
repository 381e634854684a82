// The facts every start asks the native side for first (the system, the program's version, the
// well-known folders), which the desktop shell writes into the page before any of its scripts
// runs. Read from there, the start waits for none of their round trips; anything missing or not
// of the expected shape is asked for as before.
import type { Directory } from './shellOps';

export interface BootFacts {
  os: string;
  version: string;
  folders: Partial<Record<Directory, string>>;
}

declare global {
  interface Window {
    __quilloraBootFacts?: unknown;
  }
}

const FOLDERS: readonly Directory[] = ['AppConfig', 'AppLocalData', 'Document', 'Home'];
// Longer than any real path or version text: a record carrying more is not the shell's.
const MAX_TEXT = 4096;

const text = (value: unknown): value is string => typeof value === 'string' && value.length <= MAX_TEXT;
const own = (record: object, key: string): unknown =>
  Object.prototype.hasOwnProperty.call(record, key) ? (record as Record<string, unknown>)[key] : undefined;

/** The shell's record checked field by field; null when it is absent or malformed. */
export function readBootFacts(record: unknown): BootFacts | null {
  if (typeof record !== 'object' || record === null || Array.isArray(record)) return null;
  const os = own(record, 'os');
  const version = own(record, 'version');
  const given = own(record, 'folders');
  if (!text(os) || !text(version) || typeof given !== 'object' || given === null || Array.isArray(given)) return null;
  const folders: Partial<Record<Directory, string>> = {};
  for (const name of FOLDERS) {
    const folder = own(given, name);
    // An empty or odd entry is asked for instead.
    if (text(folder) && folder !== '') folders[name] = folder;
  }
  return { os, version, folders };
}

/** The facts this page was given, read once. */
export function pageBootFacts(): BootFacts | null {
  return typeof window === 'undefined' ? null : readBootFacts(window.__quilloraBootFacts);
}
