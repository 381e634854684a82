// The store as the application builds it at start-up: the catalogue client,
// the download manager (only inside the desktop shell, where the native cache
// is), the download actions and the graphics library.
import type { PublicKeyMap } from '../remote-config/keys';
import type { ApiService } from '../services/api';
import type { FilesService } from '../services/files';
import { createStoreActions, type StoreActions } from './actions';
import { StoreCatalogueClient } from './catalogue-client';
import { createDownloadIssuer } from './download-documents';
import { StoreDownloads } from './downloads';
import { GraphicsLibrary } from './graphics-library';
import type { NativeStoreAssets } from './nativeStoreAssets';
import type { RecordStorage } from './records';
import { catalogueStoreItems } from './store-items';

export interface StoreArea {
  catalogue: StoreCatalogueClient;
  /** Null outside the desktop shell: the actions then answer "unavailable". */
  downloads: StoreDownloads | null;
  actions: StoreActions;
  graphics: GraphicsLibrary;
}

export interface StoreAreaOptions {
  api: Pick<ApiService, 'request'>;
  storage: RecordStorage;
  files: Pick<FilesService, 'pickExportLocation' | 'writeExport'> | null;
  /** The build's keys: store documents are never checked against keys from settings. */
  publicKeys: PublicKeyMap;
  appVersion: string;
  platform: string;
  /** The native cache's client, or null where there is none. */
  bridge: NativeStoreAssets | null;
  openChart(bytes: Uint8Array): Promise<string | null>;
  log: { warn(event: string, fields?: Record<string, unknown>): void };
  t(key: string): string;
}

export function createStoreArea(o: StoreAreaOptions): StoreArea {
  const catalogue = new StoreCatalogueClient({ api: o.api, keys: o.publicKeys, appVersion: o.appVersion, platform: o.platform });
  const downloads =
    o.bridge === null
      ? null
      : new StoreDownloads({
          bridge: o.bridge,
          storage: o.storage,
          issue: createDownloadIssuer(o.api, o.publicKeys),
          openChart: o.openChart,
          files: o.files,
          log: o.log,
          // The chart file reader (and its inflater) loads with the first download checked, not at start-up.
          readChart: async (bytes) => (await import('../format')).readChartFile(bytes),
          // The PDF check and its reader load with the first PDF, not at start-up.
          validatePdf: async (bytes) => (await import('./pdf-check')).validateStorePdf(bytes),
        });
  return {
    catalogue,
    downloads,
    actions: createStoreActions(downloads, o.t),
    graphics: new GraphicsLibrary(catalogueStoreItems(catalogue, downloads), downloads),
  };
}
