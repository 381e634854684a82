// Asking the store service for the download document of one store file:
// POST with the file's five fields through the web API relay. The answer is
// a signed document whose payload is the file's descriptor; it is verified
// here, before anything is downloaded, since the native side reads the
// descriptor without checking who signed it.
import type { PublicKeyMap } from '../remote-config/keys';
import { ApiOfflineError } from '../services/errors';
import type { StoreApi } from './store-documents';
import { envelopeDocument } from './store-documents';
import { StoreDownloadError } from './errors';
import { sameFile, type StoreFileRef } from './file-ref';
import { verifiedDescriptor, type DownloadDescriptor } from './descriptor';
import { isStoreReason } from './reasons';
import { isPlainObject, ownField } from './fields';

export const DOWNLOADS_PATH = '/api/v2/store/downloads';
const MAX_ANSWER_CHARS = 65_536;

export interface IssuedDownload {
  document: string;
  descriptor: DownloadDescriptor;
}

export type IssueDownload = (ref: StoreFileRef) => Promise<IssuedDownload>;

function failureOf(status: number, body: string): StoreDownloadError {
  try {
    const parsed: unknown = JSON.parse(body);
    const code = isPlainObject(parsed) ? ownField(parsed, 'code') : undefined;
    if (isStoreReason(code) && code !== 'cancelled') return new StoreDownloadError(code);
  } catch {
    // No code in the answer: the status decides.
  }
  if (status === 429) return new StoreDownloadError('rate_limited');
  if (status === 404 || status === 410 || status >= 500) return new StoreDownloadError('unavailable');
  return new StoreDownloadError('unknown');
}

export function createDownloadIssuer(api: StoreApi, keys: PublicKeyMap): IssueDownload {
  return async (ref) => {
    const body = JSON.stringify({
      listingId: ref.listingId,
      version: ref.version,
      shapeId: ref.shapeId,
      sizeId: ref.sizeId,
      role: ref.role,
    });
    let answer;
    try {
      answer = await api.request({ method: 'POST', path: DOWNLOADS_PATH, body });
    } catch (error) {
      throw new StoreDownloadError(error instanceof ApiOfflineError ? 'network' : 'unknown', { cause: error });
    }
    const text = typeof answer.body === 'string' ? answer.body : '';
    if (text.length > MAX_ANSWER_CHARS) throw new StoreDownloadError('integrity');
    if (answer.status !== 200) throw failureOf(answer.status, text);
    const document = envelopeDocument(text);
    const descriptor = document === null ? null : await verifiedDescriptor(document, keys);
    // A document for another file than the one asked for is refused as well.
    if (document === null || descriptor === null || !sameFile(descriptor, ref)) throw new StoreDownloadError('integrity');
    return { document, descriptor };
  };
}
