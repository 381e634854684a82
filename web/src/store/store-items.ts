// The user's store items as the graphics library sees them: the catalogue's
// pack listings, each with its current version as its one downloadable
// version while it is on sale and not withheld. Packs already on this
// computer are added by the library from the download records.
import type { StoreCatalogueClient } from './catalogue-client';
import type { StoreDownloads } from './downloads';
import type { PackItem, StoreItems } from './graphics-library';

export function catalogueStoreItems(client: StoreCatalogueClient, downloads: StoreDownloads | null): StoreItems {
  return {
    packs(): PackItem[] {
      const listings = client.get().catalogue?.listings ?? [];
      return listings
        .filter((l) => l.kind === 'graphic_pack' && l.graphicPack !== null)
        .map((l) => ({
          id: l.id,
          listing: l,
          currentVersion: l.version,
          downloadable: l.saleState === 'available' && l.downloadState === 'available' ? [l.version] : [],
        }));
    },
    subscribe(listener) {
      const stopCatalogue = client.subscribe(listener);
      const stopDownloads = downloads?.onChange(listener) ?? (() => undefined);
      return () => {
        stopCatalogue();
        stopDownloads();
      };
    },
  };
}
