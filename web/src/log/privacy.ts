// Makes a log line private: home folders, user names, chart file names,
// e-mail addresses, long tokens and colour values never reach the file.

import { appIdentity } from '../core/pattern';

export interface PrivacyContext {
  homeDir: string | null;
  names?: string[];
}

const CHART_EXT = appIdentity.fileExtension;

// A run of characters a file name may hold; the chart name is the part of a
// run up to its last ".quillora". Matching runs first keeps the work linear in
// the line's length (a pattern ending in the extension retries from every start).
const FILE_NAME_RUN = /[^\\/\r\n"':*?<>|]+/g;
const CHART_SUFFIX = new RegExp(`\\.${CHART_EXT}(?![A-Za-z0-9_])`, 'g');

/** The program's own folder name ends like a chart file but names no chart. */
function isOwnFolderName(run: string, end: number): boolean {
  const start = end - appIdentity.bundleId.length;
  return start >= 0 && run.startsWith(appIdentity.bundleId, start) && (start === 0 || /\s/.test(run[start - 1]!));
}

function hideChartName(run: string): string {
  let end = -1;
  CHART_SUFFIX.lastIndex = 0;
  for (let m = CHART_SUFFIX.exec(run); m; m = CHART_SUFFIX.exec(run)) {
    const after = m.index + m[0].length;
    if (m.index > 0 && !isOwnFolderName(run, after)) end = after;
  }
  return end < 0 ? run : `<chart>.${CHART_EXT}${run.slice(end)}`;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function replaceHome(line: string, homeDir: string): string {
  const trimmed = homeDir.replace(/[\\/]+$/, '');
  if (trimmed.length <= 3) return line;
  const forms = new Set([trimmed, trimmed.replace(/\\/g, '/'), trimmed.replace(/\//g, '\\')]);
  for (const form of forms) line = line.replace(new RegExp(escapeRegExp(form), 'gi'), '~');
  return line;
}

const LOCAL_CHAR = /[A-Za-z0-9._%+-]/;
const DOMAIN_CHAR = /[A-Za-z0-9.-]/;
const LETTER = /[A-Za-z]/;

/**
 * Replaces e-mail addresses (a local part, "@", a domain ending in a dot and
 * two or more letters) by "<email>". Written as one walk over the text: a
 * regular expression for the same shape retries from every start of a long
 * run and takes time in the square of the text's length.
 */
export function hideEmails(text: string): string {
  let out = '';
  let copied = 0;
  for (let at = text.indexOf('@'); at >= 0; at = text.indexOf('@', at + 1)) {
    let start = at;
    while (start > copied && LOCAL_CHAR.test(text[start - 1]!)) start--;
    if (start === at) continue;
    let domainEnd = at + 1;
    while (domainEnd < text.length && DOMAIN_CHAR.test(text[domainEnd]!)) domainEnd++;
    // The address ends after the last dot of the domain that two or more letters follow.
    let end = -1;
    for (let dot = domainEnd - 1; dot > at + 1; dot--) {
      if (text[dot] !== '.') continue;
      let letters = dot + 1;
      while (letters < domainEnd && LETTER.test(text[letters]!)) letters++;
      if (letters - dot - 1 >= 2) {
        end = letters;
        break;
      }
    }
    if (end < 0) continue;
    out += `${text.slice(copied, start)}<email>`;
    copied = end;
    at = end - 1;
  }
  return copied === 0 ? text : out + text.slice(copied);
}

export function scrubLine(line: string, ctx: PrivacyContext): string {
  if (ctx.homeDir && ctx.homeDir.length > 3) line = replaceHome(line, ctx.homeDir);
  // A Windows user folder.
  line = line.replace(/[A-Za-z]:[\\/]+Users[\\/]+[^\\/\s"']+/g, '~');
  // /Users/<name> or /home/<name> at the start of the line or after a separator-like character.
  // A list field is written with commas between its items, so a comma starts a path too.
  line = line.replace(/(^|[ "'(=:,[])\/(?:Users|home)\/[^/\s"'),\]]+/g, '$1~');
  line = line.replace(/OneDrive - [^\\/\n"]+/g, 'OneDrive');
  line = line.replace(/\\\\[^\\\s]+\\[^\\\s]+/g, '\\\\<server>\\<share>');
  for (const raw of ctx.names ?? []) {
    const name = raw.trim();
    if (name.length < 3) continue;
    line = line.replace(new RegExp(`(?<![\\p{L}\\p{N}])${escapeRegExp(name)}(?![\\p{L}\\p{N}])`, 'giu'), '<name>');
  }
  line = line.replace(FILE_NAME_RUN, hideChartName);
  line = hideEmails(line);
  line = line.replace(/\beyJ[A-Za-z0-9_-]{3,}\.[A-Za-z0-9_-]{6,}\.[A-Za-z0-9_-]{6,}\b/g, '<secret>');
  line = line.replace(/(?<![A-Za-z0-9_-])[A-Za-z0-9_-]{40,}(?![A-Za-z0-9_-])/g, '<secret>');
  line = line.replace(/\b[0-9a-fA-F]{32,}\b/g, '<secret>');
  return line;
}

export function scrubColors(line: string): string {
  line = line.replace(/#(?:[0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{3,4})\b/g, '<color>');
  return line.replace(/\b(?:rgba?|hsla?)\([^()]{0,60}\)/gi, '<color>');
}
