// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { OverlayLayer } from '../../../src/overlays';
import { StoreCatalogueClient } from '../../../src/store/catalogue-client';
import { GraphicsLibrary } from '../../../src/store/graphics-library';
import { SnapshotStore } from '../../../src/state';
import { STORE_DIALOG, StoreDialog, type StorePagesDeps } from '../../../src/store/pages';
import type { ShortFileRef } from '../../../src/store';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';
import { cataloguePayload, envelope, listingOf, signedStore, storeKeys } from './catalogue-fixtures';

let mounted: Mounted[] = [];
// The signature checker loads with the first catalogue checked; the pages' steps here wait a
// moment each, shorter than a first load under the test runner's transform.
beforeAll(async () => {
  await import('../../../src/remote-config/verify');
});

afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
  document.body.innerHTML = '';
});

const flush = () => act(async () => { await new Promise((r) => setTimeout(r, 10)); });

const listings = [
  listingOf('rose', 'pattern_file', { tags: ['valentine'], familyId: 'roses' }),
  listingOf('daisy', 'pattern_file'),
  listingOf('spring', 'graphic_pack', {
    name: 'Spring',
    graphicPack: {
      graphics: [
        { id: 'tulip', name: 'Tulip', kind: 'art', sizes: [{ cols: 10, rows: 10 }, { cols: 20, rows: 20 }] },
        { id: 'badge', name: 'Badge', kind: 'logo', sizes: [{ cols: 12, rows: 12 }, { cols: 24, rows: 24 }, { cols: 36, rows: 36 }, { cols: 48, rows: 48 }] },
      ],
      file: { sha256: 'b'.repeat(64), byteCount: 1000 },
    },
  }),
];

function pages(status = 200) {
  const catalogue = new StoreCatalogueClient({
    api: {
      request: async (req) => {
        if (status !== 200) return { status, body: '{}', etag: null, retryAfter: null };
        const id = req.path.startsWith('/api/v2/store/listings/') ? req.path.slice(23).split('?')[0]! : null;
        const body = id === null
          ? envelope(signedStore(cataloguePayload(listings), 'store-catalogue+v2'))
          : envelope(signedStore({ v: 2, revision: 'c'.repeat(64), issuedAt: '2026-12-01T10:00:00Z', listing: listings.find((l) => l.id === id) }, 'store-detail+v2'));
        return { status: 200, body, etag: null, retryAfter: null };
      },
    },
    keys: storeKeys, appVersion: '1.4.0', platform: 'linux',
  });
  const patterns = new (class extends SnapshotStore<ShortFileRef[]> {})([]);
  let finish: (() => void) | null = null;
  const actions = {
    patterns,
    refreshPatterns: async () => [],
    openDownloaded: vi.fn(async () => 'complete' as const),
    downloadPattern: vi.fn((_ref: ShortFileRef, options: { signal?: AbortSignal; progress?: (r: number, t: number) => void } = {}) =>
      new Promise<'complete' | 'cancelled'>((resolve) => {
        options.progress?.(1, 3);
        options.signal?.addEventListener('abort', () => resolve('cancelled'));
        finish = () => resolve('complete');
      })),
  };
  return { catalogue, actions, finish: () => finish?.() };
}

async function open(status = 200, legacy?: StorePagesDeps['legacy'], opening: Record<string, unknown> = { place: 'graphics' }, graphicsEnabled = false) {
  const { core } = await shellCore();
  const p = pages(status);
  const deps: StorePagesDeps = {
    t: core.t, catalogue: p.catalogue, actions: p.actions, graphicsEnabled,
    graphics: new GraphicsLibrary({ packs: () => [{ id: 'spring', listing: null, currentVersion: 1, downloadable: [1] }], subscribe: () => () => undefined }, null),
    mediaBase: 'https://example.test', webHost: 'https://example.test', terms: 'US',
    openUrl: vi.fn(), startBlank: vi.fn(), makeIt: vi.fn(), useInClipArt: () => false, ...(legacy ? { legacy } : {}),
  };
  mounted.push(mount(core, <OverlayLayer dialogViews={{ [STORE_DIALOG]: StoreDialog }} />));
  act(() => core.overlays.openDialog({ kind: STORE_DIALOG, deps, opening }));
  await flush();
  return { core, deps, p };
}

const type = (input: HTMLInputElement, value: string) =>
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });

describe('the store dialog', () => {
  it('searches by tag, opens a listing, shows progress, cancels, and Back returns to the card', async () => {
    const { p } = await open();
    // Graphics asked for while they are off shows the patterns.
    expect(document.querySelector('[data-place="patterns"]')!.getAttribute('aria-pressed')).toBe('true');
    expect(document.body.textContent).toContain('2 templates');
    type(document.querySelector<HTMLInputElement>('input[type="search"]')!, 'valentine');
    expect(document.body.textContent).toContain('1 template');
    expect(document.body.textContent).toContain('Clear filters');
    act(() => document.querySelector<HTMLButtonElement>('[data-listing="rose"]')!.click());
    await flush();
    act(() => document.querySelector<HTMLButtonElement>('[data-action="pattern"]')!.click());
    expect(document.querySelector('progress')!.getAttribute('value')).toBe('33');
    expect(document.querySelector<HTMLButtonElement>('[data-action="pdf"]')!.disabled).toBe(true);
    act(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Cancel')!.click());
    await flush();
    expect(document.querySelector('progress')).toBeNull();
    expect(document.body.textContent).toContain('The action was cancelled');
    expect(p.actions.downloadPattern.mock.calls[0]![0]).toEqual({ listingId: 'rose', version: 3, shapeId: 'square', sizeId: 'large', role: 'native' });
    act(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Back')!.click());
    await flush();
    expect(document.activeElement).toBe(document.querySelector('[data-listing="rose"]'));
  });

  it('shows the earlier template store with its note while the service has no catalogue', async () => {
    await open(404, () => <p data-legacy>earlier store</p>);
    expect(document.body.textContent).toContain('The new catalogue is not enabled yet.');
    expect(document.querySelector('[data-legacy]')).not.toBeNull();
  });

  it('shows a pack on its wall: size tiles from the widest graphic, Preview coming, and the download', async () => {
    await open(200, undefined, { place: 'graphics', listingId: 'spring' }, true);
    const sizes = [...document.querySelectorAll('[role="radiogroup"]')][0]!;
    expect([...sizes.querySelectorAll('[role="radio"]')].map((b) => b.textContent)).toEqual([
      'Small · 12 wide', 'Medium · 24 wide', 'Large · 36 wide', 'Extra large · 48 wide',
    ]);
    expect(sizes.querySelector('[aria-checked="true"]')!.textContent).toBe('Medium · 24 wide');
    expect(document.querySelectorAll('[data-graphic]')).toHaveLength(2);
    expect(document.body.textContent).toContain('Preview coming');
    expect(document.body.textContent).toContain('Preview of each graphic on a chart, 24 stitches wide.');
    // Without a download manager the pack cannot come: the no-known-reason message.
    act(() => document.querySelector<HTMLButtonElement>('[data-action="pack"]')!.click());
    await flush();
    expect(document.body.textContent).toContain('The pack could not be downloaded or checked. Nothing was changed. Try again.');
  });

  it('shows the failure of an unavailable store with Try again', async () => {
    await open(500);
    expect(document.body.textContent).toContain('The store is temporarily unavailable. Please try again later.');
    expect([...document.querySelectorAll('button')].some((b) => b.textContent === 'Try again')).toBe(true);
  });
});
