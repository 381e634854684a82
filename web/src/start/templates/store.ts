// The templates store: the store catalogue's templates, the usable size
// templates among them, and the copy kept in the settings for offline use.
import type { ApiResponse } from '../../services/api';
import type { SettingsStore } from '../../settings';
import { ApiOfflineError } from '../../services/errors';
import { byLastUse } from './display';
import {
  CATEGORIES,
  GENERIC_TEMPLATE_IDS,
  isSizeTemplate,
  listingOf,
  previewDataUrl,
  templateFromListing,
  type SizeTemplate,
} from './definition';

export const TEMPLATES_PATH = '/api/v1/store/templates';
export const MAX_CACHED_TEMPLATES = 50;
/** A catalogue larger than this is not read. */
export const MAX_CATALOGUE_CHARS = 16_777_216;

export type TemplatesStatus = 'idle' | 'loading' | 'ready' | 'failed';
export type TemplatesFailure = 'offline' | 'refused' | 'serverTrouble';

export interface TemplateItem {
  id: string;
  definition: Record<string, unknown>;
  name: string;
  category: string;
  isSizeTemplate: boolean;
  /** The preview as an SVG picture address, or null. */
  preview: string | null;
  forSale: boolean;
}

export interface TemplatesSnapshot {
  status: TemplatesStatus;
  items: readonly TemplateItem[];
  owned: readonly SizeTemplate[];
  failure: TemplatesFailure | null;
}

export interface TemplatesDeps {
  api: { request(r: { method: 'GET'; path: string }): Promise<ApiResponse> };
  settings: Pick<SettingsStore, 'get' | 'update'>;
  /** The remote configuration's store block. */
  storeConfig(): { featuredTemplateIds: readonly string[]; showPlaceholders: boolean };
  log?(event: string, fields?: Record<string, unknown>): void;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const GENERIC = new Set<string>(GENERIC_TEMPLATE_IDS);
const KNOWN_CATEGORY = new Set<string>(CATEGORIES);

function itemOf(definition: Record<string, unknown>, forSale: boolean): TemplateItem {
  const preview = isRecord(definition.preview) ? (definition.preview.svg as string | undefined) : undefined;
  return {
    id: String(definition.id),
    definition,
    name: String(definition.name ?? ''),
    category: String(definition.category ?? ''),
    isSizeTemplate: isSizeTemplate(definition),
    preview: previewDataUrl(preview),
    forSale,
  };
}

/** The catalogue's listings as items: valid size templates of known categories, and updated placeholders. */
export function catalogueItems(body: unknown): TemplateItem[] {
  const listings = isRecord(body) && Array.isArray(body.templates) ? body.templates : [];
  const items: TemplateItem[] = [];
  const seen = new Set<string>();
  for (const listing of listings) {
    if (!isRecord(listing) || typeof listing.id !== 'string' || seen.has(listing.id)) continue;
    const forSale = listing.forSale === true;
    if (listing.kind === 'size') {
      const def = templateFromListing(listing);
      if (!isSizeTemplate(def) || !KNOWN_CATEGORY.has(def.category)) continue;
      seen.add(listing.id);
      items.push(itemOf(def, forSale));
    } else if (GENERIC.has(listing.id)) {
      seen.add(listing.id);
      items.push(itemOf({ ...listing }, forSale));
    }
  }
  return items;
}

/** Featured ids first in their order; placeholders only when the configuration shows them. */
export function orderItems(items: readonly TemplateItem[], featured: readonly string[], showPlaceholders: boolean): TemplateItem[] {
  const visible = items.filter((i) => showPlaceholders || !(GENERIC.has(i.id) && i.definition.status === 'placeholder'));
  const rank = new Map(featured.map((id, i) => [id, i]));
  return visible
    .map((item, i) => ({ item, i }))
    .sort((a, b) => (rank.get(a.item.id) ?? Infinity) - (rank.get(b.item.id) ?? Infinity) || a.i - b.i)
    .map((x) => x.item);
}

export function failureOf(error: unknown): TemplatesFailure {
  return error instanceof ApiOfflineError ? 'offline' : 'serverTrouble';
}

export function failureOfStatus(status: number): TemplatesFailure {
  return status === 401 || status === 403 || status === 404 || status === 410 ? 'refused' : 'serverTrouble';
}

export class TemplatesStore {
  private snapshot: TemplatesSnapshot;
  private readonly listeners = new Set<() => void>();
  private lastCacheJson: string;
  private loading: Promise<void> | null = null;

