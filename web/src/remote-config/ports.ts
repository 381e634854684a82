// What the remote configuration needs of the services record (the web API
// relay and the storage of the interface's own files) and of the log.

import type { Log } from '../log';
import type { TextStorage } from '../storage/types';

export type ApiRequest = {
  method: 'GET' | 'POST' | 'PUT' | 'DELETE';
  path: string;
  body?: string | null;
  bearer?: string | null;
  ifNoneMatch?: string | null;
};

export type ApiAnswer = {
  status: number;
  body: string;
  etag: string | null;
  /** Not used by the remote configuration. */
  retryAfter: string | number | null;
};

/** Answers the relay's answer; fails (an ApiOfflineError) when the service cannot be reached. */
export interface ApiService {
  request(request: ApiRequest): Promise<ApiAnswer>;
}

/** What the store needs of the storage service: reading and writing its cache file. */
export type ConfigStorage = Pick<TextStorage, 'readText' | 'writeText'>;

/** What boot needs of the log: warnings and errors with fields. */
export type ConfigLog = Pick<Log, 'warn' | 'error'>;
