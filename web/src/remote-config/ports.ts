// What the remote configuration needs of the services record: the web API
// relay and the storage of the interface's own files. Declared here so the
// store can be built and tested on its own; the services record's `api` and
// `storage` members satisfy these shapes.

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

export type StorageRoot = 'config' | 'local';

export interface TextStorage {
  /** The text, or null when the file does not exist; other errors are thrown. */
  readText(root: StorageRoot, path: string): Promise<string | null>;
  /** Written to a temporary sibling, then renamed into place. */
  writeText(root: StorageRoot, path: string, text: string): Promise<void>;
}
