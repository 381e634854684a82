/**
 * Checking a PDF for a buyer's mark: the metadata (XMP element or the
 * information entry), the hidden page text, and the grid shifts. A stranger's
 * file never fails the check; it only gets a status.
 */
import { BUYER_MARK_KEY } from '../export-print-pdf';
import { readContentLines } from './content-lines';
import { decodeGrid, type GridDecoding, type LineSet } from './decode-grid';
import { decodeMarkToken, MARK_CARRIERS, MAX_TOKEN_CHARS, type DecodedMark, type MarkCarrier } from './mark';
import { byteText, forEachPdfStream, STREAM_INFLATE_CAP } from '../../pdf/streams';

export type CheckStatus = 'notPdf' | 'encrypted' | 'unreadable' | 'notFound' | 'found' | 'conflicting';

export interface MarkFinding {
  carrier: MarkCarrier;
  /** What the carrier's token says; the grid carries only the copy id. */
  mark: DecodedMark | null;
  copyId: string;
  /** The carriers the mark says were placed. */
  placed: MarkCarrier[];
}

export interface CheckResult {
  status: CheckStatus;
  mark: DecodedMark | null;
  copyId: string | null;
  findings: MarkFinding[];
  placedCount: number;
  grid: GridDecoding | null;
}

/** A file larger than this is not read at all. */
export const MAX_CHECKED_PDF_BYTES = 512 * 1024 * 1024;
const TOKEN_CHAR = '[A-Za-z0-9_=-]';

const empty = (status: CheckStatus): CheckResult => ({ status, mark: null, copyId: null, findings: [], placedCount: 0, grid: null });

/** True when "%PDF-" stands within the first 1024 bytes. */
export function looksLikePdf(bytes: Uint8Array): boolean {
  return byteText(bytes, 0, Math.min(bytes.length, 1024)).includes('%PDF-');
}

/** A literal string's bytes, from just after its "(" (escapes and nested brackets read). */
function literalString(text: string, from: number): string {
  let out = '';
  let depth = 1;
  for (let at = from; at < text.length && out.length < 200_000; at++) {
    const c = text[at];
    if (c === '\\') {
      const next = text[++at];
      if (next === undefined) break;
      const escapes: Record<string, string> = { n: '\n', r: '\r', t: '\t', b: '\b', f: '\f', '(': '(', ')': ')', '\\': '\\' };
      if (escapes[next] !== undefined) out += escapes[next];
      else if (/[0-7]/.test(next)) {
        let digits = next;
        while (digits.length < 3 && /[0-7]/.test(text[at + 1] ?? '')) digits += text[++at];
        out += String.fromCharCode(parseInt(digits, 8) & 0xff);
      } else if (next === '\r') { if (text[at + 1] === '\n') at++; } else if (next !== '\n') out += next;
      continue;
    }
    if (c === '(') depth++;
    else if (c === ')' && --depth === 0) return out;
    out += c;
  }
  return out;
}

/** A string of bytes read as the text it holds: UTF-16BE after FE FF, else one character per byte. */
function pdfStringText(raw: string): string {
  if (raw.charCodeAt(0) === 0xfe && raw.charCodeAt(1) === 0xff) {
    let out = '';
    for (let i = 2; i + 1 < raw.length; i += 2) out += String.fromCharCode((raw.charCodeAt(i) << 8) | raw.charCodeAt(i + 1));
    return out;
  }
  return raw;
}

const INFO_KEY = new RegExp(`/${BUYER_MARK_KEY}\\s*([(<])`);

function infoEntry(text: string): string | null {
  const match = INFO_KEY.exec(text);
  if (!match) return null;
  const from = match.index + match[0].length;
  if (match[1] === '(') return pdfStringText(literalString(text, from));
  const end = text.indexOf('>', from);
  const hex = text.slice(from, end < 0 ? text.length : end).replace(/\s+/g, '');
  if (!/^[0-9A-Fa-f]*$/.test(hex) || hex.length > 400_000) return null;
  let raw = '';
  for (let i = 0; i < hex.length; i += 2) raw += String.fromCharCode(parseInt(hex.slice(i, i + 2).padEnd(2, '0'), 16));
  return pdfStringText(raw);
}

