/**
 * A value that takes a wait to get (a chunk of code, a table, services made
 * from a chunk) and is got once: everyone who asks while it is on its way
 * shares that one load, and once it is in it is at hand synchronously, so a
 * view mounted later draws at once instead of waiting a turn. A failed load
 * is forgotten — every asker waiting on it gets the failure, and the next
 * ask starts again — so a chunk that did not come (offline, a server
 * restarted under the page) is not lost for the rest of the session.
 *
 * A load may also be started ahead of need (`ahead`), when nobody is waiting
 * for it yet. Its failure belongs to nobody: an ask that joined it while it
 * was on its way starts a fresh load instead of reporting a failure of a load
 * it never started (the user would be told of a problem the program did not
 * try to get past), and the fresh load's own failure is the one reported.
 *
 * It lives in the lowest layer because the strings, the chart view and the
 * app all use it; it needs nothing but the language.
 */
/** A failed chunk load as a log line names only the error's kind: its message may carry paths. */
export const loadFailure = (error: unknown) => ({ name: error instanceof Error ? error.name : 'unknown' });

export interface LoadOnce<T> {
  /**
   * The shared load, started at the first ask (or the first after a failure)
   * with `from`, the loader given at creation unless the ask names another.
   * An ask that finds a load on its way or done gets that one; its own
   * loader is not run, unless the load it found was started ahead and fails:
   * then the ask starts a fresh load (with its own loader) and answers that.
   */
  load(from?: () => Promise<T>): Promise<T>;
  /**
   * Starts the load ahead of need with the loader given at creation (called
   * with `true`, so it can start what it needs ahead too), or joins the one
   * on its way. Rejects when the load fails, like `load`.
   */
  ahead(): Promise<T>;
  /** The value once it is in, else undefined. */
  current(): T | undefined;
}

/** `start` is told whether the load it begins was started ahead of need. */
export function loadOnce<T>(start: (ahead: boolean) => Promise<T>): LoadOnce<T> {
  let pending: Promise<T> | null = null;
  // Whether the load on its way was started ahead, so nobody asked for it yet.
  let pendingAhead = false;
  let loaded: { value: T } | null = null;
  const begin = (from: () => Promise<T>, ahead: boolean): Promise<T> => {
    const load: Promise<T> = from().then(
      (value) => {
        loaded = { value };
        pendingAhead = false;
        return value;
      },
      (error: unknown) => {
        if (pending === load) pending = null;
        throw error;
      },
    );
    pending = load;
    pendingAhead = ahead;
    return load;
  };
  const ask = (from: () => Promise<T> = () => start(false)): Promise<T> => {
    if (!pending) return begin(from, false);
    if (!pendingAhead) return pending;
    // The failed load's own handler has already forgotten it when this runs, so the first
    // ask that gets here starts the fresh load and any other joins it.
    return pending.catch(() => ask(from));
  };
  return {
    load: ask,
    ahead: () => pending ?? begin(() => start(true), true),
    current: () => loaded?.value,
  };
}
