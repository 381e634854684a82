// A stand-in store for the download manager: a fake native cache, a store
// service that signs download documents with a test key, and memory storage.
import { vi } from 'vitest';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';
import type { ApiRequest, ApiResponse } from '../../../src/services/api';
import { readChartFile } from '../../../src/format';
import { createDownloadIssuer } from '../../../src/store/download-documents';
import { StoreDownloads } from '../../../src/store/downloads';
import { StoreDownloadError } from '../../../src/store/errors';
import { sha256Hex } from '../../../src/store/sha256-hex';
import type { StoreFileRef } from '../../../src/store/file-ref';
import { envelope, signedStore, storeKey, storeKeys } from './catalogue-fixtures';
import type { TestKey } from '../remote-config/signing';

export const STREAM = 'https://store.example/api/v2/store/stream';
const MEDIA = { native_pattern: 'application/zip', graphic_pack: 'application/json', pdf: 'application/pdf' } as const;

export interface ServedFile {
  ref: StoreFileRef;
  bytes: Uint8Array;
  fileSchema?: number;
  /** What the descriptor claims, when it should differ from the bytes. */
  sha256?: string;
}

export function fakeStore(options: { signer?: TestKey; validatePdf?: (b: Uint8Array) => Promise<void> } = {}) {
  const served = new Map<string, ServedFile>();
  const keyOf = (r: StoreFileRef) => JSON.stringify([r.listingId, r.version, r.shapeId, r.sizeId, r.role]);
  const documents = new Map<string, Uint8Array>();
  const cache = new Map<string, Uint8Array>();
  const partial = new Map<string, Uint8Array>();
  const calls: string[] = [];

  const api = {
    request: vi.fn(async (req: ApiRequest): Promise<ApiResponse> => {
      const ref = JSON.parse(req.body ?? '{}') as StoreFileRef;
      const file = served.get(keyOf(ref));
      if (!file) return { status: 404, body: '{"code":"unavailable"}', etag: null, retryAfter: null };
      const descriptor = {
        ...file.ref,
        url: STREAM,
        byteCount: file.bytes.byteLength,
        sha256: file.sha256 ?? sha256Hex(file.bytes),
        mediaType: MEDIA[file.ref.role],
        fileSchema: file.fileSchema ?? 1,
      };
      const document = signedStore(descriptor, 'store-download+v2', options.signer ?? storeKey);
      documents.set(document, file.bytes);
      return { status: 200, body: envelope(document), etag: null, retryAfter: null };
    }),
  };

  const bridge = {
    download: vi.fn(async (document: string, signal?: AbortSignal, progress?: (r: number, t: number) => void) => {
      calls.push('download');
      if (signal?.aborted) throw new StoreDownloadError('cancelled');
      const bytes = documents.get(document);
      if (!bytes) throw 'store_download:invalid';
      partial.set(document, bytes);
      progress?.(bytes.byteLength, bytes.byteLength);
      return bytes.slice();
    }),
    cached: vi.fn(async (document: string) => cache.get(document)?.slice() ?? null),
    promote: vi.fn(async (document: string) => {
      calls.push('promote');
      const bytes = partial.get(document);
      if (!bytes) throw 'store_download:missing';
      partial.delete(document);
      cache.set(document, bytes);
    }),
    discard: vi.fn(async (document: string) => {
      calls.push('discard');
      partial.delete(document);
    }),
  };

  let now = 1_000;
  const storage = createMemoryStorage(undefined, () => now++);
  const log = { warn: vi.fn() };
  const files = {
    pickExportLocation: vi.fn(async (_o: unknown): Promise<string | null> => '/exports/pattern.pdf'),
    writeExport: vi.fn(async (_p: string, _b: Uint8Array) => undefined),
  };
  const openChart = vi.fn(async (_b: Uint8Array): Promise<string | null> => 'tab-1');
  const manager = new StoreDownloads({
    bridge,
    storage,
    issue: createDownloadIssuer(api, storeKeys),
    openChart,
    files,
    log,
    readChart: readChartFile,
    validatePdf: options.validatePdf ?? (async () => undefined),
  });
  return {
    manager,
    serve: (file: ServedFile) => served.set(keyOf(file.ref), file),
    api,
    bridge,
    cache,
    partial,
    calls,
    storage,
    log,
    files,
    openChart,
    evict: () => cache.clear(),
  };
}

export async function reasonOfFailure(p: Promise<unknown>): Promise<string> {
  try {
    await p;
    return 'ok';
  } catch (error) {
    return error instanceof StoreDownloadError ? error.reason : `not a store error: ${String(error)}`;
  }
}

export const patternRef = (listingId = 'rose', role: StoreFileRef['role'] = 'native_pattern'): StoreFileRef => ({
  listingId,
  version: 2,
  shapeId: 'square',
  sizeId: 'large',
  role,
});
