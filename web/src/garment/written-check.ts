/** The written instructions of a piece's chart checked against the drafted row counts. */
import type { Pattern } from '../core';
import { generateInstructions } from '../instructions';
import type { GarmentPiece } from './model';

/** Mismatch lines: every drafted row whose written total differs, and written rows with no chart position. */
export function writtenVersusDrafted(piece: GarmentPiece, chart: Pattern, asWorn = false): string[] {
  const plan = generateInstructions(chart);
  const sideways = asWorn && piece.constructionDirection.kind === 'sidewaysBand';
  const topDown = asWorn && !sideways && piece.constructionDirection.rowsFrom === 'top';
  const written = new Array<number>(piece.rows).fill(0);
  const out: string[] = [];
  for (const row of plan.rows) {
    const chartIndex = sideways ? row.chartCol : row.first?.row;
    const r = chartIndex === undefined ? undefined : sideways || topDown ? chartIndex + 1 : chart.grid.rows - chartIndex;
    if (r === undefined || !(r >= 1 && r <= piece.rows)) {
      out.push(`Written row ${row.number} has no chart position.`);
      continue;
    }
    written[r - 1]! += row.total;
  }
  piece.rowCounts.forEach((drafted, i) => {
    if (written[i] !== drafted) out.push(`Row ${i + 1}: written ${written[i]} stitches, drafted ${drafted}.`);
  });
  return out;
}
