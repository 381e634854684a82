// The two long lists of pattern.json written straight as bytes: the chart's
// run-length rows and the `rle1` lists of the extension records. They are
// laid out exactly as the JSON writer lays out the same values (two-space
// indentation, one array item per line), so files stay byte for byte what
// they were; only the megabytes of intermediate strings are gone.

import type { ByteSection } from './json-text';

const QUOTE = 34;
const SPACE = 32;
const NEWLINE = 10;
const COMMA = 44;
const LETTER_X = 120;
const DIGIT_0 = 48;

const digitCount = (n: number): number =>
  n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : n < 100000 ? 5 : n < 1e6 ? 6 : n < 1e7 ? 7 : n < 1e8 ? 8 : n < 1e9 ? 9 : String(n).length;

function putNumber(out: Uint8Array, at: number, n: number): number {
  const end = at + digitCount(n);
  let p = end;
  if (n < 2 ** 31) {
    // Small whole numbers (every count and value of a chart) in integer steps.
    do {
      const q = (n / 10) | 0;
      out[--p] = DIGIT_0 + n - q * 10;
      n = q;
    } while (n > 0);
    return end;
  }
  do {
    out[--p] = DIGIT_0 + (n % 10);
    n = Math.floor(n / 10);
  } while (n > 0);
  return end;
}

/** Where the run starting at `i` ends (the first index before `end` with another value). */
function runEnd(values: ArrayLike<number>, i: number, end: number): number {
  const v = values[i];
  let j = i + 1;
  while (j < end && values[j] === v) j++;
  return j;
}

/** Writes ",\n" (no comma before the first item), `lead` blanks and the number. */
function putItem(out: Uint8Array, at: number, n: number, first: boolean, lead: number): number {
  if (!first) out[at++] = COMMA;
  out[at++] = NEWLINE;
  for (let k = 0; k < lead; k++) out[at++] = SPACE;
  return putNumber(out, at, n);
}

function putSpaces(out: Uint8Array, at: number, count: number): number {
  out.fill(SPACE, at, at + count);
  return at + count;
}

function putAscii(out: Uint8Array, at: number, text: string): number {
  for (let i = 0; i < text.length; i++) out[at + i] = text.charCodeAt(i);
  return at + text.length;
}

/** Length of one row's run text ("3x0 12x4 1x17"). */
function rowTextLength(cells: ArrayLike<number>, start: number, count: number): number {
  // Each run is "<count>x<value>", runs one blank apart.
  let length = -1;
  const end = start + count;
  for (let i = start; i < end; ) {
    const j = runEnd(cells, i, end);
    length += 1 + digitCount(j - i) + 1 + digitCount(cells[i]!);
    i = j;
  }
  return Math.max(0, length);
}

/** The chart's rows as the list of run texts `cells.rows`. */
export class RleRowsSection implements ByteSection {
  private rowLengths: Uint32Array | null = null;

  constructor(
    private readonly cells: ArrayLike<number>,
    private readonly cols: number,
    private readonly rows: number,
  ) {}

  private lengths(): Uint32Array {
    if (!this.rowLengths) {
      this.rowLengths = new Uint32Array(this.rows);
      for (let r = 0; r < this.rows; r++) this.rowLengths[r] = rowTextLength(this.cells, r * this.cols, this.cols);
    }
    return this.rowLengths;
  }

  byteLength(indent: number): number {
    if (this.rows === 0) return 2;
    let total = 2 + 1 + indent + 1;
    const lengths = this.lengths();
    for (let r = 0; r < this.rows; r++) total += indent + 2 + 2 + lengths[r]! + (r > 0 ? 2 : 0);
    return total;
  }

  writeInto(out: Uint8Array, at: number, indent: number): number {
    if (this.rows === 0) return putAscii(out, at, '[]');
    const { cells, cols } = this;
    out[at++] = 91; // [
    out[at++] = NEWLINE;
    for (let r = 0; r < this.rows; r++) {
      if (r > 0) {
        out[at++] = COMMA;
        out[at++] = NEWLINE;
      }
      at = putSpaces(out, at, indent + 2);
      out[at++] = QUOTE;
      const end = r * cols + cols;
      for (let i = r * cols; i < end; ) {
        const j = runEnd(cells, i, end);
        if (i > r * cols) out[at++] = SPACE;
        at = putNumber(out, at, j - i);
        out[at++] = LETTER_X;
        at = putNumber(out, at, cells[i]!);
        i = j;
      }
      out[at++] = QUOTE;
    }
    out[at++] = NEWLINE;
    at = putSpaces(out, at, indent);
    out[at++] = 93; // ]
    return at;
  }
}

/**
 * A run-length record {"e": "rle1", "d": [value, count, …]}: of a list of
 * values (encoded as it is written), or of a stored list of pairs.
 */
