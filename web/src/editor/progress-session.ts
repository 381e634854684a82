/**
 * Progress tracking for the open chart: the rows the written instructions
 * give, the tracker on the chart's record, the overlay on the canvas, taps
 * and keys that move the place, and the record following chart edits (with
 * the record before and after kept beside each edit for its undo and redo).
 */
import type { ChangeRecord } from '../core';
import { isWorkedInRows } from '../core';
import type { RowPlan } from '../instructions';
import { emptyRecord, isBlank, MAX_PROGRESS_TOTAL, place, ProgressTracker, type ProgressRecord, type ProgressStore, type ProgressUnit } from '../progress';
import type { ProgressOverlay, StartCorner } from '../render';
import type { EditorController } from './canvas/controller';
import type { HostProgress } from './host';
import { followEdit, type LineMapping } from './progress-follow';
import { instructionsOutcome, outcomeNow, type InstructionRows, type InstructionsOutcome } from './panels/instructions-view';

/** How long after the last change the rows are written again. */
export const PROGRESS_REGENERATE_MS = 250;

type OverlayUnit = 'rows' | 'columns' | 'peyote' | 'diagonals';

/** Where each row sits on the chart, in the overlay's terms. */
export function overlayUnitOf(rows: readonly RowPlan[], craft: string): OverlayUnit {
  if (craft === 'c2c') return 'diagonals';
  if (rows.length > 0 && rows.every((r) => r.chartCol !== undefined)) return 'columns';
  if (rows.some((r) => r.columnParity !== undefined)) return 'peyote';
  return 'rows';
}

export function overlayValue(row: RowPlan, unit: OverlayUnit): number {
  switch (unit) {
    case 'diagonals':
      return row.number;
    case 'columns':
      return row.chartCol!;
    case 'peyote':
      return (row.chartRow ?? 0) * 2 + (row.columnParity ?? 0);
    default:
      return row.chartRow ?? row.number - 1;
  }
}

/** The diagonal a square lies on, counted from the start corner (1 first). */
export function diagonalOf(col: number, row: number, cols: number, rows: number, corner: StartCorner): number {
  const r = corner.startsWith('bottom') ? rows - 1 - row : row;
  const c = corner.endsWith('Right') ? cols - 1 - col : col;
  return r + c + 1;
}

/** The row a tap on a square goes to, or -1. */
export function rowAtSquare(rows: readonly RowPlan[], unit: OverlayUnit, square: { col: number; row: number }, grid: { cols: number; rows: number }, corner: StartCorner): number {
  if (unit === 'diagonals') {
    const d = diagonalOf(square.col, square.row, grid.cols, grid.rows, corner);
    return rows.findIndex((r) => r.number === d);
  }
  if (unit === 'columns') return rows.findIndex((r) => r.chartCol === square.col);
  return rows.findIndex((r) => r.chartRow === square.row && (r.columnParity === undefined || r.columnParity === square.col % 2));
}

interface EditRecords {
  before: ProgressRecord;
  after: ProgressRecord;
}

/** Row-and-column edits say how lines moved; any other part of an edit makes it something else. */
function linesOf(record: ChangeRecord, phase: 'do' | 'redo' | 'undo'): LineMapping | null | 'other' {
  const parts: ChangeRecord[] = [];
  const walk = (r: ChangeRecord) => {
    const inner = (r as { records?: readonly ChangeRecord[] }).records;
    if (r.kind === 'compound' && inner) inner.forEach(walk);
    else parts.push(r);
  };
  walk(record);
  let lines: LineMapping | null = null;
  for (const p of parts) {
    if (p.kind === 'selection' || p.kind === 'layerStackReshape') continue;
    const remapOf = (p as { progressRemap?: (d: 'do' | 'redo' | 'undo') => LineMapping }).progressRemap;
    if (p.kind === 'gridRemap' && remapOf && lines === null) lines = remapOf.call(p, phase);
    else return 'other';
  }
  return lines;
}

