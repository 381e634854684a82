// Putting the remote configuration together at boot from the services record:
// the built-in keys, the maker's web API client over the `api` relay, and the
// store, with failures reported to the log.

import { createConfigFetcher } from './fetch-document';
import { builtInKeyEntries, decodePublicKeys, NO_KEYS, type PublicKeyMap } from './keys';
import { createMakerApiClient, type Sleep } from './maker-api';
import type { ConfigApi, ConfigLog, ConfigStorage } from './ports';
import type { RemoteConfigPayload } from './schema';
import { createRemoteConfig, type RemoteConfig } from './store';

function messageOf(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  return text.slice(0, 120);
}

/**
 * The compiled-in key map, or the empty map (every document then unknown_kid) when a key is not
 * a key. A key that does not match its id refuses every document as unknown_kid when the first
 * one is checked, so its digest is not taken at start.
 */
export function loadPublicKeys(log: ConfigLog, entries: Record<string, string> = builtInKeyEntries()): PublicKeyMap {
  try {
    return decodePublicKeys(entries);
  } catch (error) {
    log.error('remoteConfig.badPublicKey', { message: messageOf(error) });
    return NO_KEYS;
  }
}

export type RemoteConfigSetup = {
  api: ConfigApi;
  storage: ConfigStorage;
  appVersion: string;
  log: ConfigLog;
  devFixture?: RemoteConfigPayload | null;
  keyEntries?: Record<string, string>;
  /** Keys already built at start, shared with the other signed documents. */
  publicKeys?: PublicKeyMap;
  sleep?: Sleep;
};

/** Builds the store and starts it; boot awaits this. */
export async function startRemoteConfig(setup: RemoteConfigSetup): Promise<RemoteConfig> {
  const publicKeys = setup.publicKeys ?? loadPublicKeys(setup.log, setup.keyEntries);
  const client = createMakerApiClient(setup.api, { sleep: setup.sleep });
  const store = createRemoteConfig({
    storage: setup.storage,
    appVersion: setup.appVersion,
    fetchDocument: createConfigFetcher(client),
    publicKeys,
    devFixture: setup.devFixture,
    onError: (error) => setup.log.warn('remoteConfig.failed', { message: messageOf(error) }),
  });
  await store.start();
  return store;
}