export class Rle1Section implements ByteSection {
  private items = -1;
  private digits = 0;

  private constructor(
    private readonly values: ArrayLike<number> | null,
    private readonly pairs: readonly number[] | null,
  ) {}

  static ofValues(values: ArrayLike<number>): Rle1Section {
    return new Rle1Section(values, null);
  }

  /**
   * Of a stored list, when every item is a whole number the writer would
   * write as plain digits; null otherwise (the list is then left to the JSON writer).
   */
  static ofStored(d: readonly unknown[]): Rle1Section | null {
    for (let i = 0; i < d.length; i++) {
      const v = d[i];
      if (typeof v !== 'number' || !Number.isSafeInteger(v) || v < 0 || Object.is(v, -0)) return null;
    }
    return new Rle1Section(null, d as readonly number[]);
  }

  /** Counts the items of d and the digits they take, once. */
  private measure(): void {
    if (this.items >= 0) return;
    let items = 0;
    let digits = 0;
    if (this.pairs) {
      for (let i = 0; i < this.pairs.length; i++) digits += digitCount(this.pairs[i]!);
      items = this.pairs.length;
    } else {
      const values = this.values!;
      for (let i = 0; i < values.length; ) {
        const j = runEnd(values, i, values.length);
        items += 2;
        digits += digitCount(values[i]!) + digitCount(j - i);
        i = j;
      }
    }
    this.items = items;
    this.digits = digits;
  }

  byteLength(indent: number): number {
    this.measure();
    const head = 2 + indent + 2 + 12 + 1 + indent + 2 + 5;
    const tail = 1 + indent + 1;
    if (this.items === 0) return head + 2 + tail;
    return head + 2 + this.items * (indent + 4) + this.digits + (this.items - 1) * 2 + 1 + indent + 2 + 1 + tail;
  }

  writeInto(out: Uint8Array, at: number, indent: number): number {
    this.measure();
    at = putAscii(out, at, '{\n');
    at = putSpaces(out, at, indent + 2);
    at = putAscii(out, at, '"e": "rle1",\n');
    at = putSpaces(out, at, indent + 2);
    at = putAscii(out, at, '"d": ');
    if (this.items === 0) {
      at = putAscii(out, at, '[]');
    } else {
      out[at++] = 91; // [
      // Every item starts on its own line: ",\n" (none before the first) and the indentation.
      const lead = indent + 4;
      if (this.pairs) {
        for (let i = 0; i < this.pairs.length; i++) at = putItem(out, at, this.pairs[i]!, i === 0, lead);
      } else {
        const values = this.values!;
        for (let i = 0; i < values.length; ) {
          const j = runEnd(values, i, values.length);
          at = putItem(out, at, values[i]!, i === 0, lead);
          at = putItem(out, at, j - i, false, lead);
          i = j;
        }
      }
      out[at++] = NEWLINE;
      at = putSpaces(out, at, indent + 2);
      out[at++] = 93; // ]
    }
    out[at++] = NEWLINE;
    at = putSpaces(out, at, indent);
    out[at++] = 125; // }
    return at;
  }
}

const MAX_DEPTH = 64;

/**
 * A value of an extension record with its stored run-length lists turned into
 * byte sections (containers copied only where something changed). Deeper than
 * 64 levels it is left as it is.
 */
export function withRleSections(value: unknown, depth = 0): unknown {
  if (typeof value !== 'object' || value === null || depth > MAX_DEPTH || ArrayBuffer.isView(value)) return value;
  if (Array.isArray(value)) {
    let out: unknown[] | null = null;
    for (let i = 0; i < value.length; i++) {
      const v: unknown = value[i];
      if (typeof v !== 'object' || v === null) continue;
      const next = withRleSections(v, depth + 1);
      if (next !== v) (out ??= value.slice())[i] = next;
    }
    return out ?? value;
  }
  if (Object.getPrototypeOf(value) !== Object.prototype) return value;
  const record = value as Record<string, unknown>;
  const keys = Object.keys(record);
  if (keys.length === 2 && keys[0] === 'e' && keys[1] === 'd' && record.e === 'rle1' && Array.isArray(record.d)) {
    return Rle1Section.ofStored(record.d) ?? value;
  }
  let out: Record<string, unknown> | null = null;
  for (const k of keys) {
    const v = record[k];
    if (typeof v !== 'object' || v === null) continue;
    const next = withRleSections(v, depth + 1);
    if (next !== v) {
      out ??= copyRecord(record);
      Object.defineProperty(out, k, { value: next, enumerable: true, writable: true, configurable: true });
    }
  }
  return out ?? value;
}

function copyRecord(record: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const k of Object.keys(record)) Object.defineProperty(out, k, { value: record[k], enumerable: true, writable: true, configurable: true });
  return out;
}