/** Does this edit change what the rows are? Colours alone do not (nor, for graphghan and tapestry, layers). */
function touchesRows(record: ChangeRecord, craft: string): boolean {
  const kinds = new Set<string>();
  const walk = (r: ChangeRecord) => {
    const inner = (r as { records?: readonly ChangeRecord[] }).records;
    if (r.kind === 'compound' && inner) inner.forEach(walk);
    else if (r.kind === 'fields') {
      const fields = (r as { fields?: readonly { field: string }[] }).fields ?? [];
      if (fields.some((f) => f.field !== 'meta')) kinds.add('fields');
    } else kinds.add(r.kind);
  };
  walk(record);
  const quiet = new Set(['cells', 'cellRuns', 'selection', 'paletteEntry', 'paletteList', 'paletteSplice', 'backstitch', 'fractional', 'letteringMarks', 'pieceNames']);
  if (craft === 'graphghan' || craft === 'tapestry') ['layerCells', 'layerStack'].forEach((k) => quiet.add(k));
  return [...kinds].some((k) => !quiet.has(k));
}

const sessions = new WeakMap<EditorController, ProgressSession>();

/** The progress side of an editor, once its component made one. */
export const progressSessionOf = (ctl: EditorController): ProgressSession | null => sessions.get(ctl) ?? null;

export class ProgressSession implements HostProgress {
  private rows: InstructionRows | null = null;
  private outcomeNow: InstructionsOutcome | null = null;
  private trackerNow: ProgressTracker | null = null;
  private readonly listeners = new Set<() => void>();
  private readonly edits = new WeakMap<ChangeRecord, EditRecords>();
  /** The rows as they stood when the record was last known to match them, for following the next edit. */
  private known: { rows: readonly RowPlan[]; craft: string; direction: unknown } | null = null;
  private knownStale = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private stops: (() => void)[] = [];
  private storeStop: (() => void) | null = null;
  private trackerStop: (() => void) | null = null;

  constructor(private readonly ctl: EditorController) {
    sessions.set(ctl, this);
  }

  private get store(): ProgressStore | null {
    return this.ctl.props.progressStore ?? null;
  }

  private get subject(): { kind: 'chart'; key: string; name: string } | null {
    const s = this.ctl.props.progressSubject;
    return s ? { kind: 'chart', key: s.key, name: s.name } : null;
  }

  get open(): boolean {
    return this.ctl.trackingHolds();
  }

  get tracker(): ProgressTracker | null {
    return this.trackerNow;
  }

  get outcome(): InstructionsOutcome | null {
    return this.outcomeNow;
  }

  get instructionRows(): InstructionRows | null {
    return this.rows;
  }

  get unit(): ProgressUnit {
    return this.ctl.doc.pattern.craft === 'c2c' ? 'diagonals' : 'rows';
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private emit(): void {
    for (const l of [...this.listeners]) l();
  }

  connect(): () => void {
    const ctl = this.ctl;
    let wasOpen = ctl.store.get().progressOpen;
    this.stops.push(
      ctl.store.subscribe(() => {
        const isOpen = ctl.store.get().progressOpen;
        if (isOpen === wasOpen) return;
        wasOpen = isOpen;
        if (isOpen) this.opened();
        else this.closed();
      }),
      ctl.doc.subscribe(() => this.docChanged()),
      ctl.doc.onEdit((record, phase) => this.edited(record, phase)),
    );
    const store = this.store;
    if (store) {
      this.storeStop = store.subscribe((key) => {
        const t = this.trackerNow;
        if (t && key === t.key) t.reloadFromStore();
        else if (!t && key === this.subject?.key) this.primeRows();
      });
    }
    this.primeRows();
    if (wasOpen) this.opened();
    return () => this.disconnect();
  }

  private disconnect(): void {
    for (const stop of this.stops.splice(0)) stop();
    this.storeStop?.();
    this.storeStop = null;
    this.trackerStop?.();
    this.trackerStop = null;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  /** Opening the view: the chart stops moving under the pointer, and the rows are written now. */
  private opened(): void {
    const ctl = this.ctl;
    ctl.cancelSession();
    ctl.placeFloat();
    if (ctl.doc.inTransaction) ctl.doc.settleTransactions('commit');
    this.refresh();
  }

  private closed(): void {
    this.ctl.renderer?.setProgress?.(null);
    this.emit();
  }

  private docChanged(): void {
    if (this.knownStale && !this.ctl.doc.inTransaction) {
      this.knownStale = false;
      this.known = this.shapeNow();
    }
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    if (!this.open || this.ctl.doc.inTransaction) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      if (!this.ctl.doc.inTransaction && this.open) this.refresh();
    }, PROGRESS_REGENERATE_MS);
  }

