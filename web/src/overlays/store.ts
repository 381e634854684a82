// The overlays store: everything shown above the screens (context menu,
// dialogs, the palette flag, toasts, announcements) and a few one-shot
// requests between views, in one immutable snapshot per window.
import { SnapshotStore } from '../state';

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface ToastInput {
  message: string;
  kind?: 'success' | 'info' | 'error';
  action?: ToastAction;
  durationMs?: number;
}

export interface Toast extends ToastInput {
  id: number;
}

/** An open dialog: its kind and whatever that kind needs. */
export interface DialogRecord {
  kind: string;
  [field: string]: unknown;
}

/** A context menu waiting to be drawn; its entries are resolved menu items. */
export interface ContextMenuRequest {
  x: number;
  y: number;
  entries: readonly unknown[];
  label?: string;
  returnFocus?: HTMLElement | null;
}

export interface OpenContextMenu extends ContextMenuRequest {
  id: number;
}

export interface Overlays {
  contextMenu: OpenContextMenu | null;
  dialogs: readonly DialogRecord[];
  palette: boolean;
  canvasFocus: { tabId: string; seq: number } | null;
  firstChartTips: { tabId: string; seq: number } | null;
  toasts: readonly Toast[];
  announcement: { id: number; text: string } | null;
  renamingTabId: string | null;
  startIntent: { projectId: string; seq: number } | null;
  /** The finished-garment view: one open state for every garment tab of the window. */
  finishedGarment: boolean;
  /** Garment sets whose "combine them" banner was answered; kept until the app restarts. */
  combineDismissed: readonly string[];
}

export const MAX_TOASTS = 4;

export type CloseUnsavedAnswer = 'saveElsewhere' | 'close' | 'cancel';
export type SaveChangesAnswer = 'save' | 'discard' | 'cancel';
export type ChartOrPictureAnswer = 'chart' | 'picture' | 'cancel';

export interface SaveChangesItem {
  id: string;
  name: string;
  isNew: boolean;
  /** Pieces of a garment file. */
  pieces?: number;
}

/** Settles once: the first answer wins, later ones are ignored. */
function once<T>(resolve: (value: T) => void): (value: T) => void {
  let settled = false;
  return (value) => {
    if (settled) return;
    settled = true;
    resolve(value);
  };
}

function answerCancel(dialog: DialogRecord): void {
  if (typeof dialog.resolve === 'function') (dialog.resolve as (answer: string) => void)('cancel');
}

export class OverlaysStore extends SnapshotStore<Overlays> {
  private seq = 0;

  constructor() {
    super({
      contextMenu: null,
      dialogs: [],
      palette: false,
      canvasFocus: null,
      firstChartTips: null,
      toasts: [],
      announcement: null,
      renamingTabId: null,
      startIntent: null,
      finishedGarment: false,
      combineDismissed: [],
    });
  }

  private patch(change: Partial<Overlays>): void {
    this.set({ ...this.get(), ...change });
  }

  focusChart(tabId: string): void {
    this.patch({ canvasFocus: { tabId, seq: ++this.seq }, contextMenu: null, palette: false });
  }

  /** Clears the request only if it is still the one with that number. */
  consumeCanvasFocus(seq: number): void {
    if (this.get().canvasFocus?.seq === seq) this.patch({ canvasFocus: null });
  }

  showFirstChartTips(tabId: string): void {
    this.patch({ firstChartTips: { tabId, seq: ++this.seq } });
  }

  setRenaming(tabId: string | null): void {
    this.patch({ renamingTabId: tabId });
  }

  setFinishedGarment(open: boolean): void {
    if (this.get().finishedGarment !== open) this.patch({ finishedGarment: open });
  }

  dismissCombine(setKey: string): void {
    const now = this.get().combineDismissed;
    if (!now.includes(setKey)) this.patch({ combineDismissed: [...now, setKey] });
  }

  setStartIntent(projectId: string | null): void {
    this.patch({ startIntent: projectId === null ? null : { projectId, seq: ++this.seq } });
  }

  showContextMenu(menu: ContextMenuRequest): void {
    this.patch({ contextMenu: { ...menu, id: ++this.seq } });
  }

  closeContextMenu(): void {
    if (this.get().contextMenu) this.patch({ contextMenu: null });
  }

  /** Replaces an open dialog of the same kind; the others keep their order. */
  openDialog(dialog: DialogRecord): void {
    const current = this.get();
    const replaced = current.dialogs.filter((d) => d.kind === dialog.kind);
    this.patch({
      dialogs: [...current.dialogs.filter((d) => d.kind !== dialog.kind), dialog],
      contextMenu: null,
      palette: false,
    });
    replaced.forEach(answerCancel);
  }

  closeDialog(kind: string): void {
    const current = this.get();
    const closing = current.dialogs.filter((d) => d.kind === kind);
    if (!closing.length) return;
    this.patch({ dialogs: current.dialogs.filter((d) => d.kind !== kind) });
    // A question closed without a choice answers "cancel".
    closing.forEach(answerCancel);
  }

  isDialogOpen(kind?: string): boolean {
    const dialogs = this.get().dialogs;
    return kind === undefined ? dialogs.length > 0 : dialogs.some((d) => d.kind === kind);
  }

  setPalette(open: boolean): void {
    this.patch({ palette: open, contextMenu: null });
  }

  /** Queues a toast; at most four wait, the newest kept. Returns its id. */
  showToast(toast: ToastInput): number {
    const id = ++this.seq;
    this.patch({ toasts: [...this.get().toasts, { ...toast, id }].slice(-MAX_TOASTS) });
    return id;
  }

  dismissToast(id: number): void {
    const toasts = this.get().toasts;
    if (toasts.some((t) => t.id === id)) this.patch({ toasts: toasts.filter((t) => t.id !== id) });
  }

  /** A polite message for screen readers. */
  announce(text: string): void {
    this.patch({ announcement: { id: ++this.seq, text } });
  }

  confirmCloseUnsaved(name: string): Promise<CloseUnsavedAnswer> {
    return new Promise((resolve) => this.openDialog({ kind: 'closeUnsaved', name, resolve: once(resolve) }));
  }

  confirmSaveChanges(items: readonly SaveChangesItem[]): Promise<SaveChangesAnswer> {
    return new Promise((resolve) => this.openDialog({ kind: 'saveChanges', items: [...items], resolve: once(resolve) }));
  }

  askChartOrPicture(fileName: string): Promise<ChartOrPictureAnswer> {
    return new Promise((resolve) => this.openDialog({ kind: 'chartPhotoQuestion', fileName, resolve: once(resolve) }));
  }
}
