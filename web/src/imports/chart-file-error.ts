// The refusal of a brought-in chart file and the size it may have: kept apart
// from the readers so the picker can check a file before the readers are loaded.

/** The largest chart file of another program that is read at all. */
export const MAX_CHART_FILE_BYTES = 33_554_432;

export type ChartFileProblem = 'tooBig' | 'unreadable' | 'notAChartFile' | 'photoshopPattern' | 'lockedChartFile' | 'badGrid' | 'damaged';

export class ChartFileError extends Error {
  constructor(
    readonly problem: ChartFileProblem,
    readonly vars: { reason?: string } = {},
  ) {
    super(vars.reason ?? problem);
    this.name = 'ChartFileError';
  }
}
