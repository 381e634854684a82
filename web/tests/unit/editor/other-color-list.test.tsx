// @vitest-environment jsdom
// The colour panel's lists to replace or merge a colour with: a long palette's
// list builds only the rows about its view, and a row scrolled to still works.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { createPattern, setCells } from '../../../src/core';
import { ColorPanel } from '../../../src/editor/panels/ColorPanel';
import { listWindow, WHOLE_LIST_UP_TO } from '../../../src/editor/panels/OtherColorList';
import { rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const palette = (count: number) => createPattern({
  craft: 'graphghan', cols: 10, rows: 10, id: 'long', now: new Date(0),
  palette: Array.from({ length: count }, (_, i) => ({ key: i + 1, name: `Shade ${i + 1}`, abbrev: '', rgb: { r: i % 256, g: 9, b: 9 }, symbolId: '', order: i })),
});

let root: Root | null = null;
let host: HTMLDivElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = host = null;
});

function replacing(count: number) {
  const r = rig({ pattern: palette(count) });
  r.doc.execute(setCells([0, 1], 1));
  act(() => r.ctl.store.set({ colorOpenKey: 1, replaceFor: 1 }));
  host = document.createElement('div');
  document.body.append(host);
  const shown = (root = createRoot(host));
  act(() => shown.render(<ColorPanel ctl={r.ctl} run={() => undefined} />));
  const rows = () => [...host!.querySelectorAll<HTMLButtonElement>('.ql-choices button')].map((b) => b.textContent);
  return { r, rows };
}

describe('lists of other colours', () => {
  it('a short palette lists every other colour after Pick a new color…', () => {
    const { rows } = replacing(4);
    expect(rows()).toEqual(['Pick a new color…', 'Shade 2 ()', 'Shade 3 ()', 'Shade 4 ()']);
  });

  it('the most colours a palette holds: only the rows about the view are built, and one scrolled to replaces', () => {
    const { r, rows } = replacing(65534);
    expect(rows().length).toBeLessThan(60);
    expect(rows()[0]).toBe('Pick a new color…');
    const box = host!.querySelector<HTMLDivElement>('.ql-choices__scroll')!;
    act(() => {
      box.scrollTop = 30 * 40000;
      box.dispatchEvent(new Event('scroll'));
    });
    expect(rows().length).toBeLessThan(60);
    const far = [...host!.querySelectorAll<HTMLButtonElement>('.ql-choices button')].find((b) => b.textContent === 'Shade 40002 ()')!;
    act(() => far.click());
    expect(Array.from(r.doc.pattern.cells.slice(0, 2))).toEqual([40002, 40002]);
  });

  it.each([
    // rows, scrollTop, view → first, end (rows of 30 px, ten more each side)
    [WHOLE_LIST_UP_TO + 1, 0, 300, 0, 20],
    [5000, 3000, 300, 90, 120],
    [5000, 1e9, 300, 5000, 5000],
    [5000, Number.NaN, 0, 0, Math.ceil(320 / 30) + 10],
  ])('%i rows from %d px showing %d px: [%i, %i)', (count, top, view, first, end) => {
    expect(listWindow(count, top, view)).toEqual([first, end]);
  });
});
