// PCStitch ".pat" charts: recognition, then the older fixed-width layout or
// the newer length-prefixed one, each accepted only when its stitch grid can
// be verified cell by cell.
import { asciiBytes, cleanText, cp1252, findBytes, latin1, u16le, u32le, type SkippedSection } from './bytes';
import { ChartNotes, pl, type ChartRgb, type ChartWarning } from './chart-record';
import { MAX_CHART_FILE_BYTES } from './chart-file-error';
import { NOTES_LOOKED_AT, notesFromText } from './notes-text';

export const MAX_CHART_BYTES = MAX_CHART_FILE_BYTES;
export const MAX_GRID_SIDE = 2000;
export const MAX_THREADS = 4096;
const MAX_CELL_PIECES = 250_000;
const MAX_OUTLINE_LINES = 200_000;
const MAX_HEADER_TEXT = 4096;
const SEARCH_REACH = 8_388_608;

export type PatReadErrorKind = 'tooBig' | 'notAChartFile' | 'badGrid' | 'corrupt';

export class PatReadError extends Error {
  constructor(
    readonly kind: PatReadErrorKind,
    message: string,
  ) {
    super(message);
    this.name = 'PatReadError';
  }
}

const corrupt = (message: string): never => {
  throw new PatReadError('corrupt', message);
};

export interface PatThread {
  brandCode: string;
  brand: string;
  code: string;
  name: string;
  rgb: ChartRgb;
}

export interface PatRun {
  at: number;
  length: number;
  /** 1-based palette number; 0 for blank runs. */
  index: number;
  type: number;
}

export interface PatPartStitch {
  col: number;
  row: number;
  corner: number;
  index: number;
}

export interface PatLine {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  index: number;
}

export interface PatChart {
  skippedSections: SkippedSection[];
  cols: number;
  rows: number;
  countX: number;
  fabricColor: ChartRgb;
  palette: PatThread[];
  runs: PatRun[];
  fractional: PatPartStitch[];
  backstitch: PatLine[];
  notes: string;
  title: string;
  designer: string;
  copyright: string;
  warnings: ChartWarning[];
}

export function recognisePcStitch(bytes: Uint8Array): { version: string; length: number } | null {
  const head = latin1(bytes, 0, Math.min(56, bytes.length));
  const nul = head.indexOf('\0');
  const m = /^PCStitch ([A-Za-z0-9]+) Pattern File/.exec(nul >= 0 ? head.slice(0, nul) : head);
  return m ? { version: m[1]!, length: m[0].length } : null;
}

const printable = (b: Uint8Array, from: number, to: number): boolean => {
  for (let i = from; i < to; i++) if (b[i]! < 0x20 || b[i] === 0x7f) return false;
  return true;
};

export function readPcStitch(bytes: Uint8Array): PatChart {
  if (bytes.length > MAX_CHART_BYTES) throw new PatReadError('tooBig', 'Chart files are limited to 32 MB.');
  const found = recognisePcStitch(bytes);
  if (!found) throw new PatReadError('notAChartFile', 'Not a chart file we can read.');
  const notes = new ChartNotes();
  if (found.version !== '7' && found.version !== 'B') {
    notes.warn('unverifiedVersion', `The file says format version ${found.version}; checked against real files: 7, B.`);
  }
  const probe = found.length + 8;
  const n = probe + 4 <= bytes.length ? u32le(bytes, probe) : 0;
  const prefixed = n >= 1 && n <= 128 && probe + 4 + n <= bytes.length && printable(bytes, probe + 4, probe + 4 + n);
  return prefixed ? readPrefixed(bytes, found.length, notes) : readFixed(bytes, notes);
}

const badGrid = (cols: number, rows: number): never => {
  throw new PatReadError('badGrid', `The chart says it is ${cols}×${rows}, which is not a grid we can build.`);
};
const sideOk = (v: number) => v >= 1 && v <= MAX_GRID_SIDE;

