// Notes stored by other programs as plain text, HTML or RTF, turned into the
// plain text a chart's notes hold.
import { cp1252Char } from './bytes';

export const NOTES_LOOKED_AT = 4_194_304;
export const NOTES_KEPT = 8_192;
const MAX_RTF_DEPTH = 256;

const CONTROL = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/g;
const cleanPlain = (text: string): string => text.replace(CONTROL, '');

/** The notes as plain text, at most `limit` characters. */
export function notesFromText(text: string, limit = NOTES_KEPT): string {
  const looked = text.length > NOTES_LOOKED_AT ? text.slice(0, NOTES_LOOKED_AT) : text;
  if (looked.startsWith('{\\rtf')) {
    const plain = cleanPlain(rtfToText(looked))
      .replace(/[ \t]+\n/g, '\n')
      .replace(/\n{3,}/g, '\n\n')
      .trim();
    return plain.slice(0, limit);
  }
  const plain = looksLikeHtml(looked) ? htmlToText(looked) : looked;
  return cleanPlain(plain).slice(0, limit);
}

function looksLikeHtml(text: string): boolean {
  return /<!--|<\/?[a-zA-Z][^<>]*>/.test(text);
}

// ---------------------------------------------------------------------------
// HTML

const LINE_TAGS = new Set(['br', 'p', 'div', 'li', 'tr', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'table', 'blockquote', 'pre', 'hr']);
const ENTITIES: Readonly<Record<string, string>> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

function codePoint(n: number): string {
  return Number.isInteger(n) && n >= 0 && n <= 0x10ffff && !(n >= 0xd800 && n <= 0xdfff) ? String.fromCodePoint(n) : '\ufffd';
}

function decodeEntities(text: string): string {
  return text.replace(/&(#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|amp|lt|gt|quot|apos|nbsp);/g, (whole, name: string) => {
    if (name[0] === '#') return codePoint(name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10));
    return ENTITIES[name] ?? whole;
  });
}

export function htmlToText(html: string): string {
  const lower = html.toLowerCase();
  const parts: string[] = [];
  let at = 0;
  let text = 0;
  const flush = (to: number) => {
    if (to > text) parts.push(decodeEntities(html.slice(text, to)));
  };
  while (at < html.length) {
    const lt = html.indexOf('<', at);
    if (lt < 0) break;
    if (lower.startsWith('<!--', lt)) {
      const close = html.indexOf('-->', lt + 4);
      flush(lt);
      at = text = close < 0 ? html.length : close + 3;
      continue;
    }
    const gt = html.indexOf('>', lt + 1);
    if (gt < 0) break;
    const name = /^<\/?([a-zA-Z][a-zA-Z0-9]*)/.exec(html.slice(lt, Math.min(gt + 1, lt + 40)))?.[1]?.toLowerCase();
    if (!name) {
      at = lt + 1;
      continue;
    }
    flush(lt);
    const closing = html[lt + 1] === '/';
    if (!closing && (name === 'script' || name === 'style')) {
      const end = lower.indexOf(`</${name}`, gt + 1);
      const endGt = end < 0 ? -1 : html.indexOf('>', end);
      at = text = endGt < 0 ? html.length : endGt + 1;
      continue;
    }
    if (LINE_TAGS.has(name)) parts.push('\n');
    at = text = gt + 1;
  }
  flush(html.length);
  return parts.join('');
}

// ---------------------------------------------------------------------------
// RTF

const SKIPPED_DESTINATIONS = new Set(['fonttbl', 'colortbl', 'stylesheet', 'info', 'pict', 'header', 'footer']);
const LINE_WORDS = new Set(['par', 'line', 'row', 'sect', 'page']);
const TAB_WORDS = new Set(['tab', 'cell']);

interface RtfGroup {
  skip: boolean;
  uc: number;
}

export function rtfToText(rtf: string): string {
  const out: string[] = [];
  const stack: RtfGroup[] = [];
  let group: RtfGroup = { skip: false, uc: 1 };
  let tooDeep = 0;
  let fallback = 0;
  const emit = (ch: string) => {
    if (fallback > 0) {
      fallback--;
      return;
    }
    if (!group.skip && tooDeep === 0) out.push(ch);
  };
  let i = 0;
  const n = rtf.length;
  while (i < n) {
    const ch = rtf[i]!;
    if (ch === '{') {
      i++;
      fallback = 0;
      if (stack.length >= MAX_RTF_DEPTH || tooDeep > 0) {
        tooDeep++;
        continue;
      }
      stack.push(group);
      group = { ...group };
      continue;
    }
    if (ch === '}') {
      i++;
      fallback = 0;
      if (tooDeep > 0) tooDeep--;
      else if (stack.length > 0) group = stack.pop()!;
      continue;
    }
    if (ch === '\r' || ch === '\n') {
      i++;
      continue;
    }
    if (ch !== '\\') {
      emit(ch);
      i++;
      continue;
    }
    const next = rtf[i + 1];
    if (next === undefined) break;
    if (next === '\\' || next === '{' || next === '}') {
      emit(next);
      i += 2;
      continue;
    }
    if (next === "'") {
      const hex = rtf.slice(i + 2, i + 4);
      i += 4;
      if (/^[0-9a-fA-F]{2}$/.test(hex)) emit(cp1252Char(parseInt(hex, 16)));
      continue;
    }
    if (next === '*') {
      group.skip = true;
      i += 2;
      continue;
    }
    if (!/[a-zA-Z]/.test(next)) {
      // Other control symbols (\~, \-, \_ …) carry no text we keep.
      i += 2;
      continue;
    }
    let j = i + 1;
    while (j < n && j - i <= 32 && /[a-zA-Z]/.test(rtf[j]!)) j++;
    const word = rtf.slice(i + 1, j);
    let param: number | null = null;
    const numberStart = j;
    if (rtf[j] === '-') j++;
    const digitsStart = j;
    while (j < n && j - digitsStart < 10 && rtf[j]! >= '0' && rtf[j]! <= '9') j++;
    if (j > digitsStart) param = parseInt(rtf.slice(numberStart, j), 10);
    else j = numberStart;
    if (rtf[j] === ' ') j++;
    i = j;
    if (word === 'bin') {
      i += Math.max(0, param ?? 0);
      continue;
    }
    if (word === 'u' && param !== null) {
      fallback = 0;
      emit(String.fromCharCode(param < 0 ? param + 65536 : param & 0xffff));
      // The fallback characters that follow stand in for readers without Unicode.
      fallback = group.uc;
      continue;
    }
    if (word === 'uc') {
      group.uc = Math.min(16, Math.max(0, param ?? 1));
      continue;
    }
    if (SKIPPED_DESTINATIONS.has(word)) {
      group.skip = true;
      continue;
    }
    if (LINE_WORDS.has(word)) emit('\n');
    else if (TAB_WORDS.has(word)) emit('\t');
  }
  return out.join('');
}
