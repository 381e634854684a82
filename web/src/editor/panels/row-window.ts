/**
 * Which rows of the instructions list are in the page. A big chart has
 * thousands of long rows; putting them all in the page at once holds the
 * window for seconds, so the list shows a stretch around the current row and
 * grows by a stretch whenever the reader scrolls to either end of it.
 */
export const ROWS_PER_STRETCH = 200;

export interface RowSpan {
  /** The first row shown. */
  readonly start: number;
  /** One past the last row shown. */
  readonly end: number;
}

/** A stretch of rows centred on `index`, kept inside the list. */
export function spanAround(index: number, count: number, size = ROWS_PER_STRETCH): RowSpan {
  const start = Math.max(0, Math.min(Math.max(0, index) - Math.floor(size / 2), count - size));
  return { start, end: Math.min(count, start + size) };
}

/** `span` itself when it holds `index` (or there is no current row) and fits the list; else a stretch around the row. */
export function spanHolding(span: RowSpan, index: number, count: number, size = ROWS_PER_STRETCH): RowSpan {
  const fits = span.end <= count && span.start < Math.max(1, count);
  if (fits && (index < 0 || (index >= span.start && index < span.end))) return span;
  return spanAround(index < 0 ? span.start : index, count, size);
}

/** The span grown by one stretch at its start or its end. */
export function grown(span: RowSpan, side: 'before' | 'after', count: number, size = ROWS_PER_STRETCH): RowSpan {
  return side === 'before'
    ? { start: Math.max(0, span.start - size), end: span.end }
    : { start: span.start, end: Math.min(count, span.end + size) };
}
