// Ursa ".chart" files: the plain kind's fixed header, 341-byte colour records
// and one record per row. The versioned kind keeps its body scrambled and is
// refused unread.
import { asciiBytes, cleanText, cp1252, hex2, u16le, type SkippedSection } from './bytes';
import { ChartNotes, type ChartRgb, type ChartWarning } from './chart-record';

export const MAX_URSA_BYTES = 33_554_432;
const COLOURS_AT = 1057;
const COLOUR_RECORD = 341;
const MAX_COLOURS = 4096;
const MAX_SIDE = 2000;
const CHECK_BUDGET = 8_388_608;
const SEARCH_WINDOW = 1_048_576;

export type ChartReadErrorKind = 'tooBig' | 'obfuscated' | 'notAChartFile' | 'badGrid' | 'corrupt';

export class ChartReadError extends Error {
  constructor(
    readonly kind: ChartReadErrorKind,
    message: string,
  ) {
    super(message);
    this.name = 'ChartReadError';
  }
}

const corrupt = (message: string): never => {
  throw new ChartReadError('corrupt', message);
};

export interface UrsaColour {
  code: string;
  name: string;
  rgb: ChartRgb;
}

export interface UrsaChart {
  skippedSections: SkippedSection[];
  cols: number;
  rows: number;
  clothColor: ChartRgb;
  palette: UrsaColour[];
  /** cols × rows colour numbers (0 empty, n = colour n from 1), row by row. */
  cells: Uint8Array | Uint16Array;
  title: string;
  warnings: ChartWarning[];
}

const PLAIN = asciiBytes('An Ursa Software File,');
const SCRAMBLED = asciiBytes('Ursa Version ');

export type UrsaKind = 'plain' | 'scrambled';

export function recogniseUrsa(bytes: Uint8Array): UrsaKind | null {
  if (SCRAMBLED.every((v, k) => bytes[k] === v)) return 'scrambled';
  if (PLAIN.every((v, k) => bytes[4 + k] === v)) return 'plain';
  return null;
}

const text = (b: Uint8Array, at: number, size: number) => cleanText(cp1252(b, at, at + size)).trim();