function threadsDisagree(notes: ChartNotes, count: number): void {
  if (count > 0) {
    notes.warn('threadCopiesDisagree', `${count} ${pl(count, 'thread', 'threads')} stored two different descriptions of ${pl(count, 'itself', 'themselves')}; the second was used.`);
  }
}

function nonSquare(notes: ChartNotes, x: number, y: number): void {
  if (x !== y) notes.warn('nonSquareFabric', `The file gives ${x} stitches per inch across and ${y} down; the chart uses ${x}.`);
}

interface OutlineRecord {
  x0: number;
  y0: number;
  s0: number;
  x1: number;
  y1: number;
  s1: number;
  colour: number;
}

/** The outline checks both layouts share; `origin` is 1 for the fixed layout's 1-based positions. */
function acceptOutline(
  records: readonly { rec: OutlineRecord; offset: number; size: number }[],
  chart: { cols: number; rows: number; paletteSize: number },
  origin: 0 | 1,
  notes: ChartNotes,
): PatLine[] {
  const lines: PatLine[] = [];
  const oddSubs = new Set<number>();
  let zero = 0;
  let missing = 0;
  for (const { rec, offset, size } of records) {
    const inX = (x: number) => x >= origin && x <= chart.cols + origin;
    const inY = (y: number) => y >= origin && y <= chart.rows + origin;
    if (rec.s0 !== 1 || rec.s1 !== 1 || !inX(rec.x0) || !inX(rec.x1) || !inY(rec.y0) || !inY(rec.y1)) {
      for (const s of [rec.s0, rec.s1]) if (s !== 1) oddSubs.add(s);
      notes.skip('unverified outline record', offset, size);
      continue;
    }
    const index = origin === 1 ? rec.colour : rec.colour + 1;
    if (index < 1 || index > chart.paletteSize) {
      missing++;
      notes.skip('outline record with missing palette colour', offset, size);
      continue;
    }
    const point = (v: number, sub: number, max: number) => Math.min(2 * max, Math.max(0, (v - origin) * 2 + (sub - 1)));
    const line = {
      x0: point(rec.x0, rec.s0, chart.cols),
      y0: point(rec.y0, rec.s0, chart.rows),
      x1: point(rec.x1, rec.s1, chart.cols),
      y1: point(rec.y1, rec.s1, chart.rows),
      index,
    };
    if (line.x0 === line.x1 && line.y0 === line.y1) {
      zero++;
      continue;
    }
    lines.push(line);
  }
  if (zero > 0) {
    notes.warn('truncated', `${zero} outline ${pl(zero, 'line', 'lines')} started and ended in the same place and ${pl(zero, 'was', 'were')} dropped.`);
  }
  if (missing > 0) {
    notes.warn('paletteIndexOutOfRange', `${missing} outline ${pl(missing, 'line', 'lines')} named a thread colour the file does not list; they were dropped.`);
  }
  if (oddSubs.size > 0) {
    const list = [...oddSubs].sort((a, b) => a - b).join(', ');
    notes.warn('unverifiedBackstitchSubCell', `Outline lines used sub-cell ${pl(oddSubs.size, 'position', 'positions')} ${list}, which we have never seen; those lines were skipped because their positions cannot be verified.`);
  }
  return lines;
}

/** The outline section's claimed count against what fits: null (and the section skipped) when they differ. */
function outlineCount(claimed: number, fits: number, notes: ChartNotes, at: number, size: number): number | null {
  const readable = Math.min(fits, MAX_OUTLINE_LINES);
  if (claimed <= readable) return claimed;
  notes.warn(fits < claimed && fits <= MAX_OUTLINE_LINES ? 'truncated' : 'capped', `The file claims ${claimed} outline lines; ${readable} could be read.`);
  notes.skip('unreadable outline section', at, size);
  return null;
}

// ---------------------------------------------------------------------------
// Fixed-width layout

