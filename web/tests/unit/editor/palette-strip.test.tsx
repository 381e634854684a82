// @vitest-environment jsdom
// The palette strip of a chart of many colours builds only the swatches
// around its view, yet the keys reach every colour and each swatch tells a
// screen reader its place in the whole list.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { createPattern } from '../../../src/core';
import { clearUnused, moveColor } from '../../../src/editor/palette-ops';
import { builtSwatches, EXPANDED_WHOLE_UP_TO, gridKeyTarget, gridWindow, PaletteStrip, wrappedKeyTarget, SWATCH_MARGIN, swatchWindow, WINDOWED_AFTER } from '../../../src/editor/panels/PaletteStrip';
import { rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const COLORS = 200;

function manyColors(count = COLORS) {
  return createPattern({
    craft: 'graphghan', cols: 20, rows: 10, id: 'many', now: new Date(0),
    palette: Array.from({ length: count }, (_, i) => ({ key: i + 1, name: `Shade ${i + 1}`, abbrev: '', rgb: { r: i % 256, g: 100, b: 50 }, symbolId: '', order: i })),
  });
}

let root: Root | null = null;
let host: HTMLDivElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
  host = null;
});

function show(r: ReturnType<typeof rig>): HTMLDivElement {
  host = document.createElement('div');
  document.body.append(host);
  const shown = (root = createRoot(host));
  act(() => shown.render(<PaletteStrip ctl={r.ctl} run={() => undefined} enabled={() => true} />));
  return host;
}

const options = (el: HTMLElement) => [...el.querySelectorAll<HTMLButtonElement>('[role="option"]')];
const focused = () => document.activeElement as HTMLElement;
function key(el: HTMLElement, k: string) {
  act(() => { el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true })); });
}

describe('palette strip of 200 colours', () => {
  it('builds only the swatches around its view, each placed in the whole list', () => {
    const el = show(rig({ pattern: manyColors() }));
    const built = options(el);
    expect(built.length).toBeGreaterThan(0);
    expect(built.length).toBeLessThan(40);
    for (const b of built) {
      expect(b.getAttribute('aria-setsize')).toBe(String(COLORS));
      const at = Number(b.dataset.at);
      expect(b.getAttribute('aria-posinset')).toBe(String(at + 1));
      expect(b.getAttribute('aria-label')).toMatch(new RegExp(`^Shade ${at + 1},`));
    }
    // One tab stop, on the current colour.
    expect(built.filter((b) => b.tabIndex === 0).map((b) => b.getAttribute('aria-label'))).toEqual([expect.stringMatching(/current color$/)]);
  });

  it('a person\'s keys walk from the first swatch to the last, and the last is chosen', () => {
    const r = rig({ pattern: manyColors() });
    const el = show(r);
    const stop = options(el).find((b) => b.tabIndex === 0)!;
    act(() => stop.focus());
    key(focused(), 'Home');
    expect(focused().getAttribute('aria-posinset')).toBe('1');
    for (let n = 1; n < COLORS; n++) {
      key(focused(), 'ArrowRight');
      expect(focused().getAttribute('aria-posinset'), `after ${n} moves`).toBe(String(n + 1));
    }
    // At the end, a further move stays on the last.
    key(focused(), 'ArrowRight');
    expect(focused().getAttribute('aria-posinset')).toBe(String(COLORS));
    // Enter on a button is its click.
    act(() => focused().click());
    expect(r.ctl.store.get().currentKey).toBe(COLORS);
    expect(focused().getAttribute('aria-selected')).toBe('true');
    expect(focused().tabIndex).toBe(0);
    // Home and End jump across the unbuilt middle both ways.
    key(focused(), 'Home');
    expect(focused().getAttribute('aria-posinset')).toBe('1');
    key(focused(), 'End');
    expect(focused().getAttribute('aria-posinset')).toBe(String(COLORS));
    expect(options(el).length).toBeLessThan(60);
  });

  it.each([
    ['left to right', '', ['ArrowRight', 'ArrowRight', 'ArrowLeft'], ['2', '3', '2']],
    ['right to left', 'rtl', ['ArrowLeft', 'ArrowLeft', 'ArrowRight'], ['2', '3', '2']],
  ])('in a %s layout the arrow keys move the way they point', (_, dir, keys, places) => {
    document.documentElement.dir = dir;
    try {
      const el = show(rig({ pattern: manyColors() }));
      act(() => options(el).find((b) => b.tabIndex === 0)!.focus());
      key(focused(), 'Home');
      const walked = keys.map((k) => {
        key(focused(), k);
        return focused().getAttribute('aria-posinset');
      });
      expect(walked).toEqual(places);
    } finally {
      document.documentElement.dir = '';
    }
  });

  it('keeps the current colour built as the tab stop wherever it is, and shows every swatch when expanded', () => {
    const r = rig({ pattern: manyColors() });
    act(() => r.ctl.selectColor(150));
    const el = show(r);
    const stop = options(el).filter((b) => b.tabIndex === 0);
    expect(stop.map((b) => b.getAttribute('aria-posinset'))).toEqual(['150']);
    expect(stop[0]!.getAttribute('aria-label')).toMatch(/current color$/);
    act(() => r.ctl.store.set({ paletteExpanded: true }));
    expect(options(el).map((b) => Number(b.dataset.at))).toEqual(Array.from({ length: COLORS }, (_, i) => i));
    act(() => r.ctl.store.set({ paletteExpanded: false }));
    expect(options(el).length).toBeLessThan(40);
  });

  it('keeps the focused swatch built and focused when the palette moves it far out of view', () => {
    const r = rig({ pattern: manyColors() });
    const el = show(r);
    act(() => options(el).find((b) => b.dataset.key === '4')!.focus());
    for (let n = 0; n < 40; n++) act(() => { moveColor(r.ctl, 4, 1); });
    expect([focused().dataset.key, focused().getAttribute('aria-posinset')]).toEqual(['4', '44']);
    act(() => { r.ctl.undo(); });
    expect(focused().dataset.key).toBe('4');
  });

  it('keeps the focused swatch focused when the palette crosses the windowed length', () => {
    const pattern = manyColors(WINDOWED_AFTER + 1);
    for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = (i % WINDOWED_AFTER) + 1;
    const r = rig({ pattern });
    const el = show(r);
    act(() => options(el).find((b) => b.dataset.key === '3')!.focus());
    act(() => { clearUnused(r.ctl); });
    expect([options(el).length, focused().dataset.key]).toEqual([WINDOWED_AFTER, '3']);
    act(() => { r.ctl.undo(); });
    expect([focused().dataset.key, focused().getAttribute('aria-setsize')]).toEqual(['3', String(WINDOWED_AFTER + 1)]);
  });
});