  /** Writes the rows again and fits the tracker to them. */
  refresh(): void {
    const outcome = instructionsOutcome(this.ctl.doc, this.ctl.props.instructionFormatDefault);
    this.outcomeNow = outcome;
    this.rows = outcome.kind === 'rows' && outcome.rows.count <= MAX_PROGRESS_TOTAL ? outcome.rows : null;
    this.bindTracker();
    this.applyOverlay();
    this.emit();
  }

  private bindTracker(): void {
    const store = this.store;
    const subject = this.subject;
    const rows = this.rows;
    if (!store || !subject || !rows) {
      this.setTracker(null);
      return;
    }
    const unit = this.unit;
    const t = this.trackerNow;
    if (t && t.record.unit === unit) {
      if (t.key !== subject.key || this.ctl.props.progressSubject?.name !== undefined) t.rebind(subject);
      t.retotal(rows.count);
    } else {
      this.setTracker(new ProgressTracker(store, subject, unit, rows.count));
    }
    this.rememberRows();
  }

  private setTracker(t: ProgressTracker | null): void {
    this.trackerStop?.();
    this.trackerStop = null;
    this.trackerNow = t;
    if (t) {
      this.trackerStop = t.subscribe(() => {
        this.applyOverlay();
        this.emit();
      });
    }
  }

  private rememberRows(): void {
    const pattern = this.ctl.doc.pattern;
    this.known = this.rows ? { rows: this.rows.plan.rows, craft: pattern.craft, direction: pattern.instructions.workDirection } : null;
  }

  /** The subject moved (saved under a new name): the tracker follows. */
  rebind(): void {
    const subject = this.subject;
    if (subject && this.trackerNow) this.trackerNow.rebind(subject);
  }

  applyOverlay(): void {
    const r = this.ctl.renderer;
    if (!r?.setProgress) return;
    const rows = this.rows;
    const t = this.trackerNow;
    if (!this.open || !rows || !t) {
      r.setProgress(null);
      return;
    }
    const pattern = this.ctl.doc.pattern;
    const unit = overlayUnitOf(rows.plan.rows, pattern.craft);
    const value = (i: number) => overlayValue(rows.plan.rows[i]!, unit);
    const at = place(t.record);
    r.setProgress({
      unit,
      done: new Set(t.record.done.filter((i) => i < rows.count).map(value)),
      current: at === null ? null : value(at),
      ...(unit === 'diagonals' ? { startCorner: pattern.instructions.startCorner as StartCorner } : {}),
    } satisfies ProgressOverlay);
  }

  /** The chart row (or column) of the place, for the chart's marks around the canvas. */
  placeRow(): RowPlan | null {
    const t = this.trackerNow;
    const rows = this.rows;
    if (!t || !rows || !this.open) return null;
    const at = place(t.record);
    return at === null ? null : rows.plan.rows[at] ?? null;
  }

  // -------------------------------------------------------------------------
  // Moving the place

  tap(square: { col: number; row: number }): void {
    const rows = this.rows;
    const t = this.trackerNow;
    if (!rows || !t) return;
    const pattern = this.ctl.doc.pattern;
    const unit = overlayUnitOf(rows.plan.rows, pattern.craft);
    const i = rowAtSquare(rows.plan.rows, unit, square, pattern.grid, pattern.instructions.startCorner as StartCorner);
    if (i >= 0) t.goTo(i);
  }

  next(): void {
    this.trackerNow?.next();
  }

  back(): void {
    this.trackerNow?.back();
  }

  /** One row up without unmarking anything. */
  up(): void {
    const t = this.trackerNow;
    if (!t) return;
    const at = place(t.record);
    if (at !== null) t.goTo(at - 1);
  }

  first(): void {
    this.trackerNow?.goTo(0);
  }

  last(): void {
    const t = this.trackerNow;
    if (t) t.goTo(t.record.total - 1);
  }

  goTo(i: number): void {
    this.trackerNow?.goTo(i);
  }

  canUndo(): boolean {
    return this.trackerNow?.canUndo ?? false;
  }

