/**
 * The chart document: one open chart with its selection, undo history and
 * open transactions. It is the only way the interface changes a chart.
 */
import {
  ChangeAccumulator,
  FieldsChange,
  condenseNotices,
  mergeFieldsChanges,
  type ChangeNotice,
  type ChangeRecord,
  type Edit,
  type EditContext,
  type EditState,
} from './changes';
import { ColorCensus } from './color-census';
import { CoreError } from './errors';
import { layerLimit, layerStackOf, openLayers, resolveActiveLayer, type LayersOutcome } from './layers';
import { letteringMarksOf, letteringRecordsOf } from './lettering';
import type { Pattern } from './model';
import { normalizeNoStitch } from './no-stitch';
import { backstitchOf, fractionalOf } from './object-stitches';
import { chartLimits, highestKey } from './pattern';
import { keepPackedCells, type PackedCellsKeeper } from './packed-cells';
import { NoStitchGuardChange, applyRouted, cellsWrittenBy, leafRecords } from './routing';
import { checkSelection, cutBounds, isEmptySelection, normalizeSelection, type Selection } from './selection';
import type { Rect } from './rect';

export type EditPhase = 'do' | 'undo' | 'redo';
export type HookPhase = EditPhase | 'revert';
export type SettleMode = 'commit' | 'cancel';

export interface HistoryEntry {
  readonly id: number;
  readonly label: string;
  readonly type: string;
  readonly edit: ChangeRecord;
  readonly mergeKey?: string;
}

export interface HistoryView {
  entries: { id: number; label: string; type: string }[];
  position: number;
}

export interface ChartDocumentOptions {
  readOnly?: boolean;
  /** Entries kept; unlimited when not given. */
  maxHistory?: number;
  /** The layer limit (the remote configuration's tuning value); 50 when not given or out of range. */
  maxLayers?: number;
}

export type ChangeListener = (notices: ChangeNotice[], document: ChartDocument) => void;
export type EditListener = (record: ChangeRecord, phase: EditPhase) => void;
export type EditHook = (record: ChangeRecord, phase: HookPhase, state: EditState) => void;

interface Frame {
  label: string;
  type: string;
  recorder: ChangeAccumulator;
}

/** Records that touch no squares need no no-stitch handling around them, and can still merge. */
const SQUARELESS = new Set(['fields', 'paletteSplice', 'paletteList', 'paletteEntry', 'selection', 'extension', 'pieceNames']);

function unwrapSquareless(record: ChangeRecord): ChangeRecord {
  if (
    record instanceof NoStitchGuardChange &&
    record.underIndices.length === 0 &&
    record.marksBefore === record.marksAfter &&
    leafRecords(record.inner).every((r) => SQUARELESS.has(r.kind))
  ) {
    return record.inner;
  }
  return record;
}

/**
 * The chart and its selection, as edits see them. A selection handed over
 * uncut (a float's, moved partly off the chart at every step) is cut to the
 * grid it was set on when first read, so a move copies no mask; its bounds
 * are found without cutting.
 */
class DocumentState implements EditState {
  private cut: Selection | null = null;
  private uncut: { selection: Selection; cols: number; rows: number; bounds?: Rect | null } | null = null;
  /** Counts the selections set (each a new one to anyone comparing them), read without cutting. */
  revision = 0;

  constructor(public pattern: Pattern) {}

  get selection(): Selection | null {
    const u = this.uncut;
    if (u) {
      this.uncut = null;
      const next = normalizeSelection(u.selection, u.cols, u.rows);
      this.cut = isEmptySelection(next) ? null : next;
    }
    return this.cut;
  }
  set selection(value: Selection | null) {
    if (this.uncut || value !== this.cut) this.revision++;
    this.uncut = null;
    this.cut = value;
  }

  setUncut(selection: Selection, bounds: Rect): void {
    const { cols, rows } = this.pattern.grid;
    this.revision++;
    this.cut = null;
    this.uncut = { selection, cols, rows, bounds };
  }

  /** The selection as it was set: one set uncut is handed back uncut (it may reach off the chart). */
  asSet(): Selection | null {
    return this.uncut ? this.uncut.selection : this.cut;
  }