export function readUrsa(bytes: Uint8Array): UrsaChart {
  if (bytes.length > MAX_URSA_BYTES) throw new ChartReadError('tooBig', `Chart file is ${bytes.length} bytes, over the 33554432 limit.`);
  const kind = recogniseUrsa(bytes);
  if (kind === 'scrambled') throw new ChartReadError('obfuscated', 'This chart file is locked by the program that wrote it.');
  if (kind !== 'plain') throw new ChartReadError('notAChartFile', 'Bytes do not start with a chart-file signature.');
  if (bytes.length < COLOURS_AT) corrupt(`File is ${bytes.length} bytes, too short to hold a header.`);
  const notes = new ChartNotes();
  if (!bytes.subarray(29, 541).every((v) => v === 0 || v === 0x20)) notes.skip('unrecognised header text', 29, 512);
  const version = u16le(bytes, 26);
  if (version !== 1) {
    notes.warn('unverifiedVersion', `Container version ${version}; only version 1 has been checked against a real file. Decoded with the version 1 layout.`);
  }
  const cols = u16le(bytes, 695);
  const rows = u16le(bytes, 697);
  if (cols < 1 || cols > MAX_SIDE || rows < 1 || rows > MAX_SIDE) {
    throw new ChartReadError('badGrid', `Grid ${cols}x${rows} is empty or over the 2000 limit.`);
  }
  const declared = bytes[715]!;
  const rowSize = cols + 5;
  const block = rows * rowSize;
  let budget = CHECK_BUDGET;
  const spend = (n: number) => {
    budget -= n;
    if (budget < 0) corrupt('The grid boundary is ambiguous and cannot be safely verified.');
  };
  const plausible = (at: number, colours: number): boolean => {
    if (at < COLOURS_AT + 1 || at + block > bytes.length) return false;
    for (let r = 0; r < rows; r++) {
      const rowAt = at + r * rowSize;
      spend(2);
      if (u16le(bytes, rowAt) !== r) return false;
      spend(cols);
      for (let c = 0; c < cols; c++) if (bytes[rowAt + 4 + c]! > colours) return false;
    }
    return true;
  };
  const recordsStartWithFlag = (count: number) => {
    for (let k = 0; k < count; k++) if (bytes[COLOURS_AT + k * COLOUR_RECORD] !== 0xff) return false;
    return true;
  };

  // First guess: the rows end the file and the colours fill the space before them.
  let gridAt = -1;
  let colours = -1;
  const endGuess = bytes.length - block;
  const between = endGuess - 1 - COLOURS_AT;
  if (between >= 0 && between % COLOUR_RECORD === 0) {
    const computed = between / COLOUR_RECORD;
    const contradicted = declared > 0 && declared < computed && computed < 256;
    if (computed <= MAX_COLOURS && !contradicted && recordsStartWithFlag(computed) && plausible(endGuess, computed)) {
      gridAt = endGuess;
      colours = computed;
    }
  }
  if (gridAt < 0) {
    const t = declared;
    if (COLOURS_AT + t * COLOUR_RECORD > bytes.length) corrupt('The palette is incomplete; stitch colours cannot be verified.');
    if (!recordsStartWithFlag(t)) corrupt('The palette records cannot be verified.');
    const from = COLOURS_AT + t * COLOUR_RECORD;
    const last = Math.min(from + SEARCH_WINDOW, bytes.length - block);
    const found: number[] = [];
    for (let at = from; at <= last; at++) {
      if (bytes[at] !== 0 || bytes[at + 1] !== 0) continue;
      if (plausible(at, t)) {
        found.push(at);
        if (found.length > 1) corrupt('More than one grid boundary matches; stitch positions cannot be verified.');
      }
    }
    if (found.length === 0) corrupt('The stitch grid is incomplete or its row positions and colour references cannot be verified.');
    gridAt = found[0]!;
    colours = t;
    notes.skip('unknown section before grid', from + 1, gridAt - from - 1);
  }
  if (gridAt < COLOURS_AT + 1) {
    corrupt(`A ${cols}x${rows} grid needs ${block} bytes of row records, which does not fit in a ${bytes.length}-byte file.`);
  }
  notes.skip('unknown trailing section', gridAt + block, bytes.length - gridAt - block);
  if (colours > MAX_COLOURS) corrupt(`File implies ${colours} colours, over the 4096 limit.`);
  if (colours < 256 && colours !== declared) {
    notes.warn('paletteCountMismatch', `The header declares ${declared} colours; the file has room for ${colours}. The file's own length was believed.`);
  }
  const separator = bytes[gridAt - 1]!;
  if (separator !== 0xff) {
    notes.skip('unrecognised palette separator', gridAt - 1, 1);
    notes.warn('unexpectedSeparator', `Expected 0xff between the palette and the cells, found 0x${hex2(separator).toLowerCase()}. The grid was read anyway.`);
  }
  if (bytes[716] !== 0) corrupt('The palette boundary cannot be verified; stitch colours may be shifted.');

  const palette: UrsaColour[] = [];
  for (let k = 0; k < colours; k++) {
    const at = COLOURS_AT + k * COLOUR_RECORD;
    if (bytes[at] !== 0xff) corrupt('The palette boundary cannot be verified; stitch colours may be shifted.');
    const rgb = { r: bytes[at + 1]!, g: bytes[at + 2]!, b: bytes[at + 3]! };
    const second = { r: bytes[at + 7]!, g: bytes[at + 8]!, b: bytes[at + 9]! };
    if (rgb.r !== second.r || rgb.g !== second.g || rgb.b !== second.b) {
      notes.warn('threadCopiesDisagree', `Colour ${k + 1} stores two different values for itself (${rgb.r},${rgb.g},${rgb.b} and ${second.r},${second.g},${second.b}); the first was used.`);
    }
    palette.push({ code: text(bytes, at + 15, 20), name: text(bytes, at + 35, 30), rgb });
  }

  const cells = colours > 255 ? new Uint16Array(cols * rows) : new Uint8Array(cols * rows);
  let oddHeaders = 0;
  let verified = true;
  for (let r = 0; r < rows; r++) {
    const at = gridAt + r * rowSize;
    if (u16le(bytes, at) !== r) verified = false;
    if (bytes[at + 2] !== 1 || bytes[at + 3] !== 0) {
      oddHeaders++;
      notes.skip('unrecognised row header fields', at + 2, 2);
    }
    for (let c = 0; c < cols; c++) {
      const v = bytes[at + 4 + c]!;
      if (v > colours) verified = false;
      cells[r * cols + c] = v;
    }
    if (bytes[at + 4 + cols] !== 0) notes.skip('unrecognised row trailer', at + 4 + cols, 1);
  }
  if (oddHeaders > 0) {
    notes.warn('unexpectedRowHeader', `${oddHeaders} of ${rows} row headers held values we have not seen before; the cells were read anyway.`);
  }
  if (!verified) corrupt('The stitch grid has unverified row positions or missing palette colours.');

  return {
    skippedSections: notes.skippedSections,
    cols,
    rows,
    clothColor: { r: bytes[717]!, g: bytes[718]!, b: bytes[719]! },
    palette,
    cells,
    title: text(bytes, 541, 100),
    warnings: notes.warnings,
  };
}
