// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LegacyStore, legacyChips } from '../../../src/start/templates/LegacyStore';
import { premiumPieces, premiumTemplate } from '../../../src/pattern-maker/premium';
import { catalogueItems } from '../../../src/start/templates/store';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
  document.body.innerHTML = '';
});

const size = (id: string, label: string, cols: number) => ({ id, label, cols, rows: cols });
const items = catalogueItems({
  templates: [
    { kind: 'size', id: 'scarf-a', version: 1, name: 'Scarves', category: 'scarf', description: '', status: 'published', generic: true, priceUsd: null, stitches: ['sc', 'hdc'], sizes: [size('s', 'Skinny — short', 20)] },
    { kind: 'size', id: 'blanket-a', version: 1, name: 'Blankets', category: 'blanket', description: '', status: 'published', generic: false, priceUsd: null, stitches: ['sc'],
      sizes: [size('a1', 'Crib — small', 60), size('a2', 'Crib — large', 80), size('b1', 'Throw — small', 120), size('b2', 'Throw — large', 140)] },
  ],
});

describe('the earlier template store', () => {
  it('offers category chips in the store order, and starts a blank chart in the chosen size and stitch', async () => {
    expect(legacyChips(items)).toEqual(['blanket', 'scarf']);
    const { core } = await shellCore();
    const createChart = vi.fn(async () => 'chart-1');
    Object.assign(core.documents, { createChart, getSnapshot: () => ({ tabs: [{ id: 'start', kind: 'start' }], activeId: 'start' }) });
    const snapshot = { status: 'ready', items, owned: [], failure: null };
    Object.assign(core, {
      templates: { subscribe: () => () => undefined, getSnapshot: () => snapshot, load: async () => undefined },
    });
    const close = vi.fn();
    mounted.push(mount(core, <LegacyStore core={core} close={close} />));
    const chips = [...document.querySelectorAll('[role="group"] button')].map((b) => b.textContent);
    expect(chips).toEqual(['All', 'Blankets', 'Scarves']);
    expect(document.body.textContent).toContain('Sample');
    expect(document.body.textContent).toContain('4 blank chart sizes');
    act(() => document.querySelector<HTMLButtonElement>('[data-template="blanket-a"]')!.click());
    // Two groups of two: the sizes come in rows by the name before " — ".
    expect([...document.querySelectorAll('[role="radiogroup"] [role="group"]')].map((g) => g.getAttribute('aria-label'))).toEqual(['Crib', 'Throw']);
    act(() => document.querySelector<HTMLButtonElement>('[data-size="b1"]')!.click());
    await act(async () => [...document.querySelectorAll('button')].find((b) => b.textContent === 'New pattern')!.click());
    const [[request, tab]] = createChart.mock.calls as unknown as [[{ pattern: { grid: { cols: number } }; baseName: string }, string]];
    expect([request.pattern.grid.cols, request.baseName, tab]).toEqual([120, 'Throw — small 120×120 sc', 'start']);
    expect(close).toHaveBeenCalled();
    expect(core.settings.get().tiles['template.blanket-a']?.sizeId).toBe('b1');
  });
});

describe('premium templates in the earlier template store', () => {
  it('show the pattern maker\'s garment: picture, facts, a measurement row per size and the drafted pieces; Make it opens the wizard at the card', async () => {
    const { core } = await shellCore();
    // The templates cannot load: the garments stay on offer below the failure.
    const snapshot = { status: 'failed', items: [], owned: [], failure: 'offline' };
    Object.assign(core, { templates: { subscribe: () => () => undefined, getSnapshot: () => snapshot, load: async () => undefined } });
    const openStartTab = vi.spyOn(core.documents, 'openStartTab').mockImplementation(() => undefined as never);
    const close = vi.fn();
    mounted.push(mount(core, <LegacyStore core={core} close={close} />));
    expect(document.body.textContent).toContain('The Store needs an internet connection');
    act(() => document.querySelector<HTMLButtonElement>('[data-premium-card="hat"]')!.click());
    const detail = document.querySelector('[data-premium="hat"]')!;
    expect(detail.querySelector('svg[role="img"]')).not.toBeNull();
    const premium = premiumTemplate('hat')!;
    const [measurements, pieces] = [...detail.querySelectorAll('table')];
    expect(measurements!.querySelectorAll('tbody tr').length).toBe(premium.sizes.length);
    expect(pieces!.querySelectorAll('tbody tr').length).toBe(premiumPieces(premium).length);
    expect(pieces!.querySelectorAll('tbody tr').length).toBeGreaterThan(0);
    act(() => detail.querySelector<HTMLButtonElement>('[data-make="hat"]')!.click());
    expect(openStartTab).toHaveBeenCalled();
    expect(core.overlays.get().startIntent?.projectId).toBe('pattern-maker:hat');
    expect(close).toHaveBeenCalled();
  });

  it('is none for a card that is not one, whatever its name', () => {
    for (const id of ['__proto__', 'constructor', 'nope']) expect(premiumTemplate(id)).toBeNull();
  });
});
