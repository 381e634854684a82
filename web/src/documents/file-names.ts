// Chart file names: the display name of a file, cleaning a name the user gave
// or a title, and the searches for a name nobody holds yet.
import { CHART_EXTENSION } from '../services/files';

export const MAX_NAME_LENGTH = 120;
export const NUMBERED_CANDIDATES = 10_000;
const CHART_SUFFIX = `.${CHART_EXTENSION}`;
// Names the file systems of other systems keep for devices; a chart named so
// could not be carried to them.
const DEVICE_NAME = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;

export function chartFileName(displayName: string): string {
  return `${displayName}${CHART_SUFFIX}`;
}

/** The file name less a trailing chart extension (any case), or less its last extension. */
export function displayNameOf(fileName: string): string {
  if (fileName.toLowerCase().endsWith(CHART_SUFFIX)) return fileName.slice(0, -CHART_SUFFIX.length);
  const dot = fileName.lastIndexOf('.');
  return dot > 0 ? fileName.slice(0, dot) : fileName;
}

/** The part of a file name after its last dot; empty when there is none. */
export function extensionOf(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  return dot < 0 ? '' : fileName.slice(dot + 1);
}

/** The last segment of a path, either separator. */
export function fileNameOf(path: string): string {
  const i = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return i < 0 ? path : path.slice(i + 1);
}

/**
 * The folder of a path: the text before its last separator, keeping the
 * separator after a drive letter; null for a path without a folder.
 */
export function folderOf(path: string): string | null {
  const i = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (i <= 0) return null;
  const before = path.slice(0, i);
  return /^[A-Za-z]:$/.test(before) ? path.slice(0, i + 1) : before;
}

/** A name safe to use as a file name on every system, or the fallback. */
export function cleanName(raw: string, fallback: string): string {
  let name = String(raw)
    .replace(/[\u0000-\u001f\u007f]/g, '')
    .replace(/[\\/:*?"<>|]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/^[.\s]+|[.\s]+$/g, '');
  if (name.length > MAX_NAME_LENGTH) name = name.slice(0, MAX_NAME_LENGTH).trim();
  if (name === '') name = fallback;
  if (DEVICE_NAME.test(name)) name = `${name} chart`;
  return name;
}

/**
 * One part of a file name made from other text (a title, a buyer's name, a size), safe on every
 * system: separators, reserved and control characters become spaces, white space is collapsed,
 * leading and trailing dots and spaces go, and a device name gets "_".
 */
export function safeNamePart(text: string): string {
  const cleaned = text
    .replace(/[\\/:*?"<>|\u0000-\u001f\u007f-\u009f]/g, ' ')
    .replace(/\s+/g, ' ')
    .replace(/^[. ]+/, '')
    .replace(/[. ]+$/, '');
  return DEVICE_NAME.test(cleaned) ? `${cleaned}_` : cleaned;
}

const utf8 = new TextEncoder();

/** The longest start of the text that is at most `max` bytes of UTF-8, never half a character. */
export function cutToBytes(text: string, max: number): string {
  if (utf8.encode(text).length <= max) return text;
  let bytes = 0;
  let out = '';
  for (const ch of text) {
    const size = utf8.encode(ch).length;
    if (bytes + size > max) break;
    bytes += size;
    out += ch;
  }
  return out;
}

export type TakenTest = (name: string) => boolean | Promise<boolean>;

/** The base name followed by a space and n, n + 1, …; the time when all are taken. */
export async function numberedName(base: string, from: number, taken: TakenTest, now: () => number = Date.now): Promise<string> {
  for (let n = from, tries = 0; tries < NUMBERED_CANDIDATES; n++, tries++) {
    const candidate = `${base} ${n}`;
    if (!(await taken(candidate))) return candidate;
  }
  return `${base} ${now()}`;
}

export async function plainName(base: string, taken: TakenTest, now?: () => number): Promise<string> {
  if (!(await taken(base))) return base;
  return numberedName(base, 2, taken, now);
}

/** The name itself, else the next number after its own trailing number, else the plain search. */
export async function followOnName(name: string, taken: TakenTest, now?: () => number): Promise<string> {
  if (!(await taken(name))) return name;
  const m = /^(.*\S) (\d+)$/.exec(name);
  if (m) {
    const n = Number(m[2]);
    if (Number.isSafeInteger(n)) return numberedName(m[1]!, n + 1, taken, now);
  }
  return plainName(name, taken, now);
}
