// File keys: the form in which tabs and open requests compare chart files, so
// that two spellings of one file, or a link to it, are one chart.
import type { Os } from '../services/shellServices';

export interface CanonicalPaths {
  /** The file's canonical path; the path itself on any failure. */
  canonicalPath?(path: string): Promise<string>;
}

/**
 * The path with "." and ".." parts and doubled separators worked out by
 * text alone, before any link is followed: ".../Quillora/../Quillora/./a"
 * and ".../Quillora/a" are one file. ".." never climbs above the root; a
 * relative path keeps the ".." parts it starts with. Windows "\\?\" paths
 * are taken literally, as the system does.
 */
export function lexicalPath(path: string, os: Os): string {
  if (path === '') return path;
  const windows = os === 'windows';
  if (windows && /^[\\/][\\/][?.][\\/]/.test(path)) return path;
  const sep = windows ? '\\' : '/';
  const text = windows ? path.replace(/\//g, '\\') : path;
  let root = '';
  if (windows) {
    root = /^\\\\[^\\]+\\[^\\]+(?:\\|$)/.exec(text)?.[0] ?? /^[A-Za-z]:\\?/.exec(text)?.[0] ?? (text.startsWith('\\') ? '\\' : '');
    if (root.startsWith('\\\\') && !root.endsWith('\\')) root += '\\';
  } else if (text.startsWith('/')) {
    root = '/';
  }
  const parts: string[] = [];
  for (const part of text.slice(root.length).split(sep)) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length > 0 && parts[parts.length - 1] !== '..') parts.pop();
      else if (root === '' || /^[A-Za-z]:$/.test(root)) parts.push(part);
      continue;
    }
    parts.push(part);
  }
  const joined = root + parts.join(sep);
  return joined === '' ? '.' : joined;
}

export async function fileKeyOf(path: string, os: Os, files: CanonicalPaths | null | undefined): Promise<string> {
  const lexical = lexicalPath(path, os);
  if (os === 'windows') return lexical.toLowerCase();
  if (!files?.canonicalPath) return lexical.normalize('NFC');
  try {
    const canonical = await files.canonicalPath(lexical);
    return typeof canonical === 'string' && canonical !== '' ? canonical : lexical;
  } catch {
    return lexical;
  }
}

/** Exact path comparison outside file keys: case-insensitive on Windows only. */
export function samePath(a: string, b: string, os: Os): boolean {
  return os === 'windows' ? a.toLowerCase() === b.toLowerCase() : a === b;
}
