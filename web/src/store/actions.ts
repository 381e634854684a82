// The store download actions the store pages run for pattern files: each
// answers "complete", "cancelled", "unavailable" or the message key of its
// failure's reason, and keeps the list of downloaded pattern files fresh.
import { SnapshotStore, type ReadableStore } from '../state';
import type { DownloadOptions, StoreDownloads } from './downloads';
import { toLongRef, toShortRef, type ShortFileRef } from './file-ref';
import { messageKeyOf, type StoreMessageKey } from './reasons';

export type StoreActionOutcome = 'complete' | 'cancelled' | 'unavailable' | StoreMessageKey;

/** The message key of an outcome, under "store.v2.action.". */
export const actionMessageKey = (outcome: StoreActionOutcome): string => `store.v2.action.${outcome}`;

export interface StoreActions {
  /** Downloaded pattern files (no graphic packs), refreshed after each action. */
  readonly patterns: ReadableStore<ShortFileRef[]>;
  refreshPatterns(): Promise<ShortFileRef[]>;
  downloadPattern(ref: ShortFileRef, options?: DownloadOptions): Promise<StoreActionOutcome>;
  openDownloaded(ref: ShortFileRef, signal?: AbortSignal): Promise<StoreActionOutcome>;
}

class PatternList extends SnapshotStore<ShortFileRef[]> {
  put(list: ShortFileRef[]): void {
    this.set(list);
  }
}

export function pdfFileName(ref: ShortFileRef): string {
  return `${ref.listingId}-${ref.shapeId}-${ref.sizeId}-v${ref.version}.pdf`;
}

export function createStoreActions(manager: StoreDownloads | null, t: (key: string) => string): StoreActions {
  const patterns = new PatternList([]);
  const failed = (error: unknown, signal?: AbortSignal): StoreActionOutcome =>
    signal?.aborted ? 'cancelled' : messageKeyOf(error);

  const refreshPatterns = async (): Promise<ShortFileRef[]> => {
    if (manager === null) return [];
    let list: ShortFileRef[] = [];
    try {
      list = (await manager.downloaded()).filter((r) => r.role !== 'graphic_pack').map(toShortRef);
    } catch {
      list = [];
    }
    patterns.put(list);
    return list;
  };

  const openDownloaded = async (ref: ShortFileRef, signal?: AbortSignal): Promise<StoreActionOutcome> => {
    if (manager === null) return 'unavailable';
    try {
      const done =
        ref.role === 'native'
          ? (await manager.open(toLongRef(ref))) !== null
          : await manager.savePdf(toLongRef(ref), t('store.v2.downloadPdf'), pdfFileName(ref));
      await refreshPatterns();
      return done ? 'complete' : 'cancelled';
    } catch (error) {
      return failed(error, signal);
    }
  };

  return {
    patterns,
    refreshPatterns,
    openDownloaded,
    async downloadPattern(ref, options = {}) {
      if (manager === null) return 'unavailable';
      try {
        await manager.download(toLongRef(ref), options);
      } catch (error) {
        return failed(error, options.signal);
      }
      if (options.signal?.aborted) return 'cancelled';
      if (ref.role === 'pdf') return openDownloaded(ref, options.signal);
      await refreshPatterns();
      return 'complete';
    },
  };
}