  /** The selection's rectangle on the chart, or null when nothing is selected. */
  bounds(): Rect | null {
    const u = this.uncut;
    if (u) return u.bounds === undefined ? (u.bounds = cutBounds(u.selection, u.cols, u.rows)) : u.bounds;
    const s = this.cut;
    return s && !isEmptySelection(s) ? { col: s.col, row: s.row, cols: s.cols, rows: s.rows } : null;
  }
}

export class ChartDocument {
  private readonly state: DocumentState;
  private readOnlyFlag: boolean;
  private freezes = 0;
  private entries: HistoryEntry[] = [];
  private position = 0;
  private frames: Frame[] = [];
  private nextEntryId = 1;
  private mergeKey: string | undefined;
  private savedId = 0;
  private baseId = 0;
  private readonly maxHistory: number;
  private readonly maxLayers: number;
  private nextKey: number;
  private fallbackKey = 1;
  private revisionCount = 0;
  private lastDirty = false;
  private historyCache: HistoryView | null = null;
  private rememberedLayer: string | null = null;
  private readonly changeListeners = new Set<ChangeListener>();
  private readonly editListeners = new Set<EditListener>();
  private readonly structuralListeners = new Set<EditListener>();
  private readonly settlementListeners = new Set<(mode: SettleMode) => void>();
  private hook: EditHook | null = null;
  private beforeWrite: (() => void) | null = null;
  private readonly context: EditContext;
  /** Squares per colour, kept per band of rows, for questions asked after every edit. */
  readonly census = new ColorCensus();
  /** What reading the chart's stored layers found (null when they were used as they stood). */
  readonly layersOutcome: LayersOutcome | null;
  /** The packed forms of the chart's cell lists that saves share until a list is written. */
  private readonly packed: PackedCellsKeeper;

  constructor(pattern: Pattern, options: ChartDocumentOptions = {}) {
    this.state = new DocumentState(pattern);
    this.readOnlyFlag = options.readOnly ?? false;
    this.maxHistory = options.maxHistory !== undefined && options.maxHistory >= 0 ? Math.floor(options.maxHistory) : Infinity;
    this.maxLayers = layerLimit(options.maxLayers);
    this.nextKey = highestKey(pattern) + 1;
    // Every grid-bound record is read once, here, into its live form.
    normalizeNoStitch(pattern);
    letteringMarksOf(pattern);
    letteringRecordsOf(pattern);
    fractionalOf(pattern);
    backstitchOf(pattern);
    this.layersOutcome = openLayers(pattern);
    this.packed = keepPackedCells(pattern);
    this.context = {
      allocatePaletteKey: () => this.newPaletteKey(),
      notePaletteKey: (key) => this.notePaletteKey(key),
      activeLayerId: () => this.rememberedLayer,
      setActiveLayer: (id) => {
        this.rememberedLayer = id;
      },
      maxLayers: this.maxLayers,
    };
  }

  get pattern(): Pattern {
    return this.state.pattern;
  }
  get selection(): Selection | null {
    return this.state.selection;
  }
  /** Changes whenever another selection is set (the same one read twice keeps it), without cutting a selection set uncut. */
  get selectionRevision(): number {
    return this.state.revision;
  }
  /**
   * The selection as it was set, without cutting one set uncut: its mask may
   * reach off the chart, so it is only for readers that cut as they go (the
   * renderer's tint and outline). Null when nothing is selected.
   */
  get selectionAsSet(): Selection | null {
    return this.state.asSet();
  }
  /** The selection's rectangle on the chart (null when nothing is selected), without cutting a selection set uncut. */
  get selectionBounds(): Rect | null {
    return this.state.bounds();
  }
  /** How many squares of the chart hold a colour (0: the empty squares). */
  colorCount(key: number): number {
    return this.census.count(this.state.pattern, key);
  }
  get revision(): number {
    return this.revisionCount;
  }
  get readOnly(): boolean {
    return this.readOnlyFlag;
  }
  get mutationsFrozen(): boolean {
    return this.freezes > 0;
  }
  get inTransaction(): boolean {
    return this.frames.length > 0;
  }
  get canUndo(): boolean {
    return this.frames.length === 0 && this.position > 0;
  }
  get canRedo(): boolean {
    return this.frames.length === 0 && this.position < this.entries.length;
  }
  private get topId(): number {
    return this.position > 0 ? this.entries[this.position - 1]!.id : this.baseId;
  }
  get dirty(): boolean {
    if (this.frames.some((f) => !f.recorder.isEmpty)) return true;
    return this.topId !== this.savedId;
  }
  get history(): HistoryView {
    this.historyCache ??= {
      entries: this.entries.map((e) => ({ id: e.id, label: e.label, type: e.type })),
      position: this.position,
    };
    return this.historyCache;
  }
  get activeLayerId(): string | null {
    return resolveActiveLayer(layerStackOf(this.state.pattern), this.rememberedLayer);
  }

