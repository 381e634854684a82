// Font files fetched but not stored: one fetch per key at a time, and the
// answers kept for a while so a preview followed by a download fetches once.
// At most `limit` are held; the oldest goes first, a failed fetch at once.

export interface FetchMap {
  get(key: string, fetch: () => Promise<Uint8Array>): Promise<Uint8Array>;
  forget(key: string): void;
  readonly size: number;
}

export const FETCH_MAP_LIMIT = 40;

export function createFetchMap(limit = FETCH_MAP_LIMIT): FetchMap {
  const held = new Map<string, Promise<Uint8Array>>();
  return {
    get(key, fetch) {
      const known = held.get(key);
      if (known) return known;
      if (held.size >= limit) held.delete(held.keys().next().value!);
      const running = fetch();
      held.set(key, running);
      running.catch(() => {
        if (held.get(key) === running) held.delete(key);
      });
      return running;
    },
    forget: (key) => void held.delete(key),
    get size() {
      return held.size;
    },
  };
}

/** Runs work for one family after the family's earlier work, so each starts from the record the last one left. */
export function createFamilyQueue() {
  const queues = new Map<string, Promise<unknown>>();
  return <T>(familyId: string, work: () => Promise<T>): Promise<T> => {
    const run = (queues.get(familyId) ?? Promise.resolve()).then(work, work);
    const tail = run.catch(() => undefined);
    queues.set(familyId, tail);
    void tail.then(() => {
      if (queues.get(familyId) === tail) queues.delete(familyId);
    });
    return run;
  };
}