const FIXED_MARKER = asciiBytes('PCStitch Floss Palette!!!}');

function readFixed(bytes: Uint8Array, notes: ChartNotes): PatChart {
  if (bytes.length < 284) corrupt('The file is too short to hold a chart header.');
  const cols = u16le(bytes, 264);
  const rows = u16le(bytes, 266);
  if (!sideOk(cols) || !sideOk(rows)) badGrid(cols, rows);
  const countX = u16le(bytes, 268);
  nonSquare(notes, countX, u16le(bytes, 270));
  const fabricColor = { r: bytes[272] ?? 255, g: bytes[273] ?? 255, b: bytes[274] ?? 255 };

  let at = 282;
  let rawNotes = '';
  try {
    for (let k = 0; k < 2; k++) {
      if (at + 2 > bytes.length) throw new Error('The header ends in the middle of a string.');
      const size = u16le(bytes, at);
      if (at + 2 + size > bytes.length) throw new Error('A header string runs past the end of the file.');
      if (k === 1) rawNotes = cp1252(bytes, at + 2, at + 2 + size);
      at += 2 + size;
    }
  } catch {
    notes.warn('creditsUnreadable', 'The notes could not be read; the chart data was checked separately.');
    rawNotes = '';
    at = 282;
  }
  const marker = findBytes(bytes, FIXED_MARKER, at, SEARCH_REACH + FIXED_MARKER.length);
  if (marker < 0) corrupt('The palette section is missing or not where it should be.');
  const gap = marker - at;
  if (gap !== 8) {
    notes.warn('unexpectedPadding', `${gap} ${pl(gap, 'byte', 'bytes')} sat between the notes and the palette, not the usual 8.`);
    notes.skip('unknown header section', at, gap);
  }
  const countAt = marker + FIXED_MARKER.length + 3;
  if (countAt + 2 > bytes.length) corrupt('The file ends before the palette count.');
  const count = u16le(bytes, countAt);
  const paletteAt = countAt + 2;
  if (count > MAX_THREADS || paletteAt + count * 250 > bytes.length) {
    corrupt('The palette count does not fit the file; stitch colours cannot be verified.');
  }
  const palette: PatThread[] = [];
  let disagree = 0;
  for (let k = 0; k < count; k++) {
    const r = paletteAt + k * 250;
    const text = (o: number, size: number) => cleanText(cp1252(bytes, r + o, r + o + size));
    const first = { code: text(33, 10), name: text(43, 30), rgb: [bytes[r + 77]!, bytes[r + 78]!, bytes[r + 79]!] };
    const second = { code: text(233, 10), name: text(199, 30), rgb: [bytes[r + 229]!, bytes[r + 230]!, bytes[r + 231]!] };
    if (first.code !== second.code || first.name !== second.name || first.rgb.some((v, i) => v !== second.rgb[i])) disagree++;
    palette.push({
      brandCode: text(0, 3),
      brand: text(3, 30),
      code: second.code || first.code,
      name: second.name || first.name,
      rgb: { r: second.rgb[0]!, g: second.rgb[1]!, b: second.rgb[2]! },
    });
  }
  threadsDisagree(notes, disagree);

  // Cells: (count, palette number, type) in column order up to a zero count.
  const runs: PatRun[] = [];
  let p = paletteAt + count * 250;
  let covered = 0;
  let ended = false;
  let valid = true;
  const total = cols * rows;
  for (let records = 0; records < MAX_CELL_PIECES && p + 4 <= bytes.length; records++) {
    const length = u16le(bytes, p);
    const index = bytes[p + 2]!;
    const type = bytes[p + 3]!;
    p += 4;
    if (length === 0) {
      ended = true;
      break;
    }
    if (type !== 255 && type !== 1) valid = false;
    if (type === 1 && (index < 1 || index > palette.length)) valid = false;
    const kept = Math.max(0, Math.min(length, total - covered));
    if (kept > 0) runs.push({ at: covered, length: kept, index: type === 1 ? index : 0, type });
    covered += length;
  }
  if (!ended || covered !== total || !valid) {
    corrupt('The stitch grid cannot be verified: its length, end marker, stitch types, or colour references are invalid.');
  }

  let backstitch: PatLine[] = [];
  if (p + 8 <= bytes.length) {
    const sectionAt = p;
    const claimed = u32le(bytes, p + 4);
    p += 8;
    const fits = Math.floor((bytes.length - p) / 14);
    const n = outlineCount(claimed, fits, notes, sectionAt, bytes.length - sectionAt);
    if (n === null) p = bytes.length;
    else {
      const records = [];
      for (let k = 0; k < n; k++, p += 14) {
        const rec = {
          x0: u16le(bytes, p), y0: u16le(bytes, p + 2), s0: u16le(bytes, p + 4),
          x1: u16le(bytes, p + 6), y1: u16le(bytes, p + 8), s1: u16le(bytes, p + 10), colour: u16le(bytes, p + 12),
        };
        records.push({ rec, offset: p, size: 14 });
      }
      backstitch = acceptOutline(records, { cols, rows, paletteSize: palette.length }, 1, notes);
    }
  }
  const rest = bytes.length - p;
  if (!(rest === 4 && u32le(bytes, p) === 0) && rest > 0) notes.skip('unknown trailing section', p, rest);

  return {
    skippedSections: notes.skippedSections,
    cols,
    rows,
    countX,
    fabricColor,
    palette,
    runs,
    fractional: [],
    backstitch,
    notes: notesFromText(rawNotes),
    title: '',
    designer: '',
    copyright: '',
    warnings: notes.warnings,
  };
}