const XMP_MARK = new RegExp(`<qlb:mark>\\s*(${TOKEN_CHAR}{1,${MAX_TOKEN_CHARS}})\\s*</qlb:mark>`);
const xmpMark = (text: string): string | null => XMP_MARK.exec(text)?.[1] ?? null;
const HIDDEN = new RegExp(`Quillora\\s*buyer\\s*mark:\\s*(${TOKEN_CHAR}{16,${MAX_TOKEN_CHARS}})`, 'g');

/** What is found of the mark in one PDF's bytes. */
export function findBuyerMarkInPdf(bytes: Uint8Array): CheckResult {
  if (bytes.length < 16 || !looksLikePdf(bytes)) return empty('notPdf');
  if (bytes.length > MAX_CHECKED_PDF_BYTES) return empty('unreadable');
  const file = byteText(bytes);
  if (/\/Encrypt\s*(<<|\d+\s+\d+\s+R)/.test(file)) return empty('encrypted');

  let xmpToken = xmpMark(file);
  let infoToken = infoEntry(file);
  const hiddenTokens = new Map<string, number>();
  const countHidden = (text: string) => {
    HIDDEN.lastIndex = 0;
    for (let m = HIDDEN.exec(text); m; m = HIDDEN.exec(text)) hiddenTokens.set(m[1], (hiddenTokens.get(m[1]) ?? 0) + 1);
  };
  countHidden(file);
  const lineSets: LineSet[] = [];
  const streams = forEachPdfStream(bytes, file, (stream) => {
    xmpToken ??= xmpMark(stream.text);
    infoToken ??= infoEntry(stream.text);
    countHidden(stream.text);
    if (stream.kind !== 'content' || stream.text.length < 8) return;
    const lines = readContentLines(stream.text);
    if (lines.vertical.positions.length > 0 || lines.horizontal.positions.length > 0) lineSets.push(lines);
  }, STREAM_INFLATE_CAP);
  if (streams === 0 && !/\/Type\s*\/Page\b/.test(file)) return empty('unreadable');

  const findings: MarkFinding[] = [];
  const tokenFinding = (carrier: MarkCarrier, token: string | null) => {
    const mark = token === null ? null : decodeMarkToken(token);
    if (mark) findings.push({ carrier, mark, copyId: mark.copyId, placed: mark.carriers });
    return !!mark;
  };
  if (!tokenFinding('metadata', xmpToken)) tokenFinding('metadata', infoToken);
  const hidden = [...hiddenTokens].sort((a, b) => b[1] - a[1]).find(([token]) => decodeMarkToken(token) !== null);
  if (hidden) tokenFinding('text', hidden[0]);
  const grid = decodeGrid(lineSets);
  if (grid) findings.push({ carrier: 'grid', mark: null, copyId: grid.copyId, placed: [] });
  return combineFindings(findings, grid);
}

/** The status, copy id and mark that a list of findings gives. */
export function combineFindings(findings: MarkFinding[], grid: GridDecoding | null): CheckResult {
  if (findings.length === 0) return { ...empty('notFound'), grid };
  const ids = new Set(findings.map((f) => f.copyId));
  const marks = findings.map((f) => f.mark).filter((m): m is DecodedMark => m !== null);
  const differ = marks.some((m) => m.name !== marks[0].name || m.order !== marks[0].order || m.copyId !== marks[0].copyId);
  const counts = new Map<string, number>();
  for (const f of findings) counts.set(f.copyId, (counts.get(f.copyId) ?? 0) + 1);
  const copyId = [...counts].reduce((a, b) => (b[1] > a[1] ? b : a))[0];
  const mark = marks.find((m) => m.copyId === copyId) ?? marks[0] ?? null;
  const placedCount = marks[0] ? marks[0].carriers.length : MARK_CARRIERS.length;
  return { status: ids.size > 1 || differ ? 'conflicting' : 'found', mark, copyId, findings, placedCount, grid };
}
