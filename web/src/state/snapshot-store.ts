// A store keeps one immutable snapshot and tells subscribers of every change.

export interface ReadableStore<T> {
  get(): T;
  subscribe(listener: () => void): () => void;
}

export class SnapshotStore<T> implements ReadableStore<T> {
  private listeners = new Set<() => void>();
  constructor(private snapshot: T) {}

  get(): T {
    return this.snapshot;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  protected set(next: T): void {
    if (next === this.snapshot) return;
    this.snapshot = next;
    for (const listener of [...this.listeners]) listener();
  }
}