// ---------------------------------------------------------------------------
// Length-prefixed layout

const SECTION_MARKER = Uint8Array.of(0xbf, 0xad, 0x01, 0x00);
const FLOSS_PALETTE = asciiBytes('Floss Palette');
const PCSTITCH_SPACE = asciiBytes('PCStitch ');
const CREDIT_CONTROLS = /[\u0000-\u0008\u000b-\u001f\u007f-\u009f]/g;

class FieldEnd extends Error {}

/** A position in the file with the length-prefixed layout's reads. */
class Reader {
  constructor(
    readonly b: Uint8Array,
    public at: number,
  ) {}
  need(n: number): number {
    if (n < 0 || this.at + n > this.b.length) throw new FieldEnd();
    const from = this.at;
    this.at += n;
    return from;
  }
  u32(): number {
    return u32le(this.b, this.need(4));
  }
  text(max = MAX_HEADER_TEXT, tooLong = (n: number) => `A text field claims ${n} bytes, which no chart file uses.`): string {
    const size = this.u32();
    if (size > max) corrupt(tooLong(size));
    const from = this.need(size);
    return cp1252(this.b, from, from + size);
  }
}

/** A text at `at` of `min`–`max` printable bytes: the offset after it, or -1. */
function printableText(b: Uint8Array, at: number, min: number, max: number): number {
  if (at + 4 > b.length) return -1;
  const size = u32le(b, at);
  if (size < min || size > max || at + 4 + size > b.length) return -1;
  return printable(b, at + 4, at + 4 + size) ? at + 4 + size : -1;
}

function looksLikeThread(b: Uint8Array, at: number): boolean {
  let p = printableText(b, at, 0, 48);
  if (p < 0) return false;
  p = printableText(b, p, 1, 160);
  if (p < 0) return false;
  return printableText(b, p + 6, 1, 48) >= 0;
}

