// The tab records the document manager publishes: start, PDF and chart tabs,
// with the notices shown above them and the save state of each chart.
import type { ChartDocument } from '../core';
import type { TabGarment } from '../garment/garment-record';

export type ReadOnlyReason = 'newerVersion' | 'incompleteFile' | 'openElsewhere' | 'lockUnavailable';
export type OpenFailReason = 'notChart' | 'newerCraft' | 'missing' | 'noPermission' | 'unexpected' | 'damaged';
export type SaveStateWord = 'saved' | 'saving' | 'failed' | 'conflict' | 'readOnly';

export type Notice =
  | { kind: 'readOnly'; reason: ReadOnlyReason; version: string | null }
  | { kind: 'openFailed'; name: string; reason: OpenFailReason; ext: string; path: string; backup: string | null }
  | { kind: 'saveFailed'; error: string; refusedBy?: 'app' }
  | { kind: 'folderBlocked'; problem: string; folder: string }
  | { kind: 'conflict'; loadFailed?: string }
  | { kind: 'broughtIn'; [field: string]: unknown };

export interface SaveInfo {
  state: SaveStateWord;
  lastSavedAt: number | null;
  savingSince: number | null;
  error: string | null;
}

interface TabBase {
  id: string;
  notice: Notice | null;
}

export interface StartTab extends TabBase {
  kind: 'start';
  step: string | null;
  restart: number;
}

export interface PdfTab extends TabBase {
  kind: 'pdf';
  path: string;
  fileName: string;
  name: string;
}

export interface ChartTab extends TabBase {
  kind: 'chart';
  doc: ChartDocument | null;
  /** The open garment (its pieces and the active one); null for a plain chart. */
  garment: TabGarment | null;
  loading: { startedAt: number; thumbUrl: string | null } | null;
  path: string | null;
  fileName: string;
  name: string;
  readOnly: ReadOnlyReason | null;
  save: SaveInfo;
  canRevert: boolean;
  unsaved: boolean;
  recoveryFailed: boolean;
  lastRecoveryAt: number | null;
  trackingLocked: boolean;
  pendingTool: string | null;
  firstChartTipsEligible: boolean;
  notesSourcePath: string | null;
}

export type Tab = StartTab | PdfTab | ChartTab;

export interface TabsSnapshot {
  tabs: readonly Tab[];
  activeId: string | null;
}

export const isChartTab = (tab: Tab | undefined | null): tab is ChartTab => tab?.kind === 'chart';

/** The active chart tab's garment as the piece commands see it. */
export function activeGarmentOf(snapshot: TabsSnapshot): { tabId: string; pieces: { key: string; loaded: boolean }[]; active: string } | null {
  const tab = snapshot.tabs.find((t) => t.id === snapshot.activeId);
  if (!isChartTab(tab) || !tab.doc || !tab.garment) return null;
  return { tabId: tab.id, pieces: tab.garment.pieces.map((p) => ({ key: p.key, loaded: p.doc !== null })), active: tab.garment.active };
}
