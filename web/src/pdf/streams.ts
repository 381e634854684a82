/**
 * The streams of a PDF someone else may have made, read one at a time:
 * each stream's dictionary and data, FlateDecode inflated under a cap (a
 * larger stream is skipped, never held), other filters skipped.
 */
import { Unzlib } from 'fflate';

/** Inflated bytes one stream may reach; a larger one is skipped. */
export const STREAM_INFLATE_CAP = 32 * 1024 * 1024;
/** Compressed bytes fed per step; deflate expands a byte at most ~1,032-fold. */
const STEP = 1024;

class TooLarge extends Error {}

/** The zlib data inflated, or null when it is damaged or would pass `cap` bytes. */
export function inflateCapped(data: Uint8Array, cap = STREAM_INFLATE_CAP): Uint8Array | null {
  const chunks: Uint8Array[] = [];
  let total = 0;
  let ended = false;
  const stream = new Unzlib((chunk, final) => {
    total += chunk.length;
    if (total > cap) throw new TooLarge();
    chunks.push(chunk);
    if (final) ended = true;
  });
  try {
    for (let at = 0; at < data.length && !ended; at += STEP) {
      const end = Math.min(data.length, at + STEP);
      stream.push(data.subarray(at, end), end === data.length);
    }
  } catch {
    return null;
  }
  if (!ended && total === 0) return null;
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

export type StreamKind = 'content' | 'metadata' | 'objectStream' | 'font' | 'other';

export interface PdfStream {
  dictionary: string;
  kind: StreamKind;
  /** The decoded data as one character per byte. */
  text: string;
}

/** Bytes as a string of one character per byte (code points 0–255). */
export function byteText(bytes: Uint8Array, from = 0, to = bytes.length): string {
  let out = '';
  for (let at = from; at < to; at += 8192) out += String.fromCharCode(...bytes.subarray(at, Math.min(to, at + 8192)));
  return out;
}

/**
 * The dictionary that ends right before `end` (white space allowed between),
 * or null. The walk back never passes `floor` (where the previous stream's
 * data ended), so a file of many stream keywords is read back only once.
 */
function dictionaryBefore(text: string, end: number, floor: number): { start: number; body: string } | null {
  let at = end - 1;
  while (at > floor && /\s/.test(text[at])) at--;
  if (at < floor + 1 || text[at] !== '>' || text[at - 1] !== '>') return null;
  let depth = 0;
  // Walk back over nested dictionaries; strings with unbalanced brackets are rare in stream dictionaries.
  const limit = Math.max(floor, at - 65536);
  for (let i = at; i > limit; i--) {
    if (text[i] === '>' && text[i - 1] === '>') {
      depth++;
      i--;
    } else if (text[i] === '<' && text[i - 1] === '<') {
      depth--;
      i--;
      if (depth === 0) return { start: i, body: text.slice(i, at + 1) };
    }
  }
  return null;
}

function filters(dictionary: string): string[] | null {
  const match = /\/Filter\s*(\[[^\]]*\]|\/[A-Za-z0-9]+)/.exec(dictionary);
  if (!match) return [];
  return match[1].match(/\/[A-Za-z0-9]+/g) ?? null;
}

function kindOf(dictionary: string): StreamKind | 'skip' {
  if (/\/Subtype\s*\/Image\b/.test(dictionary) || /\/Type\s*\/XRef\b/.test(dictionary)) return 'skip';
  if (/\/Type\s*\/Metadata\b/.test(dictionary) || /\/Subtype\s*\/XML\b/.test(dictionary)) return 'metadata';
  if (/\/Type\s*\/ObjStm\b/.test(dictionary)) return 'objectStream';
  if (/\/Length[123]\b/.test(dictionary) || /\/Subtype\s*\/(Type1C|CIDFontType0C|OpenType)\b/.test(dictionary)) return 'font';
  if (/\/Type\s*\/(XObject|Pattern)\b/.test(dictionary) && !/\/Subtype\s*\/Form\b/.test(dictionary)) return 'other';
  return 'content';
}

/**
 * Every stream of the file in order: the "stream" keywords not preceded by
 * "end" whose object header holds a dictionary. The data runs for the
 * direct /Length when "endstream" follows there, else to the next
 * "endstream". Answers how many stream keywords had a dictionary.
 * `spans` hears of every stream found, read or not: where its data starts
 * and ends, its kind, and whether `visit` was given it.
 */
export function forEachPdfStream(
  bytes: Uint8Array,
  text: string,
  visit: (stream: PdfStream) => void,
  cap = STREAM_INFLATE_CAP,
  spans?: (span: { start: number; end: number; kind: StreamKind | 'skip'; read: boolean }) => void,
): number {
  let found = 0;
  const keyword = /(?<!end)stream(\r\n|\n|\r)/g;
  let floor = 0;
  for (let match = keyword.exec(text); match; match = keyword.exec(text)) {
    const dict = dictionaryBefore(text, match.index, floor);
    floor = match.index + 6;
    if (!dict) continue;
    found++;
    const dataStart = match.index + match[0].length;
    let dataEnd = -1;
    const length = /\/Length\s+(\d{1,12})\b(?!\s+\d+\s+R)/.exec(dict.body);
    if (length) {
      const end = dataStart + Number(length[1]);
      if (end <= text.length && /^\s*endstream/.test(text.slice(end, end + 24))) dataEnd = end;
    }
    if (dataEnd < 0) {
      const next = text.indexOf('endstream', dataStart);
      if (next < 0) break;
      dataEnd = next;
      if (text[dataEnd - 1] === '\n') dataEnd--;
      if (text[dataEnd - 1] === '\r') dataEnd--;
    }
    keyword.lastIndex = Math.max(dataEnd, dataStart);
    floor = keyword.lastIndex;
    const kind = kindOf(dict.body);
    const span = { start: dataStart, end: Math.max(dataStart, dataEnd), kind };
    if (kind === 'skip') {
      spans?.({ ...span, read: false });
      continue;
    }
    const list = filters(dict.body);
    const raw = bytes.subarray(dataStart, Math.max(dataStart, dataEnd));
    let data: Uint8Array | null = null;
    if (list !== null && list.length <= 1 && (list.length === 0 || list[0] === '/FlateDecode')) {
      data = list.length === 1 ? inflateCapped(raw, cap) : raw;
    }
    const read = !!data && data.length <= cap;
    spans?.({ ...span, read });
    if (!read) continue;
    visit({ dictionary: dict.body, kind, text: byteText(data!) });
  }
  return found;
}
