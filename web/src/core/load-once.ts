/**
 * A value that takes a wait to get (a chunk of code, a table, services made
 * from a chunk) and is got once: everyone who asks while it is on its way
 * shares that one load, and once it is in it is at hand synchronously, so a
 * view mounted later draws at once instead of waiting a turn. A failed load
 * is forgotten — every asker waiting on it gets the failure, and the next
 * ask starts again — so a chunk that did not come (offline, a server
 * restarted under the page) is not lost for the rest of the session.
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
   * loader is not run.
   */
  load(from?: () => Promise<T>): Promise<T>;
  /** The value once it is in, else undefined. */
  current(): T | undefined;
}

export function loadOnce<T>(start: () => Promise<T>): LoadOnce<T> {
  let pending: Promise<T> | null = null;
  let loaded: { value: T } | null = null;
  return {
    load: (from = start) =>
      (pending ??= from().then(
        (value) => {
          loaded = { value };
          return value;
        },
        (error: unknown) => {
          pending = null;
          throw error;
        },
      )),
    current: () => loaded?.value,
  };
}