  setReadOnly(flag: boolean): void {
    this.readOnlyFlag = flag;
  }

  // -------------------------------------------------------------------------
  // Guards

  private checkNotFrozen(): void {
    if (this.freezes > 0) throw new CoreError('READ_ONLY', 'This document is leaving.');
  }
  private checkWritable(): void {
    this.checkNotFrozen();
    if (this.readOnlyFlag) throw new CoreError('READ_ONLY', 'This document is read-only.');
  }

  // -------------------------------------------------------------------------
  // Running edits

  execute(edit: Edit, options: { mergeKey?: string } = {}): boolean {
    this.checkWritable();
    const { mergeKey } = options;
    if (mergeKey !== this.mergeKey) this.endMergeGroup();
    this.beforeWrite?.();
    const routed = applyRouted(edit, this.state, this.context);
    if (!routed) return false;
    const record = unwrapSquareless(routed);
    this.tell(record, 'do');
    const notices: ChangeNotice[] = [];
    record.describe(notices);
    const frame = this.frames[this.frames.length - 1];
    if (frame) {
      frame.recorder.add(record);
    } else {
      const top = this.entries[this.position - 1];
      const merges =
        mergeKey !== undefined &&
        mergeKey === this.mergeKey &&
        top !== undefined &&
        top.mergeKey === mergeKey &&
        top.id !== this.savedId &&
        this.position === this.entries.length &&
        top.type === edit.type &&
        top.edit instanceof FieldsChange &&
        record instanceof FieldsChange;
      if (merges) {
        this.entries[this.position - 1] = { ...top, id: this.nextEntryId++, edit: mergeFieldsChanges(top.edit as FieldsChange, record) };
        this.historyCache = null;
      } else {
        this.push({ label: edit.label, type: edit.type, edit: record, ...(mergeKey !== undefined ? { mergeKey } : {}) });
      }
      this.mergeKey = mergeKey;
      notices.push({ kind: 'history' });
    }
    this.emit(notices);
    return true;
  }

  private push(entry: Omit<HistoryEntry, 'id'>): void {
    this.entries.length = this.position;
    this.entries.push({ ...entry, id: this.nextEntryId++ });
    this.position = this.entries.length;
    while (this.entries.length > this.maxHistory) {
      const dropped = this.entries.shift()!;
      this.baseId = dropped.id;
      this.position--;
    }
    this.historyCache = null;
  }

  private tell(record: ChangeRecord, phase: HookPhase): void {
    this.forgetWrittenCells(record);
    this.hook?.(record, phase, this.state);
    const listenerPhase: EditPhase = phase === 'revert' ? 'undo' : phase;
    for (const l of [...this.editListeners]) l(record, listenerPhase);
    if (record.structural) for (const l of [...this.structuralListeners]) l(record, listenerPhase);
  }

  /** Drops the packed bands of the squares the record has just written. */
  private forgetWrittenCells(record: ChangeRecord): void {
    const { pattern } = this.state;
    const { cols } = pattern.grid;
    const written = cellsWrittenBy(record);
    for (const list of written.lists) this.packed.forget(list);
    if (written.flat === null) this.packed.forget(pattern.cells);
    else this.packed.forget(pattern.cells, cols, written.flat);
    if (written.layers === null) {
      this.packed.forgetAll();
      return;
    }
    const stack = written.layers.size > 0 ? layerStackOf(pattern) : undefined;
    for (const [id, rect] of written.layers) {
      const layer = stack?.get(id);
      if (layer?.kind === 'stitch') this.packed.forget(layer.cells, cols, rect);
      else this.packed.forgetAll();
    }
  }

