/** How opening or reading a PDF fails, for the reader and for bringing a chart in. */
export type PdfOpenReason = 'tooLarge' | 'password' | 'damaged' | 'unexpected';
export type ChartPdfReason = 'locked' | 'tooLarge' | 'damaged' | 'unexpected';

export class PdfOpenError extends Error {
  override readonly name = 'PdfOpenError';
  constructor(readonly reason: PdfOpenReason) {
    super(`PDF could not be opened: ${reason}`);
  }
}

export class ChartPdfError extends Error {
  override readonly name = 'ChartPdfError';
  constructor(readonly reason: ChartPdfReason) {
    super(`PDF could not be brought in: ${reason}`);
  }
}

const CHART_REASON: Readonly<Record<PdfOpenReason, ChartPdfReason>> = {
  password: 'locked',
  tooLarge: 'tooLarge',
  damaged: 'damaged',
  unexpected: 'unexpected',
};

/** Any failure met while bringing a PDF in, as the bring-in flow names it. */
export function asChartPdfError(error: unknown): ChartPdfError {
  if (error instanceof ChartPdfError) return error;
  if (error instanceof PdfOpenError) return new ChartPdfError(CHART_REASON[error.reason]);
  return new ChartPdfError('unexpected');
}
