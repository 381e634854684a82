import { describe, expect, it } from 'vitest';
import { grown, spanAround, spanHolding } from '../../../src/editor/panels/row-window';

describe('the stretch of instruction rows in the page', () => {
  it('centres on a row, kept inside the list, and grows a stretch at either end', () => {
    expect([spanAround(-1, 1000), spanAround(0, 1000), spanAround(500, 1000), spanAround(999, 1000), spanAround(5, 30)]).toEqual([
      { start: 0, end: 200 }, { start: 0, end: 200 }, { start: 400, end: 600 }, { start: 800, end: 1000 }, { start: 0, end: 30 },
    ]);
    expect(grown({ start: 400, end: 600 }, 'before', 1000)).toEqual({ start: 200, end: 600 });
    expect(grown({ start: 100, end: 900 }, 'after', 1000)).toEqual({ start: 100, end: 1000 });
  });

  it('keeps its span while it holds the current row and the list, else moves to the row', () => {
    const span = { start: 0, end: 400 };
    expect(spanHolding(span, 300, 1000)).toBe(span);
    expect(spanHolding(span, -1, 1000)).toBe(span);
    expect(spanHolding(span, 700, 1000)).toEqual({ start: 600, end: 800 });
    // The list shrank under the span (rows written again for a smaller chart).
    expect(spanHolding({ start: 600, end: 800 }, -1, 50)).toEqual({ start: 0, end: 50 });
  });
});