describe('palette strip of the most colours a chart holds', () => {
  it('expanded, builds only the grid rows about its view, each swatch placed in the whole list, and the keys still reach the last', () => {
    const count = 65534;
    const r = rig({ pattern: manyColors(count) });
    const el = show(r);
    expect(options(el).length).toBeLessThan(40);
    act(() => r.ctl.store.set({ paletteExpanded: true }));
    const built = options(el);
    expect(built.length).toBeGreaterThan(0);
    expect(built.length).toBeLessThan(400);
    expect(built.every((b) => b.getAttribute('aria-setsize') === String(count) && b.style.top !== '')).toBe(true);
    act(() => built.find((b) => b.tabIndex === 0)!.focus());
    key(focused(), 'End');
    expect([focused().getAttribute('aria-posinset'), focused().getAttribute('aria-label')]).toEqual([String(count), expect.stringMatching(`^Shade ${count},`)]);
    key(focused(), 'ArrowLeft');
    expect(focused().getAttribute('aria-posinset')).toBe(String(count - 1));
    expect(options(el).length).toBeLessThan(400);
  });

  it.each([
    // Laid out unmeasured: 8 across, 8 rows a page. The last row holds 6 swatches.
    ['left to right', '', ['ArrowDown', 'PageDown', 'ArrowRight', 'ArrowUp', 'PageUp', 'ArrowUp', 'End', 'ArrowUp', 'ArrowDown', 'PageDown', 'Home'],
      [9, 73, 74, 66, 2, 2, 65534, 65526, 65534, 65534, 1]],
    ['right to left', 'rtl', ['ArrowDown', 'ArrowLeft', 'ArrowDown', 'ArrowRight', 'PageUp'], [9, 10, 18, 17, 1]],
  ])('expanded, in a %s layout the keys move along and across the grid\'s rows, through rows never built', (_, dir, keys, places) => {
    document.documentElement.dir = dir;
    try {
      const el = show(rig({ pattern: manyColors(65534) }));
      act(() => { el.querySelector<HTMLButtonElement>('button[aria-expanded]:not([aria-haspopup])')!.click(); });
      const list = el.querySelector<HTMLElement>('[role="listbox"]')!;
      expect(list.getAttribute('aria-orientation')).toBeNull();
      act(() => options(el).find((b) => b.tabIndex === 0)!.focus());
      key(focused(), 'Home');
      const walked = keys.map((k) => {
        key(focused(), k);
        return Number(focused().getAttribute('aria-posinset'));
      });
      expect(walked).toEqual(places);
      expect(options(el).length).toBeLessThan(400);
    } finally {
      document.documentElement.dir = '';
    }
  });

  it('expanded, keeps the focused swatch built and focused while the grid scrolls far from it', () => {
    const el = show(rig({ pattern: manyColors(65534) }));
    act(() => { el.querySelector<HTMLButtonElement>('button[aria-expanded]:not([aria-haspopup])')!.click(); });
    act(() => options(el).find((b) => b.tabIndex === 0)!.focus());
    key(focused(), 'Home');
    key(focused(), 'PageDown');
    const list = el.querySelector<HTMLElement>('[role="listbox"]')!;
    Object.defineProperty(list, 'scrollTop', { configurable: true, value: 34 * 5000 });
    act(() => { list.dispatchEvent(new Event('scroll')); });
    const at = options(el).map((b) => Number(b.dataset.at));
    expect(at).toContain(64);
    expect(at.some((n) => n >= 8 * 5000)).toBe(true);
    expect([focused().dataset.at, focused().getAttribute('role')]).toEqual(['64', 'option']);
    key(focused(), 'ArrowDown');
    expect(focused().getAttribute('aria-posinset')).toBe('73');
  });
});

