// The graphics library: the user's graphic packs (the store's pack listings
// and the packs on this computer), which version of each to use, and the
// packs read from the cache, kept per id and version.
import type { Listing } from './catalogue-schema';
import type { DownloadOptions, StoreDownloads } from './downloads';
import { packRef, type StoreFileRef } from './file-ref';
import type { GraphicPack } from './graphic-pack';
import { messageKeyOf, type StoreMessageKey } from './reasons';

/** One pack the user has: its store listing (null when known only from the cache) and its versions. */
export interface PackItem {
  id: string;
  listing: Listing | null;
  /** The listing's current version, or null. */
  currentVersion: number | null;
  /** The versions the store offers for download. */
  downloadable: number[];
}

/** Where the user's packs come from, and news of their changes. */
export interface StoreItems {
  packs(): PackItem[];
  subscribe(listener: () => void): () => void;
}

export interface LibraryPack {
  id: string;
  listing: Listing | null;
  /** The version to use, or null. */
  version: number | null;
  /** The version a download fetches: the preferred downloadable one, else the version to use. */
  latest: number | null;
  /** Whether the version to use is on this computer. */
  downloaded: boolean;
}

export interface GraphicsLibraryState {
  status: 'idle' | 'loading' | 'ready';
  packs: LibraryPack[];
}

export type LibraryDownloadOutcome = 'complete' | 'cancelled' | 'unavailable' | StoreMessageKey;

type Manager = Pick<StoreDownloads, 'downloaded' | 'readGraphicPack' | 'download'>;

const IDLE: GraphicsLibraryState = Object.freeze({ status: 'idle', packs: [] });

/** The entries of the packs, from their offered and downloaded versions. */
export function choosePacks(items: readonly PackItem[], downloaded: readonly StoreFileRef[]): LibraryPack[] {
  const onDisk = new Map<string, Set<number>>();
  for (const ref of downloaded) {
    if (ref.role !== 'graphic_pack') continue;
    const versions = onDisk.get(ref.listingId) ?? new Set<number>();
    versions.add(ref.version);
    onDisk.set(ref.listingId, versions);
  }
  const all = [...items];
  const known = new Set(items.map((i) => i.id));
  for (const id of onDisk.keys()) {
    if (!known.has(id)) all.push({ id, listing: null, currentVersion: null, downloadable: [] });
  }
  // A pack with nothing to download and nothing on this computer is not the user's.
  return all.flatMap((item) => {
    const offered = [...item.downloadable].sort((a, b) => b - a);
    const preferred =
      item.currentVersion !== null && offered.includes(item.currentVersion) ? item.currentVersion : (offered[0] ?? null);
    const have = [...(onDisk.get(item.id) ?? [])].sort((a, b) => b - a);
    const version = preferred !== null && have.includes(preferred) ? preferred : (have[0] ?? preferred);
    if (version === null) return [];
    return [{ id: item.id, listing: item.listing, version, latest: preferred ?? version, downloaded: have.includes(version) }];
  });
}

export class GraphicsLibrary {
  private state: GraphicsLibraryState = IDLE;
  private readonly listeners = new Set<() => void>();
  private itemsSubscription: (() => void) | null = null;
  private running: Promise<void> | null = null;
  private again = false;
  private readonly loads = new Map<string, Promise<GraphicPack | null>>();
  private readonly loadTokens = new Map<string, object>();
  private readonly failures = new Map<string, StoreMessageKey>();

  constructor(
    private readonly items: StoreItems,
    private readonly manager: Manager | null,
  ) {}

  getSnapshot = (): GraphicsLibraryState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    if (this.listeners.size === 1 && this.itemsSubscription === null) {
      this.itemsSubscription = this.items.subscribe(() => void this.refresh());
    }
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0 && this.itemsSubscription !== null) {
        this.itemsSubscription();
        this.itemsSubscription = null;
      }
    };
  };

  private publish(next: GraphicsLibraryState): void {
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }

  /** Recomputes the packs; calls during a run share it and ask for one more run after it. */
  refresh(): Promise<void> {
    if (this.running) {
      this.again = true;
      return this.running;
    }
    const run = async () => {
      do {
        this.again = false;
        await this.compute();
      } while (this.again);
    };
    this.running = run().finally(() => {
      this.running = null;
    });
    return this.running;
  }

  private async compute(): Promise<void> {
    if (this.state.status === 'idle') this.publish({ ...this.state, status: 'loading' });
    const items = this.items.packs();
    let downloaded: StoreFileRef[] = [];
    try {
      downloaded = this.manager ? await this.manager.downloaded() : [];
    } catch {
      downloaded = [];
    }
    this.publish({ status: 'ready', packs: choosePacks(items, downloaded) });
  }

  private entry(packId: string): LibraryPack | undefined {
    return this.state.packs.find((p) => p.id === packId);
  }

  /** The pack of the entry's version, read from the cache once per version. */
  load(packId: string): Promise<GraphicPack | null> {
    const entry = this.entry(packId);
    if (!entry || !entry.downloaded || entry.version === null) return Promise.resolve(null);
    const key = `${packId}@${entry.version}`;
    const cached = this.loads.get(key);
    if (cached) return cached;
    this.failures.delete(packId);
    const manager = this.manager;
    if (manager === null) {
      this.failures.set(packId, messageKeyOf(null));
      return Promise.resolve(null);
    }
    const version = entry.version;
    // A failure is recorded, and the load forgotten, only while it is still the cached one.
    const token = {};
    const current = () => this.loadTokens.get(key) === token;
    this.loadTokens.set(key, token);
    const load = (async (): Promise<GraphicPack | null> => {
      try {
        return await manager.readGraphicPack(packRef(packId, version));
      } catch (error) {
        if (current()) {
          this.failures.set(packId, messageKeyOf(error));
          this.loads.delete(key);
          this.loadTokens.delete(key);
        }
        return null;
      }
    })();
    this.loads.set(key, load);
    return load;
  }

  /** The message key of the pack's last failed load, or null. */
  failure(packId: string): StoreMessageKey | null {
    return this.failures.get(packId) ?? null;
  }

  async download(
    packId: string,
    options: { progress?: DownloadOptions['progress']; signal?: AbortSignal } = {},
  ): Promise<LibraryDownloadOutcome> {
    const entry = this.entry(packId);
    if (!entry || entry.latest === null) return 'unavailable';
    try {
      if (this.manager === null) throw new Error('no store downloads');
      await this.manager.download(packRef(packId, entry.latest), options);
    } catch (error) {
      return options.signal?.aborted ? 'cancelled' : messageKeyOf(error);
    }
    if (options.signal?.aborted) return 'cancelled';
    await this.refresh();
    return 'complete';
  }

  clear(): void {
    this.loads.clear();
    this.loadTokens.clear();
    this.failures.clear();
    this.publish(IDLE);
  }
}