function readThread(r: Reader): { thread: PatThread; disagree: boolean } {
  const firstCode = cleanText(r.text());
  const firstName = cleanText(r.text());
  const catalogue = r.need(4);
  r.need(2);
  const brandCode = cleanText(r.text());
  const secondCode = cleanText(r.text());
  const brand = cleanText(r.text());
  r.text();
  const secondName = cleanText(r.text());
  r.need(6);
  const colourAt = r.need(4);
  r.need(40);
  r.text();
  r.need(494);
  const b = r.b;
  const rgb = { r: b[colourAt + 1]!, g: b[colourAt + 2]!, b: b[colourAt + 3]! };
  const disagree =
    (firstCode !== '' && secondCode !== '' && firstCode !== secondCode) ||
    (firstName !== '' && secondName !== '' && firstName !== secondName) ||
    b[catalogue + 1] !== rgb.r || b[catalogue + 2] !== rgb.g || b[catalogue + 3] !== rgb.b;
  return { thread: { brandCode, brand, code: firstCode || secondCode, name: firstName || secondName, rgb }, disagree };
}

/** Every place "Floss Palette" stands 0–8 bytes after "PCStitch ", from `from` within the search reach. */
function paletteSections(b: Uint8Array, from: number, all: boolean): number[] {
  const out: number[] = [];
  let at = from;
  const last = from + SEARCH_REACH;
  while (at <= last) {
    const hit = findBytes(b, FLOSS_PALETTE, at, last - at);
    if (hit < 0) break;
    for (let gap = 0; gap <= 8; gap++) {
      const start = hit - gap - PCSTITCH_SPACE.length;
      if (start < from) break;
      if (PCSTITCH_SPACE.every((v, k) => b[start + k] === v)) {
        out.push(hit + FLOSS_PALETTE.length);
        break;
      }
    }
    if (out.length > 0 && !all) break;
    if (out.length > 1) break;
    at = hit + 1;
  }
  return out;
}

interface ThreadList {
  threads: PatThread[];
  disagree: number;
  end: number;
  first: number;
  stoppedEarly: boolean;
}

function readThreads(b: Uint8Array, section: number): ThreadList | null {
  let first = -1;
  const last = Math.min(b.length, section + SEARCH_REACH);
  for (let at = section; at < last; at++) {
    if (looksLikeThread(b, at)) {
      first = at;
      break;
    }
  }
  if (first < 0) return null;
  const threads: PatThread[] = [];
  let disagree = 0;
  const r = new Reader(b, first);
  let stoppedEarly = false;
  for (;;) {
    if (threads.length >= MAX_THREADS) {
      stoppedEarly = true;
      break;
    }
    if (!looksLikeThread(b, r.at)) {
      const atEnd = r.at >= b.length;
      const zero = r.at + 4 <= b.length && u32le(b, r.at) === 0;
      stoppedEarly = !atEnd && !zero;
      break;
    }
    const start = r.at;
    try {
      const read = readThread(r);
      threads.push(read.thread);
      if (read.disagree) disagree++;
    } catch (err) {
      if (!(err instanceof FieldEnd)) throw err;
      r.at = start;
      stoppedEarly = true;
      break;
    }
  }
  return { threads, disagree, end: r.at, first, stoppedEarly };
}

interface GridSection {
  at: number;
  cols: number;
  rows: number;
  countX: number;
  countY: number;
}

function plausibleRun(b: Uint8Array, at: number): boolean {
  if (at + 22 > b.length) return false;
  return u32le(b, at) >= 1 && u32le(b, at + 4) <= 65535 && u32le(b, at + 14) < MAX_THREADS && u32le(b, at + 18) <= 64;
}

function gridSectionAt(b: Uint8Array, at: number): GridSection | null {
  if (at + 24 > b.length) return null;
  const cols = u32le(b, at);
  const rows = u32le(b, at + 4);
  if (!sideOk(cols) || !sideOk(rows)) return null;
  if (u32le(b, at + 16) !== 0 || u32le(b, at + 20) !== 0xffffffff) return null;
  const cells = cols * rows;
  const c = at + 24;
  if (c + 8 > b.length) return null;
  const skip = u32le(b, c + 4) === 0xffffffff && u32le(b, c) <= cells;
  const run = plausibleRun(b, c) && u32le(b, c) <= cells && u16le(b, c + 8) === 0 && u16le(b, c + 10) === 0;
  if (!skip && !run) return null;
  return { at, cols, rows, countX: u32le(b, at + 8), countY: u32le(b, at + 12) };
}

