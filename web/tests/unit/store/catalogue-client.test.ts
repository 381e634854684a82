import { describe, expect, it, vi } from 'vitest';
import { ApiOfflineError } from '../../../src/services/errors';
import type { ApiRequest, ApiResponse } from '../../../src/services/api';
import { StoreCatalogueClient, detailPath } from '../../../src/store/catalogue-client';
import { MAX_STORE_BODY_CHARS } from '../../../src/store/store-documents';
import { cataloguePayload, envelope, listingOf, otherKey, signedStore, storeKeys } from './catalogue-fixtures';

type Answer = Partial<ApiResponse> | Error | (() => Promise<ApiResponse>);

function client(answer: (req: ApiRequest) => Answer) {
  const seen: ApiRequest[] = [];
  const api = {
    request: vi.fn(async (req: ApiRequest): Promise<ApiResponse> => {
      seen.push(req);
      const a = answer(req);
      if (a instanceof Error) throw a;
      if (typeof a === 'function') return a();
      return { status: 200, body: '', etag: null, retryAfter: null, ...a };
    }),
  };
  return { store: new StoreCatalogueClient({ api, keys: storeKeys, appVersion: '1.4.0', platform: 'linux' }), seen, api };
}

const catalogueBody = (payload: unknown) => envelope(signedStore(payload, 'store-catalogue+v2'));

async function catalogueReason(payload: unknown): Promise<string> {
  const { store } = client(() => ({ body: catalogueBody(payload) }));
  const read = await store.read('catalogue');
  return read.ok ? 'ok' : read.reason;
}

