/**
 * What the editor gets from the shell. The chart view's editor host fills
 * these in; the editor never reaches the shell's core record itself. Inputs
 * that belong to later features are typed loosely here and narrowed by them.
 */
import type { ProgressStore } from '../progress';
import type { CommandRegistry } from '../commands';
import type { ChartDocument } from '../core';
import type { MenuSourceEntry } from '../menus';
import type { ToastAction, ToastInput } from '../overlays';
import type { Theme } from '../render';
import type { ToolId } from './ui-store';
import type { EditorStatus } from './status';
import type { SmartSelectTools } from '../smart-select';
export type { EditorStatus };

export type { Lookup } from '../strings';
import type { Lookup, MessageVars } from '../strings';
export type { MessageVars };

/** Toasts go to the shell's overlays in their own shape. */
export type HostToast = ToastInput;
export type HostToastAction = ToastAction;

/** A chart menu for the shell's menu layer: source entries it resolves against the command registry. */
export interface HostContextMenu { x: number; y: number; label: string; entries: MenuSourceEntry[]; returnFocus: HTMLElement | null }

/**
 * The command registry as the editor uses it: runs a command by id, and, when
 * the host hands the whole registry, holds the editor's commands while it is active.
 */
export type HostCommands = Pick<CommandRegistry, 'execute'> &
  Partial<Pick<CommandRegistry, 'register' | 'get' | 'beforeExecute' | 'notifyStateChanged'>>;

export interface EditorSettings {
  fingerInput: 'auto' | 'draw' | 'navigate';
  wheel: 'scroll' | 'zoom';
  density?: string;
  scale?: number;
  [key: string]: unknown;
}

/** The progress store with the chart's key (progress tracking). */
export interface HostProgress {
  /** A tap on a square while tracking holds the chart. */
  tap?(square: { col: number; row: number }): void;
  canUndo?(): boolean;
  canRedo?(): boolean;
  undo?(): void;
  redo?(): void;
}

export interface EditorHostInputs {
  // The chart
  doc: ChartDocument;
  docId: string;
  readOnly: boolean;
  readOnlyMessage?: string;
  /** The host shows its own read-only notice. */
  hideReadOnlyBanner?: boolean;
  // Interface
  uiMode: 'simple' | 'advanced';
  settings: EditorSettings;
  renderTheme?: Partial<Theme>;
  platform?: string;
  formatShortcut?: (shortcut: string) => string;
  t: Lookup;
  commands?: HostCommands;
  active: boolean;
  onStatus?: (status: EditorStatus | null) => void;
  /** Shown below the canvas: the host's notices, then its guidance. */
  canvasNotices?: unknown;
  canvasGuidance?: unknown;
  claimNotesHint?: () => boolean;
  // Tools and tracking
  /** A tool the host asks for once; `outline` starts the add-outline flow. */
  pendingTool?: ToolId | 'outline' | null;
  onPendingToolConsumed?: () => void;
  onTrackingLockChange?: (locked: boolean) => void;
  progress?: HostProgress;
  trackProgressCharts?: boolean;
  /** Where worked rows are kept, and the chart's key and name there (its path, or its id before the first save). */
  progressStore?: ProgressStore;
  progressSubject?: { key: string; name: string };
  // Menus and toasts
  showContextMenu?: (menu: HostContextMenu) => void;
  selectionMenu?: readonly string[];
  pieceMenu?: readonly string[];
  textMenu?: readonly string[];
  showToast?: (toast: HostToast) => void;
  /** Asks a yes-or-no question in the program's own dialog; answers true for yes. */
  ask?: (question: { title: string; detail?: string; yes: string; no: string; danger?: boolean }) => Promise<boolean>;
  panelToggleInChrome?: boolean;
  // Settings with setters
  instructionFormatDefault?: unknown;
  onInstructionFormatDefault?: (format: unknown) => void;
  readAloud?: unknown;
  savedGradients?: unknown;
  spotlightColor?: { value: { r: number; g: number; b: number } | null; onChange: (value: { r: number; g: number; b: number } | null) => void };
  // Services of later features
  systemPicture?: unknown;
  pickTracingPhoto?: unknown;
  lettering?: unknown;
  library?: unknown;
  fonts?: unknown;
  clipArt?: unknown;
  store?: unknown;
  materials?: unknown;
  /** The image tools' smart selection; absent where it is not offered. */
  smartSelect?: SmartSelectTools | null;
  /** The chart's share record: its pattern test and tester notes, and its follow on a phone. */
  share?: import('../share').EditorShareRecord;
  garmentOverview?: unknown;
  openUrl?: (url: string) => void;
  // Remote configuration tuning and switches
  enhance?: unknown;
  enhanceStrengths?: unknown;
  outline?: { maxWidth: number; minShapeArea: number };
  colorCheck?: unknown;
  /** The skein and swatch photo tools' tuning (`skeinMatch`, `gaugePhoto`). */
  skeinMatch?: unknown;
  gaugePhoto?: unknown;
  yarnCloseness?: unknown;
  yarnLibrary?: unknown;
  /** The user's own yarn ("My yarn") and the remote configuration's `stash` block. */
  stash?: unknown;
  stashSettings?: unknown;
  /** Where a wrong shade detail of the yarn library is reported (checked by the host). */
  yarnCorrectionUrl?: string;
  finishedMinCellPx?: number;
  finishedRedesign?: boolean;
  layers?: unknown;
  colorwaysEnabled?: boolean;
  gradientsEnabled?: boolean;
  objectEffectsEnabled?: boolean;
}

export const DEFAULT_EDITOR_SETTINGS: EditorSettings = Object.freeze({ fingerInput: 'auto', wheel: 'scroll' }) as EditorSettings;