describe('swatch window', () => {
  it.each([
    // count, columns, scrollTop, view → first, end (rows of 34 px, two more each side)
    [5000, 8, 0, 340, 0, 8 * 12],
    [5000, 8, 3400, 340, 8 * 98, 8 * 112],
    [5000, 8, 1e9, 340, 5000, 5000],
    [EXPANDED_WHOLE_UP_TO + 1, 0, Number.NaN, 0, 0, Math.ceil(300 / 34) + 2],
  ])('a grid of %i swatches, %i across, from %d px showing %d px: [%i, %i)', (count, columns, top, view, first, end) => {
    expect(gridWindow(count, columns, top, view)).toEqual([first, end]);
  });

  it.each([
    // count, scrollLeft, view, pitch → first, end
    [200, 0, 700, 140, 0, 5 + SWATCH_MARGIN],
    [200, 1400, 700, 140, 10 - SWATCH_MARGIN, 15 + SWATCH_MARGIN],
    [200, 140 * 199, 700, 140, 199 - SWATCH_MARGIN, 200],
    [3, 0, 700, 140, 0, 3],
    [0, 0, 700, 140, 0, 0],
    [200, Number.NaN, 0, 0, 0, Math.ceil(1200 / 140) + SWATCH_MARGIN],
    // Right to left: scrolled 1400 px from the start at the right.
    [200, -1400, 700, 140, 10 - SWATCH_MARGIN, 15 + SWATCH_MARGIN],
  ])('%i swatches from %d px in %d px at %d px a swatch: [%i, %i)', (count, left, view, pitch, first, end) => {
    expect(swatchWindow(count, left, view, pitch)).toEqual([first, end]);
  });

  it.each([
    // key, from, count, columns, page rows → to
    ['ArrowDown', 3, 20, 8, 4, 11],
    ['ArrowDown', 13, 20, 8, 4, 19], // into the short last row: its last swatch
    ['ArrowDown', 17, 20, 8, 4, 17], // on the last row: stays
    ['ArrowUp', 3, 20, 8, 4, 3],
    ['ArrowUp', 19, 20, 8, 4, 11],
    ['PageDown', 1, 100, 8, 4, 33],
    ['PageDown', 90, 100, 8, 4, 98],
    ['PageUp', 90, 100, 8, 4, 58],
    ['PageUp', 20, 100, 8, 4, 4],
    ['PageDown', 0, 100, 0, 0, 1], // unmeasured: one across, one row a page
    ['ArrowLeft', 5, 20, 8, 4, null],
    ['ArrowDown', 0, 0, 8, 4, null],
  ])('%s from %i of %i, %i across, %i rows a page: %s', (k, at, count, columns, page, to) => {
    expect(gridKeyTarget(k, at, count, columns, page)).toBe(to);
  });

  // Three rows of uneven swatches: [0 1 2] at 0, [3 4] at 34 (the second row one pixel off), [5 6 7] at 68.
  const rows = [
    { top: 0, left: 0, width: 100 }, { top: 0, left: 104, width: 40 }, { top: 0, left: 148, width: 120 },
    { top: 35, left: 0, width: 150 }, { top: 34, left: 154, width: 60 },
    { top: 68, left: 0, width: 30 }, { top: 68, left: 34, width: 30 }, { top: 68, left: 68, width: 200 },
  ];
  it.each([
    // key, from → to
    ['ArrowDown', 0, 3],
    ['ArrowDown', 2, 4], // middle 208 is nearest 184
    ['ArrowDown', 4, 7],
    ['ArrowDown', 6, 6], // on the last row: stays
    ['ArrowUp', 3, 0],
    ['ArrowUp', 1, 1],
    ['PageDown', 1, 7],
    ['PageUp', 6, 0],
    ['ArrowRight', 1, null],
  ])('%s from swatch %i of a wrapped strip: %s', (k, at, to) => {
    expect(wrappedKeyTarget(k, at, rows, 5)).toBe(to);
  });

  it('adds the named swatches outside the window in order, once each', () => {
    expect(builtSwatches(200, [10, 14], [150, 3, null, 12, 150, 250, -1, 2.5])).toEqual([3, 10, 11, 12, 13, 150]);
    expect(builtSwatches(5, [0, 20], [4])).toEqual([0, 1, 2, 3, 4]);
  });
});
