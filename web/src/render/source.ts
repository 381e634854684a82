/** The renderer's read-only view of a chart record. */
import type { Pattern } from '../core/model';
import type { RenderSource } from './types';

/**
 * A render source over a chart: the squares array is shared, not copied, so
 * edits made in place must be followed by `ChartRenderer.invalidate`. Marks
 * (no-stitch, fractional, backstitch) are added by the owner from its layers.
 */
export function renderSourceOf(pattern: Pattern, marks: Pick<RenderSource, 'noStitch' | 'fractional' | 'backstitch'> = {}): RenderSource {
  return {
    grid: pattern.grid,
    cells: pattern.cells,
    palette: pattern.palette,
    craft: pattern.craft,
    fabric: pattern.fabric,
    gauge: pattern.gauge,
    instructions: { rowStitch: pattern.instructions.rowStitch },
    ...marks,
  };
}
