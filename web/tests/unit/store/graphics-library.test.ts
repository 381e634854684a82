import { describe, expect, it, vi } from 'vitest';
import { StoreDownloadError } from '../../../src/store/errors';
import { packRef, type StoreFileRef } from '../../../src/store/file-ref';
import { choosePacks, GraphicsLibrary, type PackItem, type StoreItems } from '../../../src/store/graphics-library';
import { parseGraphicPack, type GraphicPack } from '../../../src/store/graphic-pack';
import { StoreCatalogueClient } from '../../../src/store/catalogue-client';
import { catalogueStoreItems } from '../../../src/store/store-items';
import { cataloguePayload, envelope, listingOf, signedStore, storeKeys } from './catalogue-fixtures';
import { validPack } from './pack-fixtures';

const item = (id: string, currentVersion: number | null, downloadable: number[]): PackItem => ({ id, listing: null, currentVersion, downloadable });
const onDisk = (id: string, ...versions: number[]): StoreFileRef[] => versions.map((v) => packRef(id, v));
const pack = (id: string): GraphicPack => {
  const read = parseGraphicPack(JSON.stringify(validPack(id)));
  if (!read.ok) throw new Error(read.reason);
  return read.pack;
};

function items(list: PackItem[]) {
  const listeners = new Set<() => void>();
  const source: StoreItems & { change(): void; listeners: Set<() => void> } = {
    packs: () => list,
    subscribe: (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    change: () => listeners.forEach((l) => l()),
    listeners,
  };
  return source;
}

function manager(downloaded: StoreFileRef[]) {
  return {
    downloaded: vi.fn(async () => downloaded),
    readGraphicPack: vi.fn(async (ref: StoreFileRef) => pack(ref.listingId)),
    download: vi.fn(async (_ref: StoreFileRef, _o?: unknown) => undefined),
  };
}

describe('the graphics library', () => {
  it.each<[string, PackItem, StoreFileRef[], number | null, boolean, number | null]>([
    ['the current version, downloaded', item('p', 3, [1, 3, 2]), onDisk('p', 1, 3), 3, true, 3],
    ['the current version not downloadable: the highest that is', item('p', 4, [1, 2]), [], 2, false, 2],
    ['an older version on disk while the newer is not', item('p', 3, [3]), onDisk('p', 1, 2), 2, true, 3],
    ['another listing\'s files do not count', item('p', 3, [3]), onDisk('q', 3), 3, false, 3],
  ])('%s', (_name, offered, disk, version, downloaded, latest) => {
    const [entry] = choosePacks([offered], disk);
    expect(entry).toMatchObject({ id: 'p', version, downloaded, latest });
  });

  it('adds packs known only from the cache at their highest version, and leaves out packs with no version at all', () => {
    expect(choosePacks([item('gone', 3, [])], onDisk('old', 1, 4))).toEqual([{ id: 'old', listing: null, version: 4, latest: 4, downloaded: true }]);
  });

  it('coalesces refreshes into the running one and exactly one more', async () => {
    const m = manager(onDisk('p', 1));
    let release!: () => void;
    m.downloaded.mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve(onDisk('p', 1)))));
    const library = new GraphicsLibrary(items([item('p', 1, [1])]), m);
    const first = library.refresh();
    expect(library.getSnapshot().status).toBe('loading');
    const second = library.refresh();
    const third = library.refresh();
    release();
    await Promise.all([first, second, third]);
    expect(m.downloaded).toHaveBeenCalledTimes(2);
    expect(library.getSnapshot()).toMatchObject({ status: 'ready', packs: [{ id: 'p', downloaded: true }] });
  });

  it('loads each version once, keeps no failed load and remembers its message key', async () => {
    const m = manager(onDisk('p', 1));
    m.readGraphicPack.mockRejectedValueOnce(new StoreDownloadError('missing'));
    const library = new GraphicsLibrary(items([item('p', 1, [1]), item('q', 1, [1])]), m);
    await library.refresh();
    expect(await library.load('q')).toBeNull();
    expect(await library.load('p')).toBeNull();
    expect(library.failure('p')).toBe('downloadMissing');
    const loaded = await library.load('p');
    expect(loaded?.packId).toBe('p');
    expect(library.failure('p')).toBeNull();
    expect(await library.load('p')).toBe(loaded);
    expect(m.readGraphicPack).toHaveBeenCalledTimes(2);
    library.clear();
    expect(library.getSnapshot()).toEqual({ status: 'idle', packs: [] });
    expect(await library.load('p')).toBeNull();
  });

  it('downloads the preferred version and answers the outcome', async () => {
    const m = manager([]);
    const library = new GraphicsLibrary(items([item('p', 2, [2])]), m);
    await library.refresh();
    expect(await library.download('p')).toBe('complete');
    expect(m.download.mock.calls[0]![0]).toEqual(packRef('p', 2));
    expect(await library.download('ghost')).toBe('unavailable');
    m.download.mockRejectedValueOnce('store_download:busy');
    expect(await library.download('p')).toBe('downloadBusy');
    const controller = new AbortController();
    m.download.mockImplementationOnce(async () => {
      controller.abort();
      throw new StoreDownloadError('network');
    });
    expect(await library.download('p', { signal: controller.signal })).toBe('cancelled');

    const without = new GraphicsLibrary(items([item('p', 2, [2])]), null);
    await without.refresh();
    expect(await without.download('p')).toBe('failed');
  });

  it('follows the store items while it has listeners', async () => {
    const source = items([item('p', 1, [1])]);
    const library = new GraphicsLibrary(source, manager([]));
    const seen = vi.fn();
    const stop = library.subscribe(seen);
    const stopOther = library.subscribe(() => undefined);
    expect(source.listeners.size).toBe(1);
    source.change();
    await vi.waitFor(() => expect(library.getSnapshot().status).toBe('ready'));
    expect(seen).toHaveBeenCalled();
    stop();
    expect(source.listeners.size).toBe(1);
    stopOther();
    expect(source.listeners.size).toBe(0);
  });
});

describe('the user\'s packs from the catalogue', () => {
  it('offers pack listings on sale, and keeps a retired one only when it is on this computer', async () => {
    const payload = cataloguePayload([listingOf('rose'), listingOf('spring', 'graphic_pack'), listingOf('old', 'graphic_pack', { saleState: 'retired' })]);
    const body = envelope(signedStore(payload, 'store-catalogue+v2'));
    const client = new StoreCatalogueClient({
      api: { request: async () => ({ status: 200, body, etag: null, retryAfter: null }) },
      keys: storeKeys,
      appVersion: '1.0.0',
      platform: 'linux',
    });
    const source = catalogueStoreItems(client, null);
    const library = new GraphicsLibrary(source, manager([]));
    const stop = library.subscribe(() => undefined);
    await client.load();
    await vi.waitFor(() => expect(library.getSnapshot().packs.map((p) => [p.id, p.version, p.downloaded])).toEqual([['spring', 3, false]]));
    stop();
    const withOld = new GraphicsLibrary(source, manager(onDisk('old', 3)));
    await withOld.refresh();
    expect(withOld.getSnapshot().packs.map((p) => [p.id, p.version, p.downloaded, p.listing?.name])).toEqual([
      ['spring', 3, false, 'Listing spring'],
      ['old', 3, true, 'Listing old'],
    ]);
  });
});
