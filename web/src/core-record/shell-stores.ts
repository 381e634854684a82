// Small stores of the interface shell: per-tab status, diagnostics, layout.
import type { EditorStatus } from '../editor/status';
import { SnapshotStore } from '../state';

/** What the status bar shows for a tab: the status its editor reports. */
export type TabStatus = EditorStatus;

function sameStatus(a: TabStatus | undefined, b: TabStatus): boolean {
  return a !== undefined && JSON.stringify(a) === JSON.stringify(b);
}

export class StatusStore extends SnapshotStore<ReadonlyMap<string, TabStatus>> {
  constructor() {
    super(new Map());
  }
  setStatus(tabId: string, status: TabStatus): void {
    if (sameStatus(this.get().get(tabId), status)) return;
    const next = new Map(this.get());
    next.set(tabId, status);
    this.set(next);
  }
  remove(tabId: string): void {
    if (!this.get().has(tabId)) return;
    const next = new Map(this.get());
    next.delete(tabId);
    this.set(next);
  }
}

export interface Diagnostics {
  openedFiles: string[];
  lastLink: string | null;
}

export class DiagnosticsStore extends SnapshotStore<Diagnostics> {
  constructor() {
    super({ openedFiles: [], lastLink: null });
  }
  addOpenedFiles(paths: string[]): void {
    const current = this.get();
    const fresh = paths.filter((p, i) => !current.openedFiles.includes(p) && paths.indexOf(p) === i);
    if (fresh.length) this.set({ ...current, openedFiles: [...current.openedFiles, ...fresh] });
  }
  setLastLink(link: string): void {
    this.set({ ...this.get(), lastLink: link });
  }
}

export type LayoutClass = 'compact' | 'medium' | 'regular';

export interface Layout {
  layout: LayoutClass;
  width: number;
  height: number;
  shortHeight: boolean;
}

export function layoutFor(width: number, height: number): Layout {
  return {
    layout: width < 600 ? 'compact' : width < 1024 ? 'medium' : 'regular',
    width,
    height,
    shortHeight: height < 500,
  };
}

export class LayoutStore extends SnapshotStore<Layout> {
  constructor() {
    super(layoutFor(1280, 800));
  }
  /** Takes the root's size in CSS pixels and the interface scale. */
  measure(cssWidth: number, cssHeight: number, uiScale: number): void {
    const next = layoutFor(cssWidth / uiScale, cssHeight / uiScale);
    const cur = this.get();
    if (
      next.layout === cur.layout &&
      next.shortHeight === cur.shortHeight &&
      Math.abs(next.width - cur.width) <= 1 &&
      Math.abs(next.height - cur.height) <= 1
    )
      return;
    this.set(next);
  }
}
