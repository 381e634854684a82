/**
 * How many squares of an open chart hold each colour (0 counts the empty
 * squares), kept per band of rows so that a question asked after every edit
 * ("how many squares of this colour?", "is anything left blank?") recounts
 * only the bands the edit touched. The document feeds it its change notices;
 * a chart outside a document has no census and is counted square by square.
 */
import type { ChangeNotice } from './changes';
import { gridWorkOf } from './grid-work';
import type { Pattern } from './model';

/** Rows per band: a stroke's edit recounts one band of a 2000-column chart in well under a millisecond. */
const BAND_ROWS = 16;
/** Cells hold 16-bit keys. */
const KEY_SPACE = 0x10000;
/**
 * Count tables start this long and double to hold the largest key met, so a
 * chart of a few hundred colours keeps two tables of a kilobyte or two rather
 * than two of 256 KB.
 */
const FIRST_TABLE_KEYS = 256;

/**
 * Adds the keys of cells[start, end) into `table`, answering the keys met, each
 * once. A key past the table's end is left out (a typed array ignores the write).
 */
function tally(table: Uint32Array, cells: Uint16Array, start: number, end: number): number[] {
  const seen: number[] = [];
  for (let i = start; i < end; i++) {
    const v = cells[i]!;
    if (table[v]++ === 0) seen.push(v);
  }
  return seen;
}

/** `table` lengthened (doubling, counts kept) to hold `key`. */
function grown(table: Uint32Array, key: number): Uint32Array {
  let length = Math.max(FIRST_TABLE_KEYS, table.length);
  while (length <= key) length *= 2;
  const out = new Uint32Array(Math.min(KEY_SPACE, length));
  out.set(table);
  return out;
}

export class ColorCensus {
  /** The cells last counted; another array (or shape) means counting afresh. */
  private cells: Uint16Array | null = null;
  private cols = 0;
  /** Kept per open chart: squares per key over the whole chart, as long as the largest key met. */
  private totals: Uint32Array | null = null;
  /** Kept per open chart: each band's keys and their counts, as many as the band holds. */
  private bandKeys: Uint16Array[] = [];
  private bandCounts: Uint32Array[] = [];
  private stale: Uint8Array | null = null;
  private staleBands = 0;
  /** Scratch for recounting one band, kept between recounts, as long as the largest key met. */
  private scratch: Uint32Array | null = null;

  /** Bands the notices say changed are counted again when next asked; a new grid shape recounts all. */
  note(notices: readonly ChangeNotice[]): void {
    if (!this.stale) return;
    for (const n of notices) {
      if (n.kind === 'grid') {
        this.forget();
        return;
      }
      if (n.kind !== 'cells') continue;
      const first = Math.max(0, Math.floor(n.dirty.row / BAND_ROWS));
      const end = Math.min(this.stale.length, Math.ceil((n.dirty.row + n.dirty.rows) / BAND_ROWS));
      for (let b = first; b < end; b++) {
        if (this.stale[b]) continue;
        this.stale[b] = 1;
        this.staleBands++;
      }
    }
  }

  /** The number of squares holding `key` in the chart's cells. */
  count(pattern: Pattern, key: number): number {
    if (!Number.isInteger(key) || key < 0 || key >= KEY_SPACE) return 0;
    return this.refresh(pattern)[key] ?? 0;
  }

  /** The number of squares holding 0 in the chart's cells. */
  zeros(pattern: Pattern): number {
    return this.count(pattern, 0);
  }

  private forget(): void {
    this.cells = null;
    this.totals = null;
    this.bandKeys = [];
    this.bandCounts = [];
    this.stale = null;
    this.staleBands = 0;
  }

  private refresh(pattern: Pattern): Uint32Array {
    const { cols, rows } = pattern.grid;
    const cells = pattern.cells;
    if (!this.totals || this.cells !== cells || this.cols !== cols || cells.length !== cols * rows) {
      gridWorkOf(pattern).scan();
      const bands = Math.ceil(rows / BAND_ROWS);
      this.cells = cells;
      this.cols = cols;
      this.totals = new Uint32Array(FIRST_TABLE_KEYS);
      this.bandKeys = new Array<Uint16Array>(bands);
      this.bandCounts = new Array<Uint32Array>(bands);
      this.stale = new Uint8Array(bands);
      this.staleBands = 0;
      for (let b = 0; b < bands; b++) this.countBand(b, rows);
      return this.totals;
    }
    if (this.staleBands > 0) {
      const stale = this.stale!;
      for (let b = 0; b < stale.length; b++) {
        if (!stale[b]) continue;
        stale[b] = 0;
        const keys = this.bandKeys[b]!;
        const counts = this.bandCounts[b]!;
        for (let i = 0; i < keys.length; i++) this.totals[keys[i]!]! -= counts[i]!;
        this.countBand(b, rows);
      }
      this.staleBands = 0;
    }
    return this.totals;
  }

  /** Counts one band into its own record and adds it to the totals. */
  private countBand(band: number, rows: number): void {
    const cells = this.cells!;
    const start = band * BAND_ROWS * this.cols;
    const end = Math.min(rows, (band + 1) * BAND_ROWS) * this.cols;
    let scratch = (this.scratch ??= new Uint32Array(FIRST_TABLE_KEYS));
    let seen = tally(scratch, cells, start, end);
    let counted = 0;
    for (const k of seen) counted += scratch[k]!;
    if (counted !== end - start) {
      // A key past the table's end went uncounted: lengthen the table to the band's largest key and count again.
      let largest = 0;
      for (let i = start; i < end; i++) if (cells[i]! > largest) largest = cells[i]!;
      for (const k of seen) scratch[k] = 0;
      scratch = this.scratch = grown(scratch, largest);
      seen = tally(scratch, cells, start, end);
    }
    let totals = this.totals!;
    for (const k of seen) if (k >= totals.length) totals = this.totals = grown(totals, k);
    const keys = Uint16Array.from(seen);
    const counts = new Uint32Array(keys.length);
    for (let i = 0; i < keys.length; i++) {
      const k = keys[i]!;
      counts[i] = scratch[k]!;
      totals[k]! += scratch[k]!;
      scratch[k] = 0;
    }
    this.bandKeys[band] = keys;
    this.bandCounts[band] = counts;
  }
}
