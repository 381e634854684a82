// The store catalogue client: reads the signed catalogue and listing details
// from the store service and keeps the catalogue's loading state for the
// store pages.
import type { PublicKeyMap } from '../remote-config/keys';
import { SnapshotStore } from '../state';
import { catalogueDocument, detailDocument, type ListingDetail, type StoreCatalogue } from './catalogue-schema';
import { readStoreDocument, type StoreApi, type StoreRead, type StoreReadReason } from './store-documents';

export const CATALOGUE_PATH = '/api/v2/store/catalogue';
export const LISTINGS_PATH = '/api/v2/store/listings/';
export const CATALOGUE_TYP = 'store-catalogue+v2';
export const DETAIL_TYP = 'store-detail+v2';
/** What this build can use, sent with every detail request. */
export const STORE_CAPABILITIES = ['size-template', 'pattern-file', 'garment-generator', 'bundle', 'graphic-pack'] as const;

export type CatalogueStatus = 'idle' | 'loading' | 'ready' | 'legacy' | 'failed';

export interface CatalogueState {
  status: CatalogueStatus;
  failure: Exclude<StoreReadReason, 'legacy'> | null;
  catalogue: StoreCatalogue | null;
}

export interface CatalogueClientOptions {
  api: StoreApi;
  /** The build's store keys; never taken from settings. */
  keys: PublicKeyMap;
  appVersion: string;
  /** The platform word the service filters by ("linux", "macos", "windows"). */
  platform: string;
}

export function detailPath(listingId: string, appVersion: string, platform: string): string {
  const query = new URLSearchParams({ appVersion, platform, capabilities: STORE_CAPABILITIES.join(',') });
  return `${LISTINGS_PATH}${encodeURIComponent(listingId)}?${query.toString()}`;
}

const IDLE: CatalogueState = Object.freeze({ status: 'idle', failure: null, catalogue: null });

export class StoreCatalogueClient extends SnapshotStore<CatalogueState> {
  private running: Promise<void> | null = null;
  private detailTicket = 0;

  constructor(private readonly options: CatalogueClientOptions) {
    super(IDLE);
  }

  read(type: 'catalogue'): Promise<StoreRead<StoreCatalogue>>;
  read(type: 'detail', listingId: string): Promise<StoreRead<ListingDetail>>;
  async read(type: 'catalogue' | 'detail', listingId?: string): Promise<StoreRead<StoreCatalogue | ListingDetail>> {
    const { api, keys, appVersion, platform } = this.options;
    if (type === 'catalogue') {
      return readStoreDocument(api, keys, {
        method: 'GET',
        path: CATALOGUE_PATH,
        typ: CATALOGUE_TYP,
        check: catalogueDocument,
        legacyWhenMissing: true,
      });
    }
    const id = listingId ?? '';
    const read = await readStoreDocument(api, keys, {
      method: 'GET',
      path: detailPath(id, appVersion, platform),
      typ: DETAIL_TYP,
      check: detailDocument,
    });
    if (read.ok && read.value.listing.id !== id) return { ok: false, reason: 'invalid' };
    return read;
  }

  /** Reads the catalogue once, or again when forced; a running read is shared. */
  load(force = false): Promise<void> {
    if (this.running) return this.running;
    if (!force && this.get().status !== 'idle') return Promise.resolve();
    this.set({ status: 'loading', failure: null, catalogue: null });
    const run = (async () => {
      const read = await this.read('catalogue');
      if (read.ok) this.set({ status: 'ready', failure: null, catalogue: read.value });
      else if (read.reason === 'legacy') this.set({ status: 'legacy', failure: null, catalogue: null });
      else this.set({ status: 'failed', failure: read.reason, catalogue: null });
    })();
    this.running = run.finally(() => {
      this.running = null;
    });
    return this.running;
  }

  /**
   * One listing's detail. An answer that arrives after a newer request
   * started is dropped: it answers null.
   */
  async detail(listingId: string): Promise<StoreRead<ListingDetail> | null> {
    const ticket = ++this.detailTicket;
    const read = await this.read('detail', listingId);
    return ticket === this.detailTicket ? read : null;
  }
}
