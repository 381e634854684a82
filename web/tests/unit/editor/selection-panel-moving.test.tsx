// @vitest-environment jsdom
// The selection panel while a lifted selection moves: its size is the part still
// on the chart, and its colours those it was lifted with.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, expect, it } from 'vitest';
import { isEmptySelection, selectRect, setCells } from '../../../src/core';
import { SelectionPanel } from '../../../src/editor/panels/SelectionPanel';
import { chart, rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement | null = null;
afterEach(() => {
  container?.remove();
  container = null;
});

it('a selection moved off the chart square by square shows the size of what is left on it', () => {
  const r = rig({ pattern: chart({ cols: 6, rows: 4 }) });
  const { ctl } = r;
  ctl.doc.execute(setCells([3, 4, 9, 10], 2));
  ctl.setTool('select');
  ctl.doc.setSelection(selectRect(3, 0, 5, 1, 6, 4));
  container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  const panel = () => <SelectionPanel ctl={ctl} run={() => undefined} enabled={() => true} exists={() => true} />;
  act(() => root.render(panel()));
  const title = () => container!.querySelector('h2')?.textContent ?? null;
  const colours = () => container!.querySelector('.ql-selpanel')?.textContent?.split(ctl.t('opt.sel.colors'))[1] ?? null;
  expect(title()).toBe('Selection · 3 × 2 blocks');
  const before = colours();
  for (const [step, want] of [[1, '2 × 2'], [2, '1 × 2'], [3, null]] as const) {
    act(() => ctl.arrowKey(1, 0, false));
    act(() => root.render(panel()));
    const sel = ctl.doc.selectionBounds;
    expect(sel === null, `step ${step}`).toBe(isEmptySelection(ctl.doc.selection));
    if (want === null) expect(title()).toBeNull();
    else {
      expect(title(), `step ${step}`).toBe(`Selection · ${want} blocks`);
      expect(colours(), `step ${step}`).toBe(before);
    }
  }
  act(() => root.unmount());
});
