// The remote-configuration store: the payload in force, from the built-in
// defaults, the cache file or the maker's service, with a daily refresh and a
// refresh on focus after a day without one.

import { choosePayload, type ConfigSource, type ConfigVerdict, verifyConfigDocument } from './document';
import type { FetchDocument } from './fetch-document';
import type { PublicKeyMap } from './keys';
import type { ConfigStorage } from './ports';
import { builtInPayload, type ConfigMessage, type RemoteConfigPayload } from './schema';
import { compareVersions } from './semver';
import { parseIsoTime } from './iso-time';
import { switchOn } from './readers';
import { CHECKER_NOT_LOADED } from './signature-check';

export const CACHE_FILE = 'remote-config.jws';
export const REFRESH_INTERVAL_MS = 86_400_000;

export type RemoteConfigSnapshot = Readonly<{
  config: RemoteConfigPayload;
  source: ConfigSource;
  lastFetchAt: number | null;
}>;

/** Starts a repeating timer; answers the operation that stops it. */
export type RepeatTimer = (everyMs: number, run: () => void) => () => void;

const realTimer: RepeatTimer = (everyMs, run) => {
  const id = setInterval(run, everyMs);
  return () => clearInterval(id);
};

export type RemoteConfigOptions = {
  storage: ConfigStorage;
  appVersion: string;
  fetchDocument: FetchDocument;
  publicKeys: PublicKeyMap;
  devFixture?: RemoteConfigPayload | null;
  onError: (error: unknown) => void;
  now?: () => number;
  repeat?: RepeatTimer;
  webHost?: string;
};

export interface RemoteConfig {
  config(): RemoteConfigPayload;
  getSnapshot(): RemoteConfigSnapshot;
  subscribe(listener: () => void): () => void;
  start(): Promise<void>;
  refresh(): Promise<void>;
  onFocus(): void;
  flag(id: string): boolean;
  messages(group: string, time?: number): ConfigMessage[];
  belowMinimumVersion(version?: string): boolean;
  dispose(): void;
}

export function createRemoteConfig(options: RemoteConfigOptions): RemoteConfig {
  const now = options.now ?? Date.now;
  const repeat = options.repeat ?? realTimer;
  const defaults = builtInPayload({ webHost: options.webHost });
  const fixture = options.devFixture ?? null;
  const listeners = new Set<() => void>();

  let snapshot: RemoteConfigSnapshot = fixture
    ? { config: fixture, source: 'fixture', lastFetchAt: null }
    : { config: defaults, source: 'defaults', lastFetchAt: null };
  let cachedText: string | null = null;
  let cachedVerdict: { text: string; verdict: ConfigVerdict } | null = null;
  let inFlight: Promise<void> | null = null;
  let stopTimer: (() => void) | null = null;
  let lastAttemptAt: number | null = null;
  let cacheLoad: Promise<void> | null = null;

  const verify = (text: string) => verifyConfigDocument(text, options.publicKeys, { webHost: options.webHost });

  // The cached text is verified once, not on every refresh.
  async function verifyCached(): Promise<ConfigVerdict | null> {
    const text = cachedText;
    if (text === null) return null;
    if (cachedVerdict?.text === text) return cachedVerdict.verdict;
    const verdict = await verify(text);
    // The verdict is kept only for the text it was given (one written meanwhile is judged afresh),
    // and not when the checker did not load: the next refresh judges the text once it does.
    const judged = verdict.ok || verdict.detail !== CHECKER_NOT_LOADED;
    if (cachedText === text && judged) cachedVerdict = { text, verdict };
    return verdict;
  }

  function publish(next: RemoteConfigSnapshot): void {
    snapshot = next;
    for (const listener of [...listeners]) {
      try {
        listener();
      } catch (error) {
        options.onError(error);
      }
    }
  }

  async function loadCache(): Promise<void> {
    try {
      cachedText = await options.storage.readText('local', CACHE_FILE);
    } catch (error) {
      options.onError(error);
    }
  }

  async function runRefresh(): Promise<void> {
    // A refresh never judges a fetched document before the cache file is known.
    if (cacheLoad) await cacheLoad;
    let fetched: string | null = null;
    try {
      const answer = await options.fetchDocument();
      fetched = typeof answer === 'string' ? answer : null;
    } catch (error) {
      options.onError(error);
    }
    const attemptAt = now();
    lastAttemptAt = attemptAt;
    const received = fetched !== null;
    const fetchedVerdict = fetched === null ? null : await verify(fetched);
    const choice = choosePayload(await verifyCached(), fetchedVerdict, defaults);
    if (choice.write && fetched !== null && fetchedVerdict !== null) {
      cachedText = fetched;
      cachedVerdict = { text: fetched, verdict: fetchedVerdict };
      try {
        await options.storage.writeText('local', CACHE_FILE, fetched);
      } catch (error) {
        options.onError(error);
      }
    }
    const lastFetchAt = received ? attemptAt : snapshot.lastFetchAt;
    const same = choice.payload.serial === snapshot.config.serial && choice.source === snapshot.source;
    const config = same ? snapshot.config : choice.payload;
    publish(
      config === snapshot.config && choice.source === snapshot.source && lastFetchAt === snapshot.lastFetchAt
        ? snapshot
        : { config, source: choice.source, lastFetchAt },
    );
  }

  const store: RemoteConfig = {
    config: () => snapshot.config,
    getSnapshot: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },

    async start() {
      if (fixture) return;
      cacheLoad ??= loadCache();
      await cacheLoad;
      const choice = choosePayload(await verifyCached(), null, defaults);
      if (choice.payload !== snapshot.config || choice.source !== snapshot.source || snapshot.lastFetchAt !== null) {
        publish({ config: choice.payload, source: choice.source, lastFetchAt: null });
      }
      void store.refresh();
      stopTimer ??= repeat(REFRESH_INTERVAL_MS, () => void store.refresh());
    },

    refresh() {
      if (fixture) return Promise.resolve();
      inFlight ??= runRefresh()
        .catch((error) => options.onError(error))
        .finally(() => {
          inFlight = null;
        });
      return inFlight;
    },

    onFocus() {
      if (lastAttemptAt === null || now() - lastAttemptAt >= REFRESH_INTERVAL_MS) void store.refresh();
    },

    flag: (id) => switchOn(snapshot.config, id),

    messages(group, time = now()) {
      return snapshot.config.flags.messages.filter((m) => {
        const from = m.showFrom === null ? null : parseIsoTime(m.showFrom);
        const until = m.showUntil === null ? null : parseIsoTime(m.showUntil);
        return (
          (from === null || from <= time) &&
          (until === null || until > time) &&
          (m.audience.length === 0 || (m.audience as readonly string[]).includes(group))
        );
      });
    },

    belowMinimumVersion(version = options.appVersion) {
      const minimum = snapshot.config.flags.minimumVersion;
      if (typeof minimum !== 'string' || minimum === '' || typeof version !== 'string' || version === '') return false;
      return compareVersions(version, minimum) < 0;
    },

    dispose() {
      stopTimer?.();
      stopTimer = null;
    },
  };
  return store;
}