  endMergeGroup(): void {
    this.mergeKey = undefined;
  }

  // -------------------------------------------------------------------------
  // History

  private stepBack(notices: ChangeNotice[]): void {
    const entry = this.entries[this.position - 1]!;
    this.beforeWrite?.();
    entry.edit.revert(this.state);
    this.position--;
    this.tell(entry.edit, 'undo');
    entry.edit.describe(notices);
  }

  private stepForward(notices: ChangeNotice[]): void {
    const entry = this.entries[this.position]!;
    this.beforeWrite?.();
    entry.edit.reapply(this.state);
    this.position++;
    this.tell(entry.edit, 'redo');
    entry.edit.describe(notices);
  }

  undo(): boolean {
    this.checkNotFrozen();
    this.endMergeGroup();
    if (!this.canUndo) return false;
    const notices: ChangeNotice[] = [];
    this.stepBack(notices);
    this.historyCache = null;
    notices.push({ kind: 'history' });
    this.emit(notices);
    return true;
  }

  redo(): boolean {
    this.checkNotFrozen();
    this.endMergeGroup();
    if (!this.canRedo) return false;
    const notices: ChangeNotice[] = [];
    this.stepForward(notices);
    this.historyCache = null;
    notices.push({ kind: 'history' });
    this.emit(notices);
    return true;
  }

  goTo(position: number): boolean {
    this.checkNotFrozen();
    this.endMergeGroup();
    if (this.frames.length > 0) return false;
    const target = Math.min(this.entries.length, Math.max(0, Math.trunc(Number.isFinite(position) ? position : 0)));
    if (target === this.position) return false;
    const notices: ChangeNotice[] = [];
    while (this.position > target) this.stepBack(notices);
    while (this.position < target) this.stepForward(notices);
    this.historyCache = null;
    notices.push({ kind: 'history' });
    this.emit(notices);
    return true;
  }

  // -------------------------------------------------------------------------
  // Transactions

  beginTransaction(label: string, type = 'transaction'): void {
    this.checkWritable();
    this.endMergeGroup();
    this.frames.push({ label, type, recorder: new ChangeAccumulator() });
    if (this.frames.length === 1) this.emit([{ kind: 'history' }]);
  }

  commit(): boolean {
    this.checkNotFrozen();
    const frame = this.frames.pop();
    if (!frame) throw new CoreError('NO_TRANSACTION', 'commit() called with no open transaction.');
    const result = frame.recorder.finish();
    const parent = this.frames[this.frames.length - 1];
    if (result) {
      if (parent) parent.recorder.add(result);
      else this.push({ label: frame.label, type: frame.type, edit: result });
    }
    if (!parent) this.emit([{ kind: 'history' }]);
    return result !== null;
  }

  cancel(): void {
    this.checkNotFrozen();
    const frame = this.frames.pop();
    if (!frame) throw new CoreError('NO_TRANSACTION', 'cancel() called with no open transaction.');
    const notices = this.revertFrame(frame);
    if (this.frames.length === 0) notices.push({ kind: 'history' });
    this.emit(notices);
  }

  rollback(): void {
    this.checkNotFrozen();
    const frame = this.frames[this.frames.length - 1];
    if (!frame) throw new CoreError('NO_TRANSACTION', 'rollback() called with no open transaction.');
    this.emit(this.revertFrame(frame));
    frame.recorder = new ChangeAccumulator();
  }

  private revertFrame(frame: Frame): ChangeNotice[] {
    const notices: ChangeNotice[] = [];
    const result = frame.recorder.finish();
    if (result) {
      this.beforeWrite?.();
      result.revert(this.state);
      this.tell(result, 'revert');
      result.describe(notices);
    }
    return notices;
  }

  retitleTransaction(label: string, type?: string): void {
    const frame = this.frames[this.frames.length - 1];
    if (!frame) return;
    frame.label = label;
    if (type !== undefined) frame.type = type;
  }

  // -------------------------------------------------------------------------
  // Settling and freezing

