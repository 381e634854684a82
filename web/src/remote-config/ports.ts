// What the remote configuration needs of the services record (the web API
// relay and the storage of the interface's own files) and of the log.

import type { Log } from '../log';
import type { ApiService } from '../services/api';
import type { TextStorage } from '../storage/types';

/** What the remote configuration sends through: the services record's `api` relay. */
export type ConfigApi = Pick<ApiService, 'request'>;

/** What the store needs of the storage service: reading and writing its cache file. */
export type ConfigStorage = Pick<TextStorage, 'readText' | 'writeText'>;

/** What boot needs of the log: warnings and errors with fields. */
export type ConfigLog = Pick<Log, 'warn' | 'error'>;
