// The maker's web API, reached only through the native relay `api_request`
// (remote configuration, problem reports, size templates, sharing).
import { ApiOfflineError, isNativeFailure } from './errors';
import type { Transport } from './transport';

export type ApiMethod = 'GET' | 'POST' | 'PUT' | 'DELETE';

export interface ApiRequest {
  method: ApiMethod;
  /** A path on the maker's host, such as "/api/v1/config"; query allowed. */
  path: string;
  /** The request body as text (JSON), or nothing. */
  body?: string | null;
  /** The user's bearer credential for the service, or nothing. */
  bearer?: string | null;
  /** The entity tag of the copy the caller holds, or nothing. */
  ifNoneMatch?: string | null;
}

export interface ApiResponse {
  status: number;
  body: string;
  etag: string | null;
  retryAfter: string | null;
}

export interface ApiService {
  readonly available: true;
  request(request: ApiRequest): Promise<ApiResponse>;
}

export const API_COMMAND = 'api_request';

export function readApiResponse(answer: unknown): ApiResponse {
  const a = (answer ?? {}) as Record<string, unknown>;
  return {
    status: typeof a.status === 'number' ? a.status : 0,
    body: typeof a.body === 'string' ? a.body : '',
    etag: typeof a.etag === 'string' ? a.etag : null,
    retryAfter:
      typeof a.retryAfter === 'string'
        ? a.retryAfter
        : typeof a.retryAfter === 'number'
          ? String(a.retryAfter)
          : null,
  };
}

/** Maps a relay failure: offline → ApiOfflineError, other kinds → plain errors. */
export function toApiError(failure: unknown): Error {
  if (isNativeFailure(failure)) {
    const message = failure.message ?? failure.kind;
    if (failure.kind === 'offline') return new ApiOfflineError(message, { cause: failure });
    return new Error(message, { cause: failure });
  }
  return new Error('the request could not be made', { cause: failure });
}

export function createApiService(transport: Transport): ApiService {
  return {
    available: true,
    async request({ method, path, body, bearer, ifNoneMatch }) {
      let answer: unknown;
      try {
        answer = await transport.invoke(API_COMMAND, {
          request: {
            method,
            path,
            body: body ?? null,
            bearer: bearer ?? null,
            ifNoneMatch: ifNoneMatch ?? null,
          },
        });
      } catch (failure) {
        throw toApiError(failure);
      }
      return readApiResponse(answer);
    },
  };
}