function findGrid(b: Uint8Array, from: number, only: boolean): GridSection {
  const last = Math.min(b.length - 24, from + SEARCH_REACH);
  let found: GridSection | null = null;
  for (let at = from; at <= last; at++) {
    const g = gridSectionAt(b, at);
    if (!g) continue;
    if (!only) return g;
    if (found) corrupt('The damaged header leaves more than one possible cell section.');
    found = g;
  }
  if (!found) corrupt('The cell data is missing or not where it should be.');
  return found!;
}

function readPrefixed(bytes: Uint8Array, matched: number, notes: ChartNotes): PatChart {
  const r = new Reader(bytes, matched + 8);
  let headerCols = 0;
  let headerRows = 0;
  let headerCountX = 0;
  let headerCountY = 0;
  try {
    r.text();
    const from = r.at;
    const marker = findBytes(bytes, SECTION_MARKER, from, 512);
    if (marker < 0) corrupt('The chart header is not laid out the way this reader understands.');
    const gap = marker - from;
    const zeros = bytes.subarray(from, marker).every((v) => v === 0);
    if (!(gap === 0 || ((gap === 16 || gap === 40) && zeros))) notes.skip('unknown header section', from, gap);
    r.at = marker;
    r.need(24);
    headerRows = u32le(bytes, marker + 8);
    headerCols = u32le(bytes, marker + 12);
    headerCountX = u32le(bytes, marker + 16);
    headerCountY = u32le(bytes, marker + 20);
  } catch (err) {
    if (err instanceof FieldEnd) corrupt('The chart header ends in the middle of a field.');
    throw err;
  }

  const creditsAt = r.at;
  let rawNotes = '';
  let credits = { copyright: '', designer: '', title: '' };
  let creditsRead = true;
  try {
    r.need(4);
    rawNotes = r.text(NOTES_LOOKED_AT, (n) => `A text field claims ${n} bytes, which is more than we will read.`);
    r.need(4);
    r.text();
    const copyright = cleanText(r.text());
    const designer = cleanText(r.text());
    const title = cleanText(r.text());
    r.text();
    credits = { copyright, designer, title };
  } catch (err) {
    if (!(err instanceof FieldEnd) && !(err instanceof PatReadError)) throw err;
    creditsRead = false;
    r.at = creditsAt;
    notes.warn('creditsUnreadable', 'Some title, designer, copyright or notes fields were unreadable and skipped. Any readable notes were kept.');
  }
  const convertedNotes = notesFromText(rawNotes, NOTES_LOOKED_AT).replace(CREDIT_CONTROLS, '');

  // The palette section.
  const creditsEnd = r.at;
  const candidates = paletteSections(bytes, creditsEnd, !creditsRead);
  let section = -1;
  let threads: ThreadList | null = null;
  if (creditsRead) {
    section = candidates[0] ?? -1;
    if (section >= 0) threads = readThreads(bytes, section);
  } else {
    for (const c of candidates) {
      const list = readThreads(bytes, c);
      if (!list || list.threads.length === 0) continue;
      if (section >= 0) corrupt('The damaged header leaves more than one possible palette section.');
      section = c;
      threads = list;
    }
  }
  if (section < 0) corrupt('The palette section is missing or not where it should be.');
  notes.skip(creditsRead ? 'optional header and preview' : 'unreadable credits and optional header', creditsEnd, section - creditsEnd);

  let stated: number | null = null;
  if (SECTION_MARKER.every((v, k) => bytes[section + k] === v) && section + 56 <= bytes.length) {
    const v = u32le(bytes, section + 52);
    if (v >= 1 && v <= MAX_THREADS) stated = v;
  }
  if (stated === null && section + 56 <= bytes.length) notes.skip('unrecognised palette count', section + 52, 4);
  if (!threads || threads.threads.length === 0) corrupt('The palette section has no thread colours we can read.');
  const list = threads!;
  notes.skip('unknown section before thread records', section + 60, list.first - (section + 60));
  if (list.stoppedEarly) {
    const n = list.threads.length;
    notes.warn('truncated', `The palette stopped making sense after ${n} thread ${pl(n, 'colour', 'colours')}; the rest of the list was not read.`);
  }
  if (stated !== null && stated !== list.threads.length) corrupt('The palette is incomplete; stitch colours cannot be verified.');
  threadsDisagree(notes, list.disagree);
  const palette = list.threads;

  // The grid section and its cells.
  const grid = findGrid(bytes, list.end, !creditsRead);
  if (grid.at - list.end !== 22 || !bytes.subarray(list.end, grid.at).every((v) => v === 0)) {
    notes.skip('unknown section before grid', list.end, grid.at - list.end);
  }
  let { cols, rows } = grid;
  if (!sideOk(cols) || !sideOk(rows)) badGrid(cols, rows);
  const cells = readCells(bytes, grid.at + 24, cols, rows, palette.length);

  // Where the runs say they sit decides which way round the grid is.
  const sits = (rr: number) => (run: StatedRun) => {
    if (run.col === Math.floor(run.at / rr) && run.row === run.at % rr) return true;
    if (!run.last) return false;
    const final = run.at + run.length - 1;
    return run.col === Math.floor(final / rr) && run.row === final % rr;
  };
  const asIs = cells.stated.filter(sits(rows)).length;
  const swapped = cols !== rows ? cells.stated.filter(sits(cols)).length : 0;
  if (swapped > asIs) {
    notes.warn('transposedGrid', `The file labelled the chart ${cols}×${rows}, but the cell positions in it only line up as ${rows}×${cols}; the cell positions were believed.`);
    [cols, rows] = [rows, cols];
  }
  const placed = cells.stated.every(sits(rows));

  const sameSize = (headerCols === cols && headerRows === rows) || (headerCols === rows && headerRows === cols);
  if (!sameSize) {
    notes.warn('dimensionsDisagree', `The file gives its size twice and the two do not match: ${headerCols}×${headerRows} in the header, ${grid.cols}×${grid.rows} beside the cells. The cells were believed.`);
  }
  nonSquare(notes, grid.countX, grid.countY);
  if (headerCountX !== grid.countX || headerCountY !== grid.countY) {
    notes.warn('dimensionsDisagree', `The file gives the stitch count twice and the two do not match: ${headerCountX}×${headerCountY} in the header, ${grid.countX}×${grid.countY} beside the cells.`);
  }
  if (cells.covered !== cols * rows || !placed || !cells.valid) {
    corrupt('The stitch grid cannot be verified: its length, positions, stitch types, or colour references are invalid.');
  }
  const fractional = cells.parts.map((p) => {
    const at = p.at;
    return { col: Math.floor(at / rows), row: at % rows, corner: p.corner, index: p.index };
  });

  // Outline lines.
  let p = cells.end;
  let backstitch: PatLine[] = [];
  if (p + 4 <= bytes.length) {
    const claimed = u32le(bytes, p);
    const sectionAt = p;
    p += 4;
    if (claimed > 0) {
      const fits = Math.floor((bytes.length - p) / 24);
      const n = outlineCount(claimed, fits, notes, sectionAt, bytes.length - sectionAt);
      if (n === null) p = bytes.length;
      else {
        const records = [];
        for (let k = 0; k < n; k++, p += 24) {
          const rec = {
            x0: u16le(bytes, p), y0: u16le(bytes, p + 2), s0: u16le(bytes, p + 4),
            x1: u16le(bytes, p + 6), y1: u16le(bytes, p + 8), s1: u16le(bytes, p + 10), colour: u32le(bytes, p + 12),
          };
          records.push({ rec, offset: p, size: 24 });
        }
        backstitch = acceptOutline(records, { cols, rows, paletteSize: palette.length }, 0, notes);
      }
    }
  }
  notes.skip('unknown trailing section', p, bytes.length - p);

  return {
    skippedSections: notes.skippedSections,
    cols,
    rows,
    countX: grid.countX,
    fabricColor: { r: 255, g: 255, b: 255 },
    palette,
    runs: cells.runs,
    fractional,
    backstitch,
    notes: convertedNotes,
    ...credits,
    warnings: notes.warnings,
  };
}

