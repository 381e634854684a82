// One registry per window: every action a user can take by name. An id
// registered twice is shadowed, not replaced, so unregistering the newer
// registration brings the older one back.
import type { CommandArgs, CommandRecord } from './types';

export interface RegistryHooks {
  /** Answers false to refuse a run. */
  beforeExecute?: (id: string, args: CommandArgs | undefined) => boolean | void;
  afterExecute?: (id: string) => void;
  onError?: (id: string, error: unknown) => void;
}

interface Registration {
  record: CommandRecord;
  serial: number;
}

/** A check that throws counts as "no". */
function holds(check: (() => boolean) | undefined, absent: boolean): boolean {
  if (!check) return absent;
  try {
    return check() === true;
  } catch {
    return false;
  }
}

export function isCommandEnabled(record: CommandRecord): boolean {
  return holds(record.isEnabled, true);
}

export function isCommandChecked(record: CommandRecord): boolean {
  return holds(record.isChecked, false);
}

export function disabledReasonOf(record: CommandRecord): string | null {
  if (!record.disabledReasonKey) return null;
  try {
    const key = record.disabledReasonKey();
    return typeof key === 'string' && key ? key : null;
  } catch {
    return null;
  }
}

export class CommandRegistry {
  private readonly stacks = new Map<string, Registration[]>();
  private nextSerial = 1;
  private listeners = new Set<() => void>();
  private beforeHooks = new Set<(id: string) => void>();
  private cachedList: readonly CommandRecord[] | null = null;
  private notifyScheduled = false;
  private versionCount = 0;

  constructor(private readonly hooks: RegistryHooks = {}) {}

  /** Rises on every change notification. */
  get version(): number {
    return this.versionCount;
  }

  register(records: readonly CommandRecord[]): () => void {
    for (const record of records) {
      if (!record || typeof record.id !== 'string' || !record.id || typeof record.labelKey !== 'string' || !record.labelKey) {
        throw new Error(`Command needs an id and a labelKey (got ${JSON.stringify(record?.id)})`);
      }
    }
    const mine: Registration[] = [];
    for (const record of records) {
      const registration = { record, serial: this.nextSerial++ };
      let stack = this.stacks.get(record.id);
      if (!stack) {
        stack = [];
        this.stacks.set(record.id, stack);
      }
      stack.push(registration);
      mine.push(registration);
    }
    this.changed();
    let done = false;
    return () => {
      if (done) return;
      done = true;
      for (const registration of mine) {
        const stack = this.stacks.get(registration.record.id);
        const at = stack ? stack.indexOf(registration) : -1;
        if (stack && at >= 0) stack.splice(at, 1);
      }
      this.changed();
    };
  }

  get(id: string): CommandRecord | undefined {
    return this.top(id)?.record;
  }

  serialOf(id: string): number {
    return this.top(id)?.serial ?? 0;
  }

  /** The records in force, one per id, in the order ids were first registered; frozen until the next change. */
  list(): readonly CommandRecord[] {
    if (!this.cachedList) {
      const records: CommandRecord[] = [];
      for (const stack of this.stacks.values()) {
        const top = stack[stack.length - 1];
        if (top) records.push(top.record);
      }
      this.cachedList = Object.freeze(records);
    }
    return this.cachedList;
  }

  async execute(id: string, args?: CommandArgs): Promise<boolean> {
    try {
      const record = this.get(id);
      if (!record) return false;
      if (this.hooks.beforeExecute?.(id, args) === false) return false;
      if (!isCommandEnabled(record)) return false;
      for (const hook of [...this.beforeHooks]) hook(id);
      await record.run(args);
      this.hooks.afterExecute?.(id);
      return true;
    } catch (error) {
      this.hooks.onError?.(id, error);
      return false;
    } finally {
      this.notifyStateChanged();
    }
  }

  /** Adds a hook run before every command; returns its removal. */
  beforeExecute(hook: (id: string) => void): () => void {
    this.beforeHooks.add(hook);
    return () => this.beforeHooks.delete(hook);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** One notification in a microtask, however often this is called before it runs. */
  notifyStateChanged(): void {
    if (this.notifyScheduled) return;
    this.notifyScheduled = true;
    queueMicrotask(() => {
      this.notifyScheduled = false;
      this.notify();
    });
  }

  private top(id: string): Registration | undefined {
    const stack = this.stacks.get(id);
    return stack ? stack[stack.length - 1] : undefined;
  }

  private changed(): void {
    this.cachedList = null;
    this.notify();
  }

  private notify(): void {
    this.versionCount++;
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        this.hooks.onError?.('registry.listener', error);
      }
    }
  }
}