  settleTransactions(mode: SettleMode = 'commit'): void {
    for (const l of [...this.settlementListeners]) l(mode);
    while (this.frames.length > 0) {
      if (mode === 'commit') this.commit();
      else this.cancel();
    }
    this.endMergeGroup();
  }

  freezeMutations(mode: SettleMode = 'commit'): () => void {
    this.settleTransactions(mode);
    this.freezes++;
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.freezes--;
    };
  }

  beforeTransactionSettlement(listener: (mode: SettleMode) => void): () => void {
    this.settlementListeners.add(listener);
    return () => this.settlementListeners.delete(listener);
  }

  // -------------------------------------------------------------------------
  // Selection, active layer, palette keys, saving

  setSelection(selection: Selection | null): void {
    this.checkNotFrozen();
    this.endMergeGroup();
    const { cols, rows } = this.state.pattern.grid;
    const next = selection ? normalizeSelection(selection, cols, rows) : null;
    // Normalizing always makes a mask of its own, so the caller's is never kept.
    const value = next && !isEmptySelection(next) ? next : null;
    if (value === null && this.state.bounds() === null) return;
    this.state.selection = value;
    this.emit([{ kind: 'selection' }]);
  }

  /**
   * Sets a selection as it stands, cut to the chart only when someone reads
   * it: for a float that moves its selection at every step. The caller hands
   * the mask over and never changes it.
   */
  setSelectionUncut(selection: Selection): void {
    this.checkNotFrozen();
    this.endMergeGroup();
    checkSelection(selection);
    const { cols, rows } = this.state.pattern.grid;
    const bounds = cutBounds(selection, cols, rows);
    if (bounds === null) {
      this.setSelection(null);
      return;
    }
    this.state.setUncut(selection, bounds);
    this.emit([{ kind: 'selection' }]);
  }

  setActiveLayer(id: string): boolean {
    this.checkNotFrozen();
    this.endMergeGroup();
    const stack = layerStackOf(this.state.pattern);
    if (!stack?.get(id) || this.activeLayerId === id) return false;
    this.rememberedLayer = id;
    this.emit([{ kind: 'layers' }]);
    return true;
  }

  newPaletteKey(): number {
    this.checkNotFrozen();
    if (this.nextKey <= chartLimits.maxKey) return this.nextKey++;
    const used = new Set(this.state.pattern.palette.map((e) => e.key));
    for (let k = this.fallbackKey; k <= chartLimits.maxKey; k++) {
      if (!used.has(k)) {
        this.fallbackKey = k + 1;
        return k;
      }
    }
    throw new CoreError('PALETTE_KEYS_EXHAUSTED', 'All palette keys are in use.');
  }

  private notePaletteKey(key: number): void {
    if (key >= this.nextKey) this.nextKey = key + 1;
  }

  markSaved(): void {
    this.endMergeGroup();
    this.savedId = this.topId;
    this.emit([]);
  }

  // -------------------------------------------------------------------------
  // Listeners

  subscribe(listener: ChangeListener): () => void {
    this.changeListeners.add(listener);
    return () => this.changeListeners.delete(listener);
  }
  onEdit(listener: EditListener): () => void {
    this.editListeners.add(listener);
    return () => this.editListeners.delete(listener);
  }
  onStructuralEdit(listener: EditListener): () => void {
    this.structuralListeners.add(listener);
    return () => this.structuralListeners.delete(listener);
  }
  setEditHook(hook: EditHook | null): void {
    this.hook = hook;
  }
  /** Called just before an edit, undo, redo or cancel writes the chart: the chart read there is still the one before that write. */
  setBeforeWriteHook(hook: (() => void) | null): void {
    this.beforeWrite = hook;
  }

  private emit(notices: ChangeNotice[]): void {
    const dirty = this.dirty;
    if (dirty !== this.lastDirty) {
      this.lastDirty = dirty;
      notices.push({ kind: 'dirty' });
    }
    if (notices.length === 0) return;
    const condensed = condenseNotices(notices);
    this.census.note(condensed);
    this.revisionCount++;
    for (const listener of [...this.changeListeners]) {
      try {
        listener(condensed, this);
      } catch (err) {
        // A failing view must not break the document; its error surfaces on its own.
        queueMicrotask(() => {
          throw err;
        });
      }
    }
  }
}
