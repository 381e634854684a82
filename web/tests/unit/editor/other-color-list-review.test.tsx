// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import type { PaletteEntry } from '../../../src/core';
import { OtherColorList } from '../../../src/editor/panels/OtherColorList';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const others: PaletteEntry[] = Array.from({ length: 5000 }, (_, i) => ({ key: i + 2, name: `Shade ${i + 2}`, abbrev: '', rgb: { r: 1, g: 2, b: 3 }, symbolId: '', order: i }));

let root: Root | null = null;
let host: HTMLDivElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = host = null;
});

function show() {
  host = document.createElement('div');
  document.body.append(host);
  const r = (root = createRoot(host));
  act(() => r.render(<OtherColorList others={others} lead={<button type="button">Pick</button>} label={(o) => o.name} onChoose={() => undefined} />));
  const box = host.querySelector<HTMLDivElement>('.ql-choices__scroll')!;
  const scrollTo = (top: number) => act(() => {
    box.scrollTop = top;
    box.dispatchEvent(new Event('scroll'));
  });
  const button = (name: string) => [...host!.querySelectorAll<HTMLButtonElement>('.ql-choices--placed button')].find((b) => b.textContent === name);
  return { scrollTo, button };
}

describe('a long list of other colours', () => {
  it('tells a screen reader how long the whole list is and where each built row stands in it', () => {
    const { scrollTo } = show();
    scrollTo(30 * 3000);
    const rows = [...host!.querySelectorAll<HTMLLIElement>('.ql-choices--placed > li')];
    const row = rows.find((li) => li.textContent === 'Shade 3002')!;
    expect(row.getAttribute('aria-setsize')).toBe('5000');
    expect(row.getAttribute('aria-posinset')).toBe('3001');
  });

  it('keeps the focused row built, focus and all, when the list is scrolled away from it', () => {
    const { scrollTo, button } = show();
    button('Shade 3')!.focus();
    expect(document.activeElement?.textContent).toBe('Shade 3');
    scrollTo(30 * 3000);
    expect(document.activeElement?.textContent).toBe('Shade 3');
  });
});
