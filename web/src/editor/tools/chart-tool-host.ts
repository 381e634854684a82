/** What the chart-tool reviews share: their planner for this editor, and telling whether the squares are still the ones planned on. */
import { ChartToolPlanner } from '../../chart-tools';
import { layerStackOf } from '../../core';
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

/** Whether a square of the active layer is covered by a higher layer (so a preview there would not be seen). */
export function hiddenUnderHigherLayer(ctl: ToolHost): (index: number) => boolean {
  const stack = layerStackOf(ctl.doc.pattern);
  const at = stack && ctl.doc.activeLayerId ? stack.indexOf(ctl.doc.activeLayerId) : -1;
  if (!stack || at < 0) return () => false;
  return (index) => stack.sourceIndexAt(index) > at;
}
