// File keys: the form in which tabs and open requests compare chart files, so
// that two spellings of one file, or a link to it, are one chart.
import type { Os } from '../services/shellServices';

export interface CanonicalPaths {
  /** The file's canonical path; the path itself on any failure. */
  canonicalPath?(path: string): Promise<string>;
}

export async function fileKeyOf(path: string, os: Os, files: CanonicalPaths | null | undefined): Promise<string> {
  if (os === 'windows') return path.toLowerCase();
  if (!files?.canonicalPath) return path.normalize('NFC');
  try {
    const canonical = await files.canonicalPath(path);
    return typeof canonical === 'string' && canonical !== '' ? canonical : path;
  } catch {
    return path;
  }
}

/** Exact path comparison outside file keys: case-insensitive on Windows only. */
export function samePath(a: string, b: string, os: Os): boolean {
  return os === 'windows' ? a.toLowerCase() === b.toLowerCase() : a === b;
}
