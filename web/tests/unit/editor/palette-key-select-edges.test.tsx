// @vitest-environment jsdom
// A palette colour drop-down at its edges: the palette changing under an open
// list, a chosen colour that has left the palette.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { PaletteEntry } from '../../../src/core';
import { PaletteKeySelect } from '../../../src/editor/panels/PaletteKeySelect';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const entries = (count: number): PaletteEntry[] =>
  Array.from({ length: count }, (_, i) => ({ key: i + 1, name: `Shade ${i + 1}`, abbrev: '', rgb: { r: i % 256, g: 100, b: 50 }, symbolId: '', order: i }));

// The document here lays nothing out; a scrolled box has to keep where it was scrolled to.
beforeAll(() => {
  const scrolled = new WeakMap<Element, number>();
  Object.defineProperty(HTMLElement.prototype, 'scrollTop', {
    configurable: true,
    get(this: HTMLElement) { return scrolled.get(this) ?? 0; },
    set(this: HTMLElement, v: number) { scrolled.set(this, Math.max(0, v)); },
  });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => VIEW_PX });
});
const VIEW_PX = 320;
/** A row's height, as the style sheet lays the list out. */
const ROW_PX = 28;

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = '';
});
function render(node: React.ReactNode) {
  if (!root) {
    host = document.createElement('div');
    document.body.appendChild(host);
    root = createRoot(host);
  }
  act(() => root!.render(node));
  return host!;
}
const key = (el: Element, k: string) => act(() => { el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true })); });

describe('a long palette drop-down scrolled', () => {
  it.each([1, 200, 600, 999])('builds every row in its view with row %i active', (at) => {
    const el = render(<PaletteKeySelect id="pick" label="Color" palette={entries(1000)} value={at} onChange={() => {}} />);
    const button = el.querySelector<HTMLButtonElement>('#pick')!;
    key(button, 'ArrowDown');
    const box = el.querySelector<HTMLElement>('.ql-keyselect__box')!;
    const first = Math.floor(box.scrollTop / ROW_PX), last = Math.min(999, Math.floor((box.scrollTop + VIEW_PX - 1) / ROW_PX));
    const built = new Set([...el.querySelectorAll('[role="option"]')].map((r) => Number(r.getAttribute('aria-posinset')) - 1));
    const missing = Array.from({ length: last - first + 1 }, (_, i) => first + i).filter((row) => !built.has(row));
    expect(missing).toEqual([]);
  });
});

describe('a long palette drop-down while its palette changes', () => {
  it('keeps showing, its rows inside the shorter list, when colours leave while it is open at the end', () => {
    const chosen: number[] = [];
    const pick = (palette: PaletteEntry[]) => <PaletteKeySelect id="pick" label="Color" palette={palette} value={1} onChange={(k) => chosen.push(k)} />;
    const el = render(pick(entries(1000)));
    const button = el.querySelector<HTMLButtonElement>('#pick')!;
    act(() => button.focus());
    key(button, 'End');
    expect(el.querySelector('[aria-posinset="1000"]')).not.toBeNull();
    // An undo (its keys pass the drop-down by) takes the last colours away.
    render(pick(entries(950)));
    const rows = [...el.querySelectorAll('[role="option"]')];
    expect(rows.length).toBeGreaterThan(0);
    expect(rows.every((r) => Number(r.getAttribute('aria-posinset')) <= 950)).toBe(true);
    const activeId = button.getAttribute('aria-activedescendant');
    expect(activeId && document.getElementById(activeId)?.textContent).toBe('Shade 950');
    key(button, 'Enter');
    expect(chosen).toEqual([950]);
  });
});

describe('a chosen colour that names no choice', () => {
  it.each([300, 1000])('shows no colour as chosen in a palette of %i, and any colour can then be chosen', (count) => {
    const chosen: number[] = [];
    const el = render(<PaletteKeySelect id="pick" label="Color" palette={entries(count)} value={count + 5} placeholder="Pick a color" onChange={(k) => chosen.push(k)} />);
    const select = el.querySelector('select');
    if (select) {
      expect(select.selectedOptions[0]?.textContent ?? '').toBe('Pick a color');
      expect(select.selectedOptions[0]?.disabled).toBe(true);
      act(() => { select.value = '1'; select.dispatchEvent(new Event('change', { bubbles: true })); });
    } else {
      const button = el.querySelector<HTMLButtonElement>('#pick')!;
      expect(button.textContent).toBe('Pick a color');
      key(button, 'ArrowDown');
      key(button, 'Enter');
    }
    expect(chosen).toEqual([1]);
  });
});

describe('a long palette drop-down, closed', () => {
  it('opens on the colour whose name is typed, as a native drop-down finds it', () => {
    const palette = entries(1000).map((e, i) => ({ ...e, name: ['Rose', 'Dusty rose', 'Teal'][i] ?? e.name }));
    const chosen: number[] = [];
    const el = render(<PaletteKeySelect id="pick" label="Color" palette={palette} value={1} onChange={(k) => chosen.push(k)} />);
    const button = el.querySelector<HTMLButtonElement>('#pick')!;
    for (const k of 'dusty r') key(button, k);
    expect(button.getAttribute('aria-expanded')).toBe('true');
    expect(document.getElementById(button.getAttribute('aria-activedescendant')!)?.textContent).toBe('Dusty rose');
    key(button, 'Enter');
    expect(chosen).toEqual([2]);
  });
});

describe('a palette drop-down changing form as its palette crosses a few hundred', () => {
  it('keeps the focus, from the long form to the native one and back', () => {
    const pick = (count: number) => <PaletteKeySelect id="pick" label="Color" palette={entries(count)} value={1} onChange={() => {}} />;
    const el = render(pick(501));
    act(() => el.querySelector<HTMLElement>('#pick')!.focus());
    render(pick(500));
    expect([document.activeElement?.id, document.activeElement?.tagName]).toEqual(['pick', 'SELECT']);
    render(pick(501));
    expect([document.activeElement?.id, document.activeElement?.getAttribute('role')]).toEqual(['pick', 'combobox']);
  });
});
