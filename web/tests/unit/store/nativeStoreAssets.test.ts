import { describe, expect, it } from 'vitest';
import { createNativeStoreAssets, STORE_PROGRESS_EVENT, StoreDownloadError } from '../../../src/store';
import { createNativeSim } from '../services/nativeSim';

const DOC = 'h.p.s';

describe('nativeStoreAssets', () => {
  it('downloads with progress and removes its listeners', async () => {
    let finish!: (bytes: Uint8Array) => void;
    const sim = createNativeSim({
      store_asset_download: () => new Promise<Uint8Array>((resolve) => (finish = resolve)),
    });
    const store = createNativeStoreAssets(sim.transport);
    const seen: [number, number][] = [];
    const signal = new AbortController().signal;
    const done = store.download(DOC, signal, (received, total) => seen.push([received, total]));
    await Promise.resolve();
    sim.emit(STORE_PROGRESS_EVENT, { key: 'k', received: 2, total: 4 });
    sim.emit(STORE_PROGRESS_EVENT, { key: 'k', received: 4, total: 4 });
    finish(new Uint8Array([1, 2, 3, 4]));
    expect(await done).toEqual(new Uint8Array([1, 2, 3, 4]));
    expect(seen).toEqual([[2, 4], [4, 4]]);
    expect(sim.listenerCount(STORE_PROGRESS_EVENT)).toBe(0);
    expect(sim.callsTo('store_asset_download')[0].args).toEqual({ document: DOC });
  });

  it('an aborted signal is cancelled without a native call; an abort sends the cancel', async () => {
    const sim = createNativeSim({
      store_asset_download: () =>
        new Promise((_, reject) => setTimeout(() => reject('store_download:cancelled'), 5)),
      store_asset_cancel: () => null,
    });
    const store = createNativeStoreAssets(sim.transport);
    const aborted = new AbortController();
    aborted.abort();
    const early = await store.download(DOC, aborted.signal).catch((e) => e);
    expect(early).toBeInstanceOf(StoreDownloadError);
    expect([early.message, early.reason]).toEqual(['store_download:cancelled', 'cancelled']);
    expect(sim.calls).toEqual([]);

    const controller = new AbortController();
    const running = store.download(DOC, controller.signal, () => undefined);
    controller.abort();
    await expect(running).rejects.toBe('store_download:cancelled');
    expect(sim.callsTo('store_asset_cancel')).toHaveLength(1);
    expect(sim.listenerCount(STORE_PROGRESS_EVENT)).toBe(0);
    controller.abort();
    expect(sim.callsTo('store_asset_cancel')).toHaveLength(1);
  });

  it('the cache commands answer bytes or null and pass failures on', async () => {
    const sim = createNativeSim({
      store_asset_cached: (a) => (a.document === DOC ? new Uint8Array([9]).buffer : null),
      store_asset_promote: () => {
        throw 'store_download:storage';
      },
      store_asset_discard: () => null,
    });
    const store = createNativeStoreAssets(sim.transport);
    expect(await store.cached(DOC)).toEqual(new Uint8Array([9]));
    expect(await store.cached('other')).toBeNull();
    await expect(store.promote(DOC)).rejects.toBe('store_download:storage');
    await expect(store.discard(DOC)).resolves.toBeUndefined();
  });
});
