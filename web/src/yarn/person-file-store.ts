/**
 * What the stores of the user's own files share: a snapshot that listeners
 * follow, every change written whole through one queue (a failed write logged
 * and flagged, the next good one clearing the flag), and one store per
 * services record.
 */
import type { PersonFileLog, PersonFileStorage } from '../storage/person-file';

const brief = (error: unknown): string => (error instanceof Error ? error.message : String(error)).slice(0, 120);

export abstract class PersonFileStore<S extends { saveFailed: boolean }> {
  protected snapshot: S;
  private readonly listeners = new Set<() => void>();
  private queue: Promise<void> = Promise.resolve();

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
    return this.queue;
  }

  /** Queues writing the file's whole text. */
  protected write(text: string): void {
    const storage = this.storage;
    if (!storage) return;
    this.queue = this.queue.then(async () => {
      try {
        await storage.writeText('config', this.file, text);
        if (this.snapshot.saveFailed) this.set({ saveFailed: false } as Partial<S>);
      } catch (error) {
        this.log?.error(this.failEvent, { message: brief(error) });
        this.set({ saveFailed: true } as Partial<S>);
      }
    });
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
export function storeFor<T extends { load(): Promise<void> }>(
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