describe('the store catalogue', () => {
  it('reads a signed catalogue and sends the detail request with its query', async () => {
    const detail = { v: 2, revision: 'c'.repeat(64), issuedAt: '2026-12-01T10:00:00Z', listing: listingOf('rose') };
    const { store, seen } = client((req) =>
      req.path.startsWith('/api/v2/store/catalogue')
        ? { body: catalogueBody(cataloguePayload()) }
        : { body: envelope(signedStore(detail, 'store-detail+v2')) },
    );
    await store.load();
    expect(store.get().status).toBe('ready');
    expect(store.get().catalogue!.listings[0]!.id).toBe('rose');
    const read = await store.detail('rose');
    expect(read).toMatchObject({ ok: true, value: { listing: { id: 'rose' } } });
    expect(seen.map((r) => [r.method, r.path])).toEqual([
      ['GET', '/api/v2/store/catalogue'],
      ['GET', '/api/v2/store/listings/rose?appVersion=1.4.0&platform=linux&capabilities=size-template%2Cpattern-file%2Cgarment-generator%2Cbundle%2Cgraphic-pack'],
    ]);
    expect(detailPath('a/b', '1', 'linux')).toMatch(/^\/api\/v2\/store\/listings\/a%2Fb\?/);
  });

  it.each<[string, (p: Record<string, any>) => void, string]>([
    ['a section naming a missing listing', (p) => p.sections[0].listingIds.push('ghost'), 'invalid'],
    ['a listing twice in a section', (p) => p.sections[0].listingIds.push('rose'), 'invalid'],
    ['a parent loop', (p) => p.listings.push(listingOf('a', 'pattern_file', { parentId: 'b' }), listingOf('b', 'pattern_file', { parentId: 'a' })), 'invalid'],
    ['a missing parent', (p) => (p.listings[0].parentId = 'ghost'), 'invalid'],
    ['a parent chain', (p) => p.listings.push(listingOf('a', 'pattern_file', { parentId: 'rose' }), listingOf('b', 'pattern_file', { parentId: 'a' })), 'ok'],
    ['a bundle holding a bundle', (p) => p.listings.push(listingOf('box', 'bundle'), listingOf('crate', 'bundle', { bundle: { components: [{ id: 'box' }] } })), 'invalid'],
    ['a bundle of patterns', (p) => p.listings.push(listingOf('box', 'bundle')), 'ok'],
    ['a pack with sizes', (p) => p.listings.push(listingOf('pack', 'graphic_pack', { sizes: listingOf('x').sizes })), 'invalid'],
    ['a pack', (p) => p.listings.push(listingOf('pack', 'graphic_pack')), 'ok'],
    ['a pack without its capability', (p) => p.listings.push(listingOf('pack', 'graphic_pack', { requirements: { minAppVersion: '1.0.0', capabilities: [], platforms: ['linux'] } })), 'invalid'],
    ['duplicate listing ids', (p) => p.listings.push(listingOf('rose')), 'invalid'],
    ['duplicate family ids', (p) => p.families.push({ id: 'roses', name: 'Again' }), 'invalid'],
    ['a family that is not there', (p) => (p.listings[0].familyId = 'lilies'), 'invalid'],
    ['a size template without counts', (p) => p.listings.push(listingOf('blank', 'size_template', { sizes: [{ id: 'l', shapeId: 's', label: 'L', state: 'ready', unit: 'cm' }] })), 'invalid'],
    ['a garment without engines', (p) => p.listings.push(listingOf('coat', 'garment_generator', { engineIds: [] })), 'invalid'],
    ['an incomplete catalogue', (p) => (p.complete = false), 'invalid'],
    ['a picture outside /store/', (p) => (p.listings[0].media = [{ path: '/etc/passwd.png', sha256: 'd'.repeat(64), alt: 'x', role: 'front', status: 'sample' }]), 'invalid'],
    ['a "__proto__" listing id', (p) => (p.listings[0].id = '__proto__'), 'invalid'],
  ])('%s: %s', async (_name, change, expected) => {
    const payload = cataloguePayload();
    change(payload);
    expect(await catalogueReason(payload)).toBe(expected);
  });

  it('refuses documents that are not the store\'s own: a bad signature, an unknown key, the wrong type', async () => {
    const payload = cataloguePayload();
    const good = signedStore(payload, 'store-catalogue+v2');
    const [h, p] = good.split('.');
    const forged = `${h}.${p}.${signedStore(cataloguePayload([listingOf('other')]), 'store-catalogue+v2').split('.')[2]}`;
    for (const document of [forged, signedStore(payload, 'store-catalogue+v2', otherKey), signedStore(payload, 'store-detail+v2')]) {
      const { store } = client(() => ({ body: envelope(document) }));
      expect(await store.read('catalogue')).toEqual({ ok: false, reason: 'invalid' });
    }
  });

  it('caps the body before parsing it', async () => {
    const parse = vi.spyOn(JSON, 'parse');
    const { store } = client(() => ({ body: ' '.repeat(MAX_STORE_BODY_CHARS + 1) }));
    expect(await store.read('catalogue')).toEqual({ ok: false, reason: 'invalid' });
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
  });

  it.each<[string, Answer, string, string]>([
    ['offline', new ApiOfflineError('no route'), 'offline', 'offline'],
    ['another failure', new Error('refused'), 'invalid', 'invalid'],
    ['404', { status: 404 }, 'legacy', 'unavailable'],
    ['503 temporarily unavailable', { status: 503, body: '{"code":"temporarily_unavailable"}' }, 'legacy', 'unavailable'],
    ['503 otherwise', { status: 503, body: '{"code":"maintenance"}' }, 'unavailable', 'unavailable'],
    ['500', { status: 500 }, 'unavailable', 'unavailable'],
    ['not JSON', { body: '<html>' }, 'invalid', 'invalid'],
    ['no envelope', { body: '{"doc":"a.b.c"}' }, 'invalid', 'invalid'],
  ])('%s: catalogue %s, detail %s', async (_name, answer, catalogue, detail) => {
    const { store } = client(() => answer);
    expect(await store.read('catalogue')).toEqual({ ok: false, reason: catalogue });
    expect(await store.read('detail', 'rose')).toEqual({ ok: false, reason: detail });
  });

  it('load keeps its state and runs once unless forced; legacy and failures are states', async () => {
    let answer: Answer = { status: 404 };
    const { store, api } = client(() => answer);
    await Promise.all([store.load(), store.load()]);
    expect(store.get()).toEqual({ status: 'legacy', failure: null, catalogue: null });
    await store.load();
    expect(api.request).toHaveBeenCalledTimes(1);
    answer = new ApiOfflineError('down');
    await store.load(true);
    expect(store.get()).toEqual({ status: 'failed', failure: 'offline', catalogue: null });
  });

  it('a detail answers only for the asked id, and an older answer is dropped', async () => {
    const detailOf = (id: string) =>
      envelope(signedStore({ v: 2, revision: 'c'.repeat(64), issuedAt: '2026-12-01T10:00:00Z', listing: listingOf(id) }, 'store-detail+v2'));
    const releases: (() => void)[] = [];
    const { store } = client((req) => () =>
      new Promise<ApiResponse>((resolve) => {
        const body = req.path.includes('/lily?') ? detailOf('rose') : detailOf(req.path.includes('/rose?') ? 'rose' : 'tulip');
        releases.push(() => resolve({ status: 200, body, etag: null, retryAfter: null }));
      }),
    );
    const first = store.detail('rose');
    const second = store.detail('tulip');
    await vi.waitFor(() => expect(releases.length).toBe(2));
    releases.forEach((r) => r());
    expect(await first).toBeNull();
    expect(await second).toMatchObject({ ok: true });
    const wrong = store.detail('lily');
    await vi.waitFor(() => expect(releases.length).toBe(3));
    releases[2]!();
    expect(await wrong).toEqual({ ok: false, reason: 'invalid' });
  });
});
