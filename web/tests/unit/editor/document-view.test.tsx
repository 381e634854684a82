// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChartDocument, setCells } from '../../../src/core';
import { useDocumentRevision } from '../../../src/editor/react-bindings';
import { chart } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => vi.useRealTimers());

describe('views that follow the document', () => {
  it('render at most every 200 ms while a transaction is open, and at once when it ends', () => {
    vi.useFakeTimers();
    const doc = new ChartDocument(chart());
    let renders = 0;
    function View() {
      useDocumentRevision(doc, { now: () => Date.now() });
      renders++;
      return null;
    }
    const root = createRoot(document.createElement('div'));
    act(() => root.render(<View />));
    const first = renders;
    act(() => doc.execute(setCells([0], 1)));
    expect(renders).toBe(first + 1);
    act(() => doc.beginTransaction('Draw', 'setCells'));
    const inStroke = renders;
    for (let i = 1; i < 20; i++) {
      act(() => {
        doc.execute(setCells([i], 2));
        vi.advanceTimersByTime(20);
      });
    }
    // 19 edits over 380 ms: at most two throttled renders.
    expect(renders - inStroke).toBeLessThanOrEqual(2);
    expect(renders - inStroke).toBeGreaterThanOrEqual(1);
    const before = renders;
    act(() => { doc.commit(); });
    expect(renders).toBe(before + 1);
    act(() => root.unmount());
  });
});
