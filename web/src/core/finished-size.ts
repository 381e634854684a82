// How big the finished piece comes out, from the chart's size and gauge.
import type { Gauge, Pattern } from './model';

export interface FinishedSize {
  width: number;
  height: number;
  unit: 'in' | 'cm';
}

const CM_PER_INCH = 2.54;

/** Inches a grid works up to at a gauge: squares × stitches per square × 4 ÷ stitches per 4 inches. */
export function gaugeInches(cols: number, rows: number, g: Pick<Gauge, 'stitchesPer4in' | 'rowsPer4in' | 'cellStitches' | 'cellRows'>): { width: number; length: number } {
  return { width: (cols * g.cellStitches * 4) / g.stitchesPer4in, length: (rows * g.cellRows * 4) / g.rowsPer4in };
}

/**
 * Cross stitch divides by the fabric count (none without one); other crafts
 * use the gauge: columns × stitches per square × 4 ÷ stitches per 4 inches,
 * and likewise for rows. Rounded to whole units.
 */
export function finishedSize(pattern: Pick<Pattern, 'craft' | 'grid' | 'gauge' | 'fabric'>, units: 'imperial' | 'metric'): FinishedSize | null {
  let w: number;
  let h: number;
  if (pattern.craft === 'crossStitch') {
    const count = pattern.fabric?.count;
    if (!count || !(count > 0)) return null;
    w = pattern.grid.cols / count;
    h = pattern.grid.rows / count;
  } else {
    const g = pattern.gauge;
    if (!g || !(g.stitchesPer4in > 0) || !(g.rowsPer4in > 0)) return null;
    ({ width: w, length: h } = gaugeInches(pattern.grid.cols, pattern.grid.rows, g));
  }
  const factor = units === 'metric' ? CM_PER_INCH : 1;
  const width = Math.round(w * factor);
  const height = Math.round(h * factor);
  if (!Number.isFinite(width) || !Number.isFinite(height)) return null;
  return { width, height, unit: units === 'metric' ? 'cm' : 'in' };
}
