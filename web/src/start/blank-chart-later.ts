// The blank chart and the chart symbols its palette takes are a chunk of their own, loaded when a
// blank or template chart is made (and ahead while the new-chart form is open), so the start
// screen paints without setting the symbol set up.
import { loadOnce } from '../core/load-once';

const chunk = loadOnce(() => import('./blank-chart'));

export type BlankChart = typeof import('./blank-chart').blankChart;

/** The blank chart's maker, loaded once; a failed load is asked for again next time. */
export async function loadBlankChart(): Promise<BlankChart> {
  return (await chunk.load()).blankChart;
}

/** The load started ahead, while the start screen idles: a failure here is the later ask's to retry. */
export function loadBlankChartModuleAhead(): Promise<unknown> {
  return chunk.ahead();
}

/** Starts the load before "Start blank" is chosen; a failure here is the later ask's to retry. */
export function loadBlankChartAhead(): void {
  loadBlankChartModuleAhead().catch(() => undefined);
}
