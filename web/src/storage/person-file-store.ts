/**
 * What the stores of the user's own files share (the yarn they own, their
 * prices, progress, the objects library): one queue that writes each file
 * whole, in order; one store per services record; and for the stores with a
 * snapshot that listeners follow, a failed write logged and flagged, the next
 * good one clearing the flag.
 */
import type { PersonFileLog, PersonFileStorage } from './person-file';

const brief = (error: unknown): string => (error instanceof Error ? error.message : String(error)).slice(0, 120);

export type WriteOutcome = { readonly ok: true } | { readonly ok: false; readonly message: string };

/**
 * Writes of one file, one after another: a later write never lands before an
 * earlier one, and a failed write leaves the queue going. `settle` runs
 * inside the queue, so whoever waits for `flush` sees its effects.
 */
export class WriteQueue {
  private tail: Promise<void> = Promise.resolve();

  run(write: () => Promise<void>, settle?: (outcome: WriteOutcome) => void): Promise<WriteOutcome> {
    const outcome = this.tail
      .then(write)
      .then(
        (): WriteOutcome => ({ ok: true }),
        (error: unknown): WriteOutcome => ({ ok: false, message: brief(error) }),
      )
      .then((result) => {
        settle?.(result);
        return result;
      });
    this.tail = outcome.then(() => undefined, () => undefined);
    return outcome;
  }

  /** Waits for every queued write. */
  flush(): Promise<void> {
    return this.tail;
  }
}

export abstract class PersonFileStore<S extends { saveFailed: boolean }> {
  protected snapshot: S;
  private readonly listeners = new Set<() => void>();
  private readonly writes = new WriteQueue();

  protected constructor(
    protected readonly storage: PersonFileStorage | null,
    protected readonly log: PersonFileLog | null,
    private readonly file: string,
    /** The event a failed write is logged as. */
    private readonly failEvent: string,
    initial: S,
  ) {
    this.snapshot = initial;
  }

  get(): S {
    return this.snapshot;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Waits for every queued write. */
  flush(): Promise<void> {
    return this.writes.flush();
  }

  /** Queues writing the file's whole text. */
  protected write(text: string): void {
    const storage = this.storage;
    if (!storage) return;
    void this.writes.run(
      () => storage.writeText('config', this.file, text),
      (outcome) => {
        if (outcome.ok) {
          if (this.snapshot.saveFailed) this.set({ saveFailed: false } as Partial<S>);
          return;
        }
        this.log?.error(this.failEvent, { message: outcome.message });
        this.set({ saveFailed: true } as Partial<S>);
      },
    );
  }

  protected set(patch: Partial<S>): void {
    this.snapshot = { ...this.snapshot, ...patch };
    this.notify();
  }

  protected notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** The store of one services record, made (and loaded) on first use; without services, one for this session only. */
export function storeFor<T extends { load(): Promise<unknown> }>(
  stores: WeakMap<object, T>,
  services: { storage: PersonFileStorage } | null,
  make: (storage: PersonFileStorage | null) => T,
): T {
  if (!services) return make(null);
  let store = stores.get(services);
  if (!store) {
    store = make(services.storage);
    stores.set(services, store);
    void store.load();
  }
  return store;
}