interface StatedRun {
  at: number;
  length: number;
  col: number;
  row: number;
  last: boolean;
}

interface CellData {
  runs: PatRun[];
  parts: { at: number; corner: number; index: number }[];
  stated: StatedRun[];
  covered: number;
  valid: boolean;
  end: number;
}

const CORNER_OF_KIND: Readonly<Record<number, number>> = { 31: 0, 32: 1, 33: 3, 34: 2 };
const isPartKind = (k: number) => k >= 31 && k <= 34;

function readCells(b: Uint8Array, from: number, cols: number, rows: number, paletteSize: number): CellData {
  const total = cols * rows;
  const runs: PatRun[] = [];
  const parts: CellData['parts'] = [];
  const stated: StatedRun[] = [];
  let covered = 0;
  let valid = true;
  let p = from;
  const colourOk = (c: number) => c < paletteSize;
  for (let records = 0; records < MAX_CELL_PIECES; records++) {
    // A full grid ends the cell data: what follows is the outline section.
    if (covered >= total) break;
    if (p + 8 <= b.length && u32le(b, p + 4) === 0xffffffff) {
      const n = u32le(b, p);
      if (covered + n > total) break;
      covered += n;
      if (n > 0) runs.push({ at: covered - n, length: n, index: 0, type: 255 });
      p += 8;
      if (!plausibleRun(b, p)) break;
      continue;
    }
    if (p + 22 > b.length) break;
    const length = u32le(b, p);
    if (length === 0) break;
    if (length > total - covered) corrupt('A stitch run extends beyond the chart grid.');
    const col = u16le(b, p + 8);
    const row = u16le(b, p + 10);
    const colour = u32le(b, p + 14);
    const kind = u32le(b, p + 18);
    p += 22;
    if (stated.length >= MAX_CELL_PIECES) corrupt('The chart has too many stitch records for safe import.');
    stated.push({ at: covered, length, col, row, last: false });
    if (!colourOk(colour)) valid = false;
    if (kind === 1) runs.push({ at: covered, length, index: colour + 1, type: 1 });
    else if (isPartKind(kind)) {
      if (length > 1) valid = false;
      const addPart = (k: number, c: number) => {
        if (parts.length >= MAX_CELL_PIECES) corrupt('The chart has too many part stitches for safe import.');
        if (!colourOk(c)) valid = false;
        for (let i = 0; i < length; i++) parts.push({ at: covered + i, corner: CORNER_OF_KIND[k]!, index: c + 1 });
      };
      addPart(kind, colour);
      while (p + 14 <= b.length && u16le(b, p) === col && u16le(b, p + 2) === row && isPartKind(u32le(b, p + 10))) {
        addPart(u32le(b, p + 10), u32le(b, p + 6));
        p += 14;
      }
    } else {
      valid = false;
      runs.push({ at: covered, length, index: colour + 1, type: kind });
    }
    covered += length;
  }
  if (stated.length > 0) stated[stated.length - 1]!.last = true;
  return { runs, parts, stated, covered, valid, end: p };
}
