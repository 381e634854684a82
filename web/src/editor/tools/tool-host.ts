/**
 * What a tool may read and do, and how a tool joins the editor. Tools see
 * this narrow host (the document, the view, the selection, the UI store and
 * the few editor steps they need), never the editor's controller itself; the
 * controller implements it and reaches tools only through the registry.
 */
import type { ChangeNotice, ChartDocument, Edit, Selection } from '../../core';
import type { ClipboardHolder } from '../canvas/clipboard-holder';
import type { PaintHint } from '../canvas/paint-layer';
import type { EditorRenderer } from '../canvas/renderer-link';
import type { Contact, PointerSession, SquareHit } from '../canvas/session';
import type { EditorHostInputs, HostToastAction, MessageVars } from '../host';
import type { ToolId, UiStore } from '../ui-store';

/** Steps tools add in front of the editor's own. */
export interface ToolHooks {
  undo: (() => boolean)[];
  redo: (() => boolean)[];
  escape: (() => boolean)[];
  /** Contact dispatch steps before the paint tools; answering a session (or null for "handled, no session") stops. */
  contact: ((contact: Contact, hit: SquareHit) => PointerSession | null | undefined)[];
  /** Arrow keys before the keyboard cursor moves; answering true stops (a float or selection moved). */
  arrow: ((dx: number, dy: number, shift: boolean, extendingSelection: boolean) => boolean)[];
  /** Told of the document's changes after the controller has followed them. */
  notices: ((notices: ChangeNotice[]) => void)[];
  /** Told of every hover move (null when the pointer leaves the chart). */
  hover: ((hit: SquareHit | null) => void)[];
}

/** The floating piece (a lifted selection or a paste) as the selection tools hand it to the editor. */
export interface FloatHandle {
  place(): void;
  cancel(): void;
  /** Hands a newly attached renderer what the float draws over the chart, if anything. */
  show?(): void;
  /**
   * The selection as the float shows it, when that differs from the chart's
   * (a lifted selection moved over an edge keeps its whole mask, shared, and
   * the renderer cuts it to the chart); null for the chart's own.
   */
  shownSelection?(): Selection | null;
}

type Square = { col: number; row: number };

export interface ToolHost {
  readonly doc: ChartDocument;
  readonly store: UiStore;
  readonly props: EditorHostInputs;
  readonly hooks: ToolHooks;
  readonly clipboard: ClipboardHolder;
  /** Tells what follows a floating piece that it changed (nothing in the chart did). */
  floatChanged(): void;
  /** What a tool keeps between calls for this editor (a dialog's remembered view, a pending insert). */
  readonly toolMemory: Map<string, unknown>;
  /** Hands the renderer the display settings again (after a change kept outside the store). */
  applyDisplay?(): void;
  readonly advanced: boolean;
  renderer: EditorRenderer | null;
  float: FloatHandle | null;
  /** A removed piece the next undo may bring back (the tools keep its record). */
  removedPiece: unknown;
  lastPainted: Square | null;
  hovered: Square | null;
  lastTapped: Square | null;

  t(key: string, vars?: MessageVars): string;
  cellsText(count: number): string;
  colorName(key: number): string;

  canEdit(): boolean;
  editBlockedReasonKey(): string;
  /** True (after saying why) when editing is not allowed now. */
  blockedEdit(options?: { allowWhileTracking?: boolean }): boolean;
  /** Runs work in one transaction; a throw cancels it. Answers whether the chart changed. */
  run(label: string, type: string, work: () => void, options?: { settleFloatAfter?: boolean }): boolean;
  /** Executes one edit under a label; answers whether the chart changed. */
  perform(edit: Edit, label: string, options?: { mergeKey?: string; allowWhileTracking?: boolean }): boolean;
  /** Inside a paint session's transaction: work joins it and names it; otherwise a step of its own. */
  applyInStep(label: string, type: string, work: () => void): boolean;
  /** The editor's clock (ms). */
  now(): number;
  /** The id of the history entry an undo would take back, or null. */
  historyHead(): number | null;
  /** Undoes only when the last step is exactly the given entry. */
  undoIfHead(entryId: number | null): boolean;
  /** Layer refusals become explanatory toasts; answers whether the error was one. */
  explainRefusal(err: unknown): boolean;
  /** Makes a stitch layer active for painting; false (after a hint) when painting is blocked. */
  routeForPainting(): boolean;
  showPaintHint(hint: PaintHint): void;
  fillWithAddedColor(squares: number[]): void;

  placeFloat(): void;
  cancelFloat(): void;
  setTool(tool: ToolId, options?: { keepPanel?: boolean }): void;
  zoomFit(): void;
  viewCentre(): Square;

  toast(message: string, action?: HostToastAction, options?: { durationMs?: number }): void;
  undoToast(message: string): void;
  announce(text: string): void;
  writeSystemText(text: string): Promise<boolean>;
}

/** How a tool acts on one square: explicitly chosen (not a held modifier), and a fill everywhere. */
export interface SquareAction {
  explicit: boolean;
  everywhere: boolean;
}

/** A tool plugged into one editor. */
export interface ToolBinding {
  /** A pointer session for a press on the chart with one of the unit's tools (`tool` says which). */
  start?(tool: ToolId, contact: Contact, hit: SquareHit): PointerSession | null;
  /** The tool acting on one square (Enter at the keyboard cursor, a menu's "fill here"). */
  at?(tool: ToolId, col: number, row: number, how: SquareAction): void | boolean;
}

/** One registered tool: the rail's tools it serves, and how it plugs into an editor. */
export interface ToolUnit {
  readonly ids: readonly ToolId[];
  /** Called once per editor: adds the unit's steps to the host's hooks and answers its start and square action. */
  install(host: ToolHost): ToolBinding;
}
