/** What the chart-tool reviews share: their planner for this editor, and telling whether the squares are still the ones planned on. */
import { ChartToolPlanner } from '../../chart-tools';
import type { ToolHost } from './tool-host';

/** The review's planner for this editor, made on first use. */
export function plannerFor(ctl: ToolHost, name: string, inlineAfterFailure: boolean): ChartToolPlanner {
  const memoryKey = `${name}.planner`;
  let planner = ctl.toolMemory.get(memoryKey) as ChartToolPlanner | undefined;
  if (!planner) {
    planner = new ChartToolPlanner({ inlineAfterFailure });
    ctl.toolMemory.set(memoryKey, planner);
  }
  return planner;
}

export function sameCells(a: ArrayLike<number>, b: ArrayLike<number>): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
