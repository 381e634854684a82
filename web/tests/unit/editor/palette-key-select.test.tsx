// @vitest-environment jsdom
// Choosing a palette colour in the tool panels: a native drop-down for a
// palette of a few hundred, a drop-down building only the rows in view for a
// longer one, reached and worked by the keys a drop-down answers.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { createPattern, orderedPalette, type PaletteEntry } from '../../../src/core';
import { activeRowAfter, PaletteKeySelect, rowStartingWith } from '../../../src/editor/panels/PaletteKeySelect';
import { BorderPanel } from '../../../src/editor/panels/BorderPanel';
import { borderSpecOf } from '../../../src/editor/drafts';
import { rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const MOST = 65534;
const entries = (count: number): PaletteEntry[] =>
  Array.from({ length: count }, (_, i) => ({ key: i + 1, name: `Shade ${i + 1}`, abbrev: '', rgb: { r: i % 256, g: 100, b: 50 }, symbolId: '', order: i }));

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = '';
});
function mount(node: React.ReactNode): HTMLElement {
  const host = document.createElement('div');
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root!.render(node));
  return host;
}
const key = (el: Element, k: string) => act(() => { el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true })); });

function chooser(count: number, value = 0) {
  const chosen: number[] = [];
  const host = mount(
    <>
      <label htmlFor="pick">Second color</label>
      <PaletteKeySelect id="pick" label="Second color" palette={entries(count)} value={value} lead={[{ key: 0, label: 'Same as the main color' }]} onChange={(k) => chosen.push(k)} />
    </>,
  );
  return { host, chosen, button: host.querySelector<HTMLButtonElement>('#pick')! };
}
const active = (host: HTMLElement) => {
  const id = host.querySelector('[role="combobox"]')!.getAttribute('aria-activedescendant');
  const el = id ? document.getElementById(id) : null;
  return el ? [Number(el.getAttribute('aria-posinset')), el.textContent] : null;
};
const built = (host: HTMLElement) => host.querySelectorAll('[role="option"]').length;

describe('a palette colour drop-down', () => {
  it('is a native drop-down for a palette of a few hundred, the caller\'s choices first', () => {
    const { host, chosen } = chooser(300, 7);
    const select = host.querySelector('select')!;
    expect([select.id, select.value, select.options.length, select.options[0]!.textContent, select.options[300]!.textContent]).toEqual(['pick', '7', 301, 'Same as the main color', 'Shade 300']);
    act(() => { select.value = '12'; select.dispatchEvent(new Event('change', { bubbles: true })); });
    expect(chosen).toEqual([12]);
  });

  it('at the most colours builds only the rows in view, and the keys reach the last and choose it', () => {
    const { host, chosen, button } = chooser(MOST);
    expect(host.querySelector('select')).toBeNull();
    expect([button.getAttribute('role'), button.labels?.[0]?.textContent, button.textContent, button.getAttribute('aria-expanded')]).toEqual(['combobox', 'Second color', 'Same as the main color', 'false']);
    expect(host.querySelector('[role="listbox"]')).toBeNull();
    act(() => button.focus());
    key(button, 'ArrowDown');
    expect(host.querySelector('[role="listbox"]')!.getAttribute('aria-label')).toBe('Second color');
    expect(active(host)).toEqual([1, 'Same as the main color']);
    key(button, 'ArrowDown');
    key(button, 'PageDown');
    expect(active(host)).toEqual([12, 'Shade 11']);
    key(button, 'End');
    expect(active(host)).toEqual([MOST + 1, `Shade ${MOST}`]);
    expect(built(host)).toBeLessThan(100);
    key(button, 'Enter');
    expect([chosen, button.getAttribute('aria-expanded'), document.activeElement]).toEqual([[MOST], 'false', button]);
  });

  it('finds a colour by the start of its name typed, shows the chosen one when opened, and Escape closes choosing nothing', () => {
    const { host, chosen, button } = chooser(MOST, 40000);
    expect(button.textContent).toBe('Shade 40000');
    key(button, ' ');
    expect(active(host)).toEqual([40001, 'Shade 40000']);
    expect(host.querySelector('[aria-selected="true"]')!.textContent).toBe('Shade 40000');
    // Looked for after the active row, going round to the start.
    for (const k of 'shade 3') key(button, k);
    expect(active(host)).toEqual([4, 'Shade 3']);
    key(button, 'Escape');
    expect([chosen, host.querySelector('[role="listbox"]')]).toEqual([[], null]);
    // A click opens it and a click on a row chooses that row.
    act(() => button.click());
    key(button, 'ArrowDown');
    act(() => (host.querySelector('[aria-posinset="40002"]') as HTMLElement).click());
    expect(chosen).toEqual([40001]);
  });

  it.each([
    // key, from, count → to
    ['ArrowDown', -1, 5, 0],
    ['ArrowDown', 4, 5, 4],
    ['ArrowUp', 0, 5, 0],
    ['PageDown', 3, 100, 13],
    ['PageUp', 3, 100, 0],
    ['End', 0, 100, 99],
    ['Home', 50, 100, 0],
    ['ArrowDown', 0, 0, null],
    ['a', 0, 5, null],
  ])('%s from row %i of %i: %s', (k, from, count, to) => {
    expect(activeRowAfter(k, from, count)).toBe(to);
  });

  it('looks for a typed name from the row after the active one, going round, ignoring case', () => {
    const labels = ['Red', 'Rose', 'Blue', 'red 2'];
    const at = (n: number) => labels[n]!;
    expect([rowStartingWith(at, 4, 0, 'r'), rowStartingWith(at, 4, 1, 'R'), rowStartingWith(at, 4, 3, 'ro'), rowStartingWith(at, 4, 0, 'x'), rowStartingWith(at, 4, 0, '')]).toEqual([1, 3, 1, -1, -1]);
  });
});

describe('the border tool\'s panel at the most colours', () => {
  it('offers its two colours as drop-downs of the rows in view, named by their labels, and a choice reaches the border', () => {
    const pattern = createPattern({ craft: 'graphghan', cols: 10, rows: 10, id: 'many', now: new Date(0), palette: entries(MOST) });
    const r = rig({ pattern });
    act(() => r.ctl.setTool('border'));
    const host = mount(<BorderPanel ctl={r.ctl} />);
    const boxes = [...host.querySelectorAll<HTMLButtonElement>('[role="combobox"]')];
    expect(boxes.map((b) => b.labels?.[0]?.textContent)).toEqual(['Color', 'Second color']);
    expect(host.querySelectorAll('option').length).toBeLessThan(50);
    key(boxes[1]!, 'End');
    key(boxes[1]!, 'Enter');
    expect(borderSpecOf(r.ctl).accentKey).toBe(orderedPalette(pattern).at(-1)!.key);
  });
});
