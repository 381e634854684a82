/**
 * A tally of whole-grid work done by the chart core: every helper that copies
 * or reads all the squares of a chart (or of a layer) counts itself on the
 * tally of the chart it works for. Nothing reads it to decide anything; tests
 * and benchmarks read it to prove that cheap questions (a command's state, a
 * panel's summary) stay cheap on a 4,000,000-square chart, which a timer could
 * not show reliably.
 */
import type { Pattern } from './model';

export interface GridWorkTally {
  copies: number;
  scans: number;
}

/** One chart's (or one layer stack's) count of whole-grid copies and scans. */
export class GridWork implements GridWorkTally {
  copies = 0;
  scans = 0;

  /** Counts one whole-grid copy; answers the copy of the cells. */
  copy(cells: Uint16Array): Uint16Array {
    this.copies++;
    return cells.slice();
  }

  /** Counts one whole-grid read (the caller reads the squares itself). */
  scan(): void {
    this.scans++;
  }
}

const WORK = Symbol('quillora.gridWork');

/** The tally kept on a chart record (hidden from its stored form), made when first asked. */
export function gridWorkOf(pattern: Pattern): GridWork {
  const held = (pattern as { [WORK]?: GridWork })[WORK];
  if (held) return held;
  const work = new GridWork();
  if (!Object.isExtensible(pattern)) return work;
  Object.defineProperty(pattern, WORK, { value: work, enumerable: false });
  return work;
}
