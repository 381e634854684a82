/**
 * The tracker: one subject's record with undoable steps on top ("Marked
 * done", "Unmarked", "Started over"). Moving the place is not a step. Every
 * change goes to the store at once; a change the store refuses (the subject
 * is leaving) is not made.
 */
import { back, emptyRecord, goTo, mark, next, reset, retotal, type ProgressRecord, type ProgressUnit } from './record';
import type { ProgressStore, SubjectKind } from './store';

/** The names of the tracker's undoable steps; a caller with a string table gives its own. */
export interface StepLabels {
  mark: string;
  unmark: string;
  reset: string;
}

export const PLAIN_STEP_LABELS: Readonly<StepLabels> = Object.freeze({ mark: 'Marked done', unmark: 'Unmarked', reset: 'Started over' });

interface Step {
  label: string;
  before: ProgressRecord;
  after: ProgressRecord;
}

export interface TrackerSubject {
  kind: SubjectKind;
  key: string;
  name: string;
}

export class ProgressTracker {
  private rec: ProgressRecord;
  private readonly undos: Step[] = [];
  private readonly redos: Step[] = [];
  private readonly listeners = new Set<() => void>();
  private subject: TrackerSubject;

  constructor(
    private readonly store: ProgressStore,
    subject: TrackerSubject,
    unit: ProgressUnit,
    total: number,
    private readonly now: () => number = Date.now,
    private readonly labels: Readonly<StepLabels> = PLAIN_STEP_LABELS,
  ) {
    this.subject = subject;
    this.rec = this.fromStore(unit, total);
  }

  private fromStore(unit: ProgressUnit, total: number): ProgressRecord {
    const stored = this.store.get(this.subject.key);
    if (!stored || stored.unit !== unit) return emptyRecord(unit, total, this.now());
    const { kind: _kind, key: _key, name: _name, ...record } = stored;
    return record.total === total ? record : retotal(record, total, this.now());
  }

  get record(): ProgressRecord {
    return this.rec;
  }

  get key(): string {
    return this.subject.key;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  get canUndo(): boolean {
    return this.undos.length > 0;
  }

  get canRedo(): boolean {
    return this.redos.length > 0;
  }

  /** The name of the step `undo` would take back, or null. */
  get undoLabel(): string | null {
    return this.undos.at(-1)?.label ?? null;
  }

  /** The name of the step `redo` would make again, or null. */
  get redoLabel(): string | null {
    return this.redos.at(-1)?.label ?? null;
  }

  /** The record the store holds changed from outside (the file finished loading): take it when nothing was done here. */
  reloadFromStore(): void {
    if (this.undos.length > 0 || this.redos.length > 0) return;
    const fresh = this.fromStore(this.rec.unit, this.rec.total);
    if (fresh.current === this.rec.current && fresh.done.length === this.rec.done.length && fresh.done.every((d, i) => d === this.rec.done[i])) return;
    this.rec = fresh;
    this.emit();
  }

  /** Stores the record and shows it; false when the store refused. */
  private commit(record: ProgressRecord): boolean {
    if (record === this.rec) return true;
    if (!this.store.put(this.subject.kind, this.subject.key, this.subject.name, record)) return false;
    this.rec = record;
    this.emit();
    return true;
  }

  private step(label: string, record: ProgressRecord): boolean {
    const before = this.rec;
    if (record === before) return false;
    if (!this.commit(record)) return false;
    this.undos.push({ label, before, after: record });
    this.redos.length = 0;
    return true;
  }

  next(): boolean {
    return this.step(this.labels.mark, next(this.rec, this.now()));
  }

  back(): boolean {
    return this.step(this.labels.unmark, back(this.rec, this.now()));
  }

  mark(i: number, done: boolean): boolean {
    return this.step(done ? this.labels.mark : this.labels.unmark, mark(this.rec, i, done, this.now()));
  }

  /** Starts over; answers how many units were unmarked, or null when refused. */
  reset(): number | null {
    const count = this.rec.done.length;
    if (this.rec.current === null && count === 0) return 0;
    return this.step(this.labels.reset, reset(this.rec, this.now())) ? count : null;
  }

  goTo(i: number): boolean {
    return this.commit(goTo(this.rec, i, this.now()));
  }

  undo(): boolean {
    const s = this.undos.at(-1);
    if (!s || !this.commit({ ...s.before, updatedAt: this.now() })) return false;
    this.undos.pop();
    this.redos.push(s);
    return true;
  }

  redo(): boolean {
    const s = this.redos.at(-1);
    if (!s || !this.commit({ ...s.after, updatedAt: this.now() })) return false;
    this.redos.pop();
    this.undos.push(s);
    return true;
  }

  /** The rows changed in number: done units past the end go. Not a step. */
  retotal(total: number): void {
    if (total === this.rec.total) return;
    this.commit(retotal(this.rec, total, this.now()));
  }

  /** Takes a record from outside (a chart edit, or its undo) as it is; the tracker's steps no longer apply to it. */
  replace(record: ProgressRecord): boolean {
    if (!this.commit(record)) return false;
    this.undos.length = 0;
    this.redos.length = 0;
    return true;
  }

  /** The subject was saved under a new key: follow it there. */
  rebind(subject: TrackerSubject): void {
    if (subject.key === this.subject.key && subject.name === this.subject.name) return;
    this.subject = subject;
    const stored = this.store.get(subject.key);
    if (!stored && !this.store.put(subject.kind, subject.key, subject.name, this.rec)) return;
    this.emit();
  }

  private emit(): void {
    for (const l of this.listeners) l();
  }
}
