// The page's thin client of the native store commands: an abort signal
// becomes `store_asset_cancel`, the progress event a callback, and the raw
// answers byte arrays. Native failures pass through unchanged.
import { answerBytes, bridgeTransport, type Transport } from '../services/transport';
import { StoreDownloadError } from './errors';

export const STORE_PROGRESS_EVENT = 'store-download-progress';

export interface StoreProgress {
  key: string;
  received: number;
  total: number;
}

export interface NativeStoreAssets {
  download(
    document: string,
    signal?: AbortSignal,
    progress?: (received: number, total: number) => void,
  ): Promise<Uint8Array>;
  cached(document: string): Promise<Uint8Array | null>;
  promote(document: string): Promise<void>;
  discard(document: string): Promise<void>;
}

export function createNativeStoreAssets(t: Transport): NativeStoreAssets {
  return {
    async download(document, signal, progress) {
      if (signal?.aborted) throw new StoreDownloadError('cancelled');
      const onAbort = () => {
        t.invoke('store_asset_cancel').catch(() => undefined);
      };
      signal?.addEventListener('abort', onAbort, { once: true });
      const stopListening = progress
        ? t.listen<StoreProgress>(STORE_PROGRESS_EVENT, (p) => progress(p.received, p.total))
        : () => undefined;
      try {
        return answerBytes(await t.invoke('store_asset_download', { document }));
      } finally {
        signal?.removeEventListener('abort', onAbort);
        stopListening();
      }
    },
    async cached(document) {
      const answer = await t.invoke('store_asset_cached', { document });
      return answer == null ? null : answerBytes(answer);
    },
    async promote(document) {
      await t.invoke('store_asset_promote', { document });
    },
    async discard(document) {
      await t.invoke('store_asset_discard', { document });
    },
  };
}

let shared: NativeStoreAssets | null = null;

/** The bridge's client, made on first use. */
export function nativeStoreAssets(): NativeStoreAssets {
  shared ??= createNativeStoreAssets(bridgeTransport);
  return shared;
}
