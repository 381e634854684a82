// Fetching the newest configuration document from the maker's service. The
// first request of a run is unconditional; later ones send the entity tag of
// the last document received, so an unchanged document costs a 304.

import type { MakerApiClient } from './maker-api';
import { MAX_DOCUMENT_CHARS } from './document-limits';

export const CONFIG_PATH = '/api/v1/config';

/** Answers the document text, or null when nothing new arrived or the request failed. */
export type FetchDocument = () => Promise<string | null>;

export function createConfigFetcher(client: MakerApiClient): FetchDocument {
  let lastEtag: string | null = null;
  return async () => {
    let answer;
    try {
      answer = await client.request({ method: 'GET', path: CONFIG_PATH, body: null, bearer: null, ifNoneMatch: lastEtag });
    } catch {
      return null;
    }
    if (answer.status !== 200) return null;
    const document = documentOf(answer.body);
    if (document === null) return null;
    lastEtag = typeof answer.etag === 'string' && answer.etag !== '' ? answer.etag : null;
    return document;
  };
}

function documentOf(body: unknown): string | null {
  if (typeof body !== 'string') return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
  const config = (parsed as Record<string, unknown>).config;
  return typeof config === 'string' && config.length >= 1 && config.length <= MAX_DOCUMENT_CHARS ? config : null;
}
