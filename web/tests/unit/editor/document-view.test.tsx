// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { addLayer, ChartDocument, selectRect, setCells, type ChangeNotice } from '../../../src/core';
import { useDocumentRevision } from '../../../src/editor/react-bindings';
import { chart } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => vi.useRealTimers());

/** A view following the document, its render count, and the notice kinds the document sent. */
function follow(doc: ChartDocument) {
  const seen = { renders: 0, kinds: new Set<string>() };
  doc.subscribe((notices: ChangeNotice[]) => notices.forEach((n) => seen.kinds.add(n.kind)));
  function View() {
    useDocumentRevision(doc, { now: () => Date.now() });
    seen.renders++;
    return null;
  }
  const root = createRoot(document.createElement('div'));
  act(() => root.render(<View />));
  return { seen, unmount: () => act(() => root.unmount()) };
}

describe('views that follow the document', () => {
  // Squares written inside a stroke (flat, or on a layer, which also tells 'layers') wait for its end;
  // any other change inside a transaction shows at most every 200 ms.
  it.each([
    { what: 'squares on a flat chart', layered: false, step: (doc: ChartDocument, i: number) => doc.execute(setCells([i], 2)), during: [0, 0] },
    { what: 'squares on a layer', layered: true, step: (doc: ChartDocument, i: number) => doc.execute(setCells([i], 2)), during: [0, 0] },
    { what: 'a selection dragged', layered: true, step: (doc: ChartDocument, i: number) => doc.setSelection(selectRect(0, 0, i, i, 10, 10)), during: [1, 2] },
  ])('$what: renders in a transaction within $during, once at its end', ({ what, layered, step, during }) => {
    vi.useFakeTimers();
    const doc = new ChartDocument(chart());
    if (layered) doc.execute(addLayer({ name: 'Top' }));
    const { seen, unmount } = follow(doc);
    const first = seen.renders;
    act(() => doc.execute(setCells([0], 1)));
    expect(seen.renders).toBe(first + 1);
    act(() => {
      doc.beginTransaction('Draw', 'setCells');
      vi.advanceTimersByTime(250);
    });
    const inStroke = seen.renders;
    seen.kinds.clear();
    for (let i = 1; i < 20; i++) {
      act(() => {
        step(doc, i);
        vi.advanceTimersByTime(20);
      });
    }
    if (layered && what.startsWith('squares')) expect(seen.kinds.has('layers')).toBe(true);
    expect(seen.renders - inStroke).toBeGreaterThanOrEqual(during[0]!);
    expect(seen.renders - inStroke).toBeLessThanOrEqual(during[1]!);
    const before = seen.renders;
    act(() => { doc.commit(); });
    expect(seen.renders).toBe(before + 1);
    unmount();
  });

  it('a cancelled stroke shows the squares put back at once', () => {
    vi.useFakeTimers();
    const doc = new ChartDocument(chart());
    const { seen, unmount } = follow(doc);
    act(() => {
      doc.beginTransaction('Draw', 'setCells');
      vi.advanceTimersByTime(250);
    });
    const before = seen.renders;
    act(() => doc.execute(setCells([1, 2, 3], 2)));
    expect(seen.renders).toBe(before);
    act(() => doc.cancel());
    expect(seen.renders).toBe(before + 1);
    expect(doc.pattern.cells[1]).toBe(0);
    unmount();
  });
});
