/**
 * How many squares of an open chart are empty, kept per row so that a
 * question asked after every edit ("is anything left blank?") recounts only
 * the rows the edit touched. The document feeds it its change notices; a
 * chart outside a document has no census and is counted square by square.
 */
import type { ChangeNotice } from './changes';
import { countGridScan } from './grid-work';
import type { Pattern } from './model';

export class BlankCensus {
  /** Kept per open chart: empty squares per row, and which rows must be counted again. */
  private perRow: Int32Array | null = null;
  private stale: Uint8Array | null = null;
  private staleRows = 0;
  private total = 0;

  /** Rows the notices say changed are counted again when next asked; a new grid shape recounts all. */
  note(notices: readonly ChangeNotice[]): void {
    if (!this.perRow) return;
    for (const n of notices) {
      if (n.kind === 'grid') {
        this.perRow = null;
        return;
      }
      if (n.kind !== 'cells') continue;
      const end = Math.min(this.perRow.length, n.dirty.row + n.dirty.rows);
      for (let r = Math.max(0, n.dirty.row); r < end; r++) {
        if (this.stale![r]) continue;
        this.stale![r] = 1;
        this.staleRows++;
      }
    }
  }

  /** The number of squares holding 0 in the chart's cells. */
  zeros(pattern: Pattern): number {
    const { cols, rows } = pattern.grid;
    const cells = pattern.cells;
    if (!this.perRow || this.perRow.length !== rows || cells.length !== cols * rows) {
      countGridScan();
      this.perRow = new Int32Array(rows);
      this.stale = new Uint8Array(rows);
      this.total = 0;
      for (let r = 0; r < rows; r++) this.total += (this.perRow[r] = zerosIn(cells, r * cols, cols));
      this.staleRows = 0;
      return this.total;
    }
    if (this.staleRows > 0) {
      for (let r = 0; r < rows; r++) {
        if (!this.stale![r]) continue;
        this.stale![r] = 0;
        const now = zerosIn(cells, r * cols, cols);
        this.total += now - this.perRow[r]!;
        this.perRow[r] = now;
      }
      this.staleRows = 0;
    }
    return this.total;
  }
}

function zerosIn(cells: Uint16Array, start: number, count: number): number {
  let n = 0;
  for (let i = start, end = start + count; i < end; i++) if (cells[i] === 0) n++;
  return n;
}

const censuses = new WeakMap<Pattern, BlankCensus>();

/** Starts (or finds) the census of a chart a document has opened. */
export function trackBlanks(pattern: Pattern): BlankCensus {
  let census = censuses.get(pattern);
  if (!census) censuses.set(pattern, (census = new BlankCensus()));
  return census;
}

/** The census of a chart, when a document keeps one. */
export function blankCensusOf(pattern: Pattern): BlankCensus | undefined {
  return censuses.get(pattern);
}
