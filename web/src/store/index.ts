// Store downloads in the page: the client of the native download and cache
// commands, the catalogue client, the download manager with its actions, and
// the graphic pack reader and library.
export { StoreDownloadError } from './errors';
export {
  createNativeStoreAssets,
  nativeStoreAssets,
  STORE_PROGRESS_EVENT,
  type NativeStoreAssets,
  type StoreProgress,
} from './nativeStoreAssets';
export { StoreCatalogueClient, type CatalogueState, type CatalogueStatus, type CatalogueClientOptions } from './catalogue-client';
export type { Listing, ListingDetail, StoreCatalogue, StoreSection, StoreFamily, SizeOption, StorePicture } from './catalogue-schema';
export type { StoreRead, StoreReadReason } from './store-documents';
export { StoreDownloads, type DownloadOptions, type StoreDownloadsDeps } from './downloads';
export { createDownloadIssuer } from './download-documents';
export { validateStorePdf } from './pdf-check';
export { createStoreActions, actionMessageKey, type StoreActions, type StoreActionOutcome } from './actions';
export { reasonOf, messageKeyOf, type StoreReason, type StoreMessageKey } from './reasons';
export { packRef, toLongRef, toShortRef, type StoreFileRef, type ShortFileRef } from './file-ref';
export {
  parseGraphicPack, GraphicPackLimits, EMPTY_CELL,
  type GraphicPack, type GraphicPackResult, type PackColour, type PackDrawing, type PackGraphic, type PackSize, type PackTextSlot,
} from './graphic-pack';
export { GraphicsLibrary, type GraphicsLibraryState, type LibraryPack, type StoreItems } from './graphics-library';
export { catalogueStoreItems } from './store-items';
export { createStoreArea, type StoreArea } from './store-area';
