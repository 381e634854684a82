// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { createPattern, type CraftId, type PaletteEntry } from '../../../src/core';
import { MaterialsPanel } from '../../../src/editor/panels/MaterialsPanel';
import { YarnNeededRow } from '../../../src/editor/panels/YarnNeededRow';
import { PriceBookStore } from '../../../src/yarn';
import { rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const color = (key: number, name: string, yarn?: PaletteEntry['yarn']): PaletteEntry =>
  ({ key, name, abbrev: String.fromCharCode(64 + key), rgb: { r: 10 * key, g: 0, b: 0 }, symbolId: '', order: key, ...(yarn ? { yarn } : {}) });

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
});

/** The view of a 10 × 10 chart with the given fill, a price book in GBP, and the host's read-only flag. */
function view(craft: CraftId, palette: PaletteEntry[], fill: [number, number][], options: { readOnly?: boolean; prices?: [string, number, string][]; hours?: number; rate?: [number, string] } = {}) {
  const pattern = createPattern({ craft, cols: 10, rows: 10, palette });
  let at = 0;
  for (const [key, n] of fill) {
    pattern.cells.fill(key, at, at + n);
    at += n;
  }
  if (options.hours !== undefined) pattern.extensions['quillora.cost'] = { version: 1, hours: options.hours };
  const book = new PriceBookStore(null);
  book.setCurrency('GBP');
  for (const [name, amount, currency] of options.prices ?? []) book.setPrice(palette.find((e) => e.name === name)!, { amount, currency });
  if (options.rate) book.setRate({ amount: options.rate[0], currency: options.rate[1] });
  const r = rig({ pattern, props: { readOnly: !!options.readOnly, readOnlyMessage: 'Opened elsewhere.', materials: book } });
  host = document.createElement('div');
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root!.render(<><MaterialsPanel ctl={r.ctl} run={() => {}} commandOf={() => undefined} /><YarnNeededRow ctl={r.ctl} form="docked" /></>));
  const text = host.textContent ?? '';
  return { host, text, ctl: r.ctl };
}

const sized = (name: string, key: number) => color(key, name, { yardsPerSkein: 1 });

describe('Materials and cost', () => {
  it('without colours says how to start', () => {
    expect(view('graphghan', [color(1, 'Red')], []).text).toContain('Add some color to your chart and the yarn will be counted here.');
  });

  it('lists beads with their counts, and asks for a bead size when none is set', () => {
    const { text } = view('beadLoom', [color(1, 'Seed')], [[1, 12]]);
    expect(text).toContain('Seed12 beads');
    expect(text).toContain('Set a bead size (11/0, 8/0…) to see about how many grams too.');
    expect(text).not.toContain('Yarn needed');
  });

  it.each([
    ['no price anywhere', [], ['Add a price for each yarn to see what it costs.']],
    ['a EUR price in a GBP book', [['Red', 2, 'GBP'], ['Blue', 3, 'EUR']], [
      'Yarn for this project: £12.00', '1 color has a price in another currency, so it\'s left out.', '€3.00 each · left out',
    ]],
    ['one colour without a price', [['Red', 2, 'GBP']], ['Yarn for this project: £12.00', "1 color has no price, so it's left out."]],
  ] as const)('costs with %s', (_, prices, texts) => {
    const { text } = view('graphghan', [{ ...sized('Red', 1), yarn: { yardsPerSkein: 1, skeinsNeeded: 6, skeinsNeededOverride: true } }, sized('Blue', 2)], [[1, 10], [2, 10]], {
      prices: prices.map((p) => [...p]) as [string, number, string][],
    });
    for (const t of texts) expect(text).toContain(t);
  });

  it('leaves out an hourly rate in another currency, and adds one in the same', () => {
    const palette = [{ ...color(1, 'Red'), yarn: { skeinsNeeded: 2, skeinsNeededOverride: true } }];
    expect(view('graphghan', palette, [[1, 10]], { prices: [['Red', 1.5, 'GBP']], hours: 2, rate: [10, 'USD'] }).text)
      .toContain("Your hourly rate is in another currency, so it's left out.");
    act(() => root?.unmount());
    expect(view('graphghan', palette, [[1, 10]], { prices: [['Red', 1.5, 'GBP']], hours: 2.5, rate: [10, 'GBP'] }).text)
      .toContain('Yarn and your time: £28.00');
  });

  it('on a read-only chart disables the chart\'s fields with the message under them, while prices stay editable', () => {
    const { host } = view('filet', [color(1, 'Cotton')], [[1, 10]], { readOnly: true, hours: 1 });
    const byLabel = (text: string) => [...host.querySelectorAll('input')].find((i) => i.closest('label')?.textContent?.startsWith(text) || i.getAttribute('aria-label') === text)!;
    expect(byLabel('Whole-project skeins (set by you)').disabled).toBe(true);
    expect(byLabel('Hours').disabled).toBe(true);
    expect(byLabel('Price of one skein of Filet yarn (whole project)').disabled).toBe(false);
    expect(byLabel('Hourly rate').disabled).toBe(false);
    expect(host.querySelectorAll('[role="note"]').length).toBe(2);
    expect(host.textContent).toContain('Opened elsewhere.');
    expect(host.querySelector('button[aria-label^="Yarn needed"]')!.getAttribute('aria-label'))
      .toBe('Yarn needed: Whole-project skeins (set by you). Open Materials and cost');
  });

  it.each([
    ['skeins when every colour has them', { yardsPerSkein: 1 }, { yardsPerCell: 1 }, 'Yarn needed: about 11 skeins. Open Materials and cost'],
    ['a length with the typical source', { weight: 4 }, {}, 'Yarn needed: about 1 yd, estimate. Open Materials and cost'],
    ['"add a swatch" without a figure', {}, {}, 'Yarn needed: add a swatch. Open Materials and cost'],
  ] as const)('the "Yarn needed" row says %s', (_, yarn, swatch, label) => {
    // A gauge no standard weight has, so the weight comes from the colour or not at all.
    const gauge = { stitchesPer4in: 15, rowsPer4in: 18, cellStitches: 1, cellRows: 1, ...swatch };
    const pattern = createPattern({ craft: 'graphghan', cols: 10, rows: 10, palette: [color(1, 'Red', yarn as PaletteEntry['yarn'])], gauge });
    pattern.cells.fill(1, 0, 10);
    const r = rig({ pattern });
    host = document.createElement('div');
    document.body.appendChild(host);
    root = createRoot(host);
    act(() => root!.render(<YarnNeededRow ctl={r.ctl} form="docked" />));
    expect(host.querySelector('button')!.getAttribute('aria-label')).toBe(label);
  });
});
