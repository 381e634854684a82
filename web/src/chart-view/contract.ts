// What the chart view reads of a chart tab and asks of the document manager.
// Shaped after the manager's published tab records so that its snapshot can
// be handed in as it stands; tests drive the view with a scripted one.
import type { ChartDocument } from '../core';

export type ChartReadOnlyReason = 'newerVersion' | 'incompleteFile' | 'openElsewhere' | 'lockUnavailable';

export interface ChartViewTab {
  id: string;
  kind: 'chart';
  name: string;
  doc: ChartDocument | null;
  loading: { startedAt: number; thumbUrl: string | null } | null;
  path: string | null;
  readOnly: ChartReadOnlyReason | null;
  recoveryFailed: boolean;
  lastRecoveryAt: number | null;
  trackingLocked: boolean;
  pendingTool: string | null;
  firstChartTipsEligible: boolean;
  notesSourcePath: string | null;
  /** The garment whose active piece the tab shows; absent or null for a plain chart. */
  garment?: {
    pieces: readonly { key: string; name: string; doc: ChartDocument | null }[];
    active: string;
  } | null;
}

/** The document manager's side of a chart view. Every call is optional so a partial manager still mounts. */
export interface ChartViewDocuments {
  saveChart?(id: string, options?: { force?: boolean; thumbnail?: boolean }): unknown;
  saveAs?(id: string): unknown;
  clearPendingTool?(id: string): void;
  setTrackingLocked?(id: string, locked: boolean): void;
  /** Which tool and zoom the chart was last viewed with (kept with its recovery entry). */
  noteView?(id: string, toolId: string, zoomPercent: number): void;
  /** Shows another piece of a garment tab. */
  setActivePiece?(id: string, key: string): boolean;
}
