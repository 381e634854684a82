/**
 * A tally of whole-grid work done by the chart core: every helper that copies
 * or reads all the squares of a chart (or of a layer) counts itself here.
 * Nothing reads it to decide anything; tests and benchmarks read it to prove
 * that cheap questions (a command's state, a panel's summary) stay cheap on a
 * 4,000,000-square chart, which a timer could not show reliably.
 */
export interface GridWorkTally {
  copies: number;
  scans: number;
}

const tally: GridWorkTally = { copies: 0, scans: 0 };

/** A copy of the tally so far. */
export function gridWorkSoFar(): GridWorkTally {
  return { ...tally };
}

/** Counts one whole-grid copy; answers the copy of the cells. */
export function copyGrid(cells: Uint16Array): Uint16Array {
  tally.copies++;
  return cells.slice();
}

/** Counts one whole-grid read (the caller reads the squares itself). */
export function countGridScan(): void {
  tally.scans++;
}