  constructor(private readonly deps: TemplatesDeps) {
    const cached = this.cachedTemplates();
    this.lastCacheJson = JSON.stringify(deps.settings.get().ownedTemplates ?? []);
    this.snapshot = { status: 'idle', items: [], owned: cached, failure: null };
  }

  getSnapshot = (): TemplatesSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  item(id: string): TemplateItem | undefined {
    return this.snapshot.items.find((i) => i.id === id);
  }

  /** The usable templates, most recently used first, as the menus list them. */
  ownedByLastUse(): SizeTemplate[] {
    return byLastUse(this.snapshot.owned, this.deps.settings.get().tiles);
  }

  ownedItem(id: string): SizeTemplate | undefined {
    return this.snapshot.owned.find((t) => t.id === id);
  }

  /** The valid size templates of the settings' cache. */
  private cachedTemplates(): SizeTemplate[] {
    const out: SizeTemplate[] = [];
    for (const record of this.deps.settings.get().ownedTemplates ?? []) {
      if (!isRecord(record) || record.kind !== 'size') continue;
      const def = templateFromListing(record);
      if (isSizeTemplate(def) && !out.some((t) => t.id === def.id)) out.push(def);
    }
    return out;
  }

  load(force = false): Promise<void> {
    if (this.loading) return this.loading;
    if (this.snapshot.status === 'ready' && !force) return Promise.resolve();
    this.set({ status: 'loading', failure: null });
    this.loading = this.fetch().finally(() => {
      this.loading = null;
    });
    return this.loading;
  }

  private async fetch(): Promise<void> {
    let answer: ApiResponse;
    try {
      answer = await this.deps.api.request({ method: 'GET', path: TEMPLATES_PATH });
    } catch (error) {
      this.fail(failureOf(error));
      return;
    }
    if (answer.status < 200 || answer.status >= 300) {
      this.fail(failureOfStatus(answer.status));
      return;
    }
    let body: unknown;
    try {
      if (answer.body.length > MAX_CATALOGUE_CHARS) throw new Error('catalogue too large');
      body = JSON.parse(answer.body);
    } catch {
      this.fail('serverTrouble');
      return;
    }
    const items = catalogueItems(body);
    this.set({ status: 'ready', failure: null, items, owned: this.usable(items) });
    this.writeCache();
  }

  private fail(failure: TemplatesFailure): void {
    this.deps.log?.('template.load.failed', { failure });
    this.set({ status: 'failed', failure, owned: this.snapshot.items.length ? this.snapshot.owned : this.cachedTemplates() });
  }

  private usable(items: readonly TemplateItem[]): SizeTemplate[] {
    const cfg = this.deps.storeConfig();
    return orderItems(items, cfg.featuredTemplateIds, cfg.showPlaceholders)
      .filter((i) => i.isSizeTemplate)
      .map((i) => i.definition as unknown as SizeTemplate);
  }

  /** Recomputes the usable list, as after a change of the remote configuration. */
  refreshOwnership(): void {
    if (this.snapshot.status !== 'ready') return;
    this.set({ owned: this.usable(this.snapshot.items) });
    this.writeCache();
  }

  /** The usable list goes to the settings, only when it differs from what was written last. */
  private writeCache(): void {
    const forSale = new Map(this.snapshot.items.map((i) => [i.id, i.forSale]));
    const records = this.snapshot.owned.slice(0, MAX_CACHED_TEMPLATES).map((t) => listingOf(t, forSale.get(t.id) ?? false));
    const json = JSON.stringify(records);
    if (json === this.lastCacheJson) return;
    this.lastCacheJson = json;
    const ownedTemplates = records as unknown as Record<string, unknown>[];
    this.deps.settings.update((s) => ({ ...s, ownedTemplates }));
  }

  private set(patch: Partial<TemplatesSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...patch };
    for (const l of [...this.listeners]) l();
  }
}
