// Store downloads in the page: the client of the native download and cache
// commands, and the error that carries a failure's reason word.
export { StoreDownloadError } from './errors';
export {
  createNativeStoreAssets,
  nativeStoreAssets,
  STORE_PROGRESS_EVENT,
  type NativeStoreAssets,
  type StoreProgress,
} from './nativeStoreAssets';