  canRedo(): boolean {
    return this.trackerNow?.canRedo ?? false;
  }

  undo(): void {
    this.trackerNow?.undo();
  }

  redo(): void {
    this.trackerNow?.redo();
  }

  // -------------------------------------------------------------------------
  // Following chart edits

  /** The record of this chart as it stands, whether or not the view is open. */
  private currentRecord(): ProgressRecord | null {
    if (this.trackerNow) return this.trackerNow.record;
    const subject = this.subject;
    const stored = subject ? this.store?.get(subject.key) : null;
    if (!stored) return null;
    const { kind: _k, key: _key, name: _n, ...record } = stored;
    return record;
  }

  /** The rows marked done for this chart, whether or not the view is open. */
  doneRows(): ReadonlySet<number> {
    return new Set(this.currentRecord()?.done ?? []);
  }

  private putRecord(record: ProgressRecord): void {
    const subject = this.subject;
    const store = this.store;
    if (!subject || !store) return;
    if (this.trackerNow) this.trackerNow.replace(record);
    else store.put(subject.kind, subject.key, subject.name, record);
  }

  private edited(record: ChangeRecord, phase: 'do' | 'redo' | 'undo'): void {
    const pattern = this.ctl.doc.pattern;
    const kept = phase === 'do' ? undefined : this.edits.get(record);
    if (kept) {
      this.putRecord(phase === 'undo' ? kept.before : kept.after);
      // The rows are read again once the undo or redo has finished, not while it is being told.
      this.known = null;
      this.knownStale = true;
      return;
    }
    if (!touchesRows(record, pattern.craft)) return;
    const before = this.currentRecord();
    const knownRows = this.known;
    if (!before || isBlank(before) || !knownRows) return;
    const outcome = outcomeNow(pattern, this.ctl.props.instructionFormatDefault);
    const afterRows = outcome.kind === 'rows' ? outcome.rows.plan.rows : [];
    const lines = linesOf(record, phase);
    const answer = followEdit({
      record: before,
      before: knownRows.rows,
      after: afterRows,
      sameShape: knownRows.craft === pattern.craft && knownRows.direction === pattern.instructions.workDirection,
      lines: lines === 'other' ? null : lines,
      pieces: !!(outcome.kind === 'rows' && outcome.rows.plan.pieces?.length),
      now: Date.now(),
    });
    this.known = { rows: afterRows, craft: pattern.craft, direction: pattern.instructions.workDirection };
    if (answer.kind === 'keep') return;
    const unit: ProgressUnit = pattern.craft === 'c2c' ? 'diagonals' : 'rows';
    const after = answer.kind === 'remap' ? answer.record : { ...emptyRecord(before.unit === unit ? before.unit : unit, Math.min(afterRows.length, MAX_PROGRESS_TOTAL)), updatedAt: Date.now() };
    if (phase === 'do') this.edits.set(record, { before, after });
    this.putRecord(after);
    if (answer.kind === 'clear' && phase === 'do') {
      this.ctl.toast(this.ctl.t('progress.resetByEdit'), { label: this.ctl.t('progress.undo'), run: () => void this.ctl.doc.undo() });
    }
  }

  /** The rows of the chart as it stands this moment. */
  private shapeNow(): { rows: readonly RowPlan[]; craft: string; direction: unknown } {
    const pattern = this.ctl.doc.pattern;
    const outcome = outcomeNow(pattern, this.ctl.props.instructionFormatDefault);
    return { rows: outcome.kind === 'rows' ? outcome.rows.plan.rows : [], craft: pattern.craft, direction: pattern.instructions.workDirection };
  }

  /** Before the first edit: the rows of the chart as it opened, when a record exists for it. */
  primeRows(): void {
    if (this.known || !isWorkedInRows(this.ctl.doc.pattern.craft)) return;
    const record = this.currentRecord();
    if (!record || isBlank(record)) return;
    const outcome = instructionsOutcome(this.ctl.doc, this.ctl.props.instructionFormatDefault);
    if (outcome.kind === 'rows') this.known = { rows: outcome.rows.plan.rows, craft: this.ctl.doc.pattern.craft, direction: this.ctl.doc.pattern.instructions.workDirection };
  }
}
