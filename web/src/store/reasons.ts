// The reason words a store download can fail with, the message key the store
// pages show for each, and how any failure is turned into one of them.
import { StoreDownloadError } from './errors';

export const REASON_MESSAGE_KEYS = Object.freeze({
  network: 'downloadNetwork',
  paused: 'downloadPaused',
  busy: 'downloadBusy',
  rate_limited: 'downloadRateLimited',
  unavailable: 'downloadUnavailable',
  integrity: 'downloadVerify',
  content: 'downloadOpen',
  open: 'downloadOpen',
  missing: 'downloadMissing',
  storage: 'downloadStorage',
  cancelled: 'cancelled',
  unknown: 'failed',
} as const);

export type StoreReason = keyof typeof REASON_MESSAGE_KEYS;
export type StoreMessageKey = (typeof REASON_MESSAGE_KEYS)[StoreReason];

const PREFIX = 'store_download:';

export function isStoreReason(word: unknown): word is StoreReason {
  return typeof word === 'string' && Object.hasOwn(REASON_MESSAGE_KEYS, word);
}

/** The reason word of any failure: its own, one named in a "store_download:" text, else "unknown". */
export function reasonOf(error: unknown): StoreReason {
  if (error instanceof StoreDownloadError) return isStoreReason(error.reason) ? error.reason : 'unknown';
  const text =
    typeof error === 'string'
      ? error
      : typeof (error as { message?: unknown } | null)?.message === 'string'
        ? (error as { message: string }).message
        : null;
  if (text === null || !text.startsWith(PREFIX)) return 'unknown';
  const word = text.slice(PREFIX.length);
  return isStoreReason(word) ? word : 'unknown';
}

export function messageKeyOf(error: unknown): StoreMessageKey {
  return REASON_MESSAGE_KEYS[reasonOf(error)];
}
