/**
 * The time-lapse recorder: turns a chart document's edits into journal
 * steps. Edits only mark what changed; one flush right after the task that
 * made them compares those squares with the journal's own replay of the
 * chart, so a burst of edits costs one comparison. A big comparison (a
 * whole-chart change on a big chart) runs a band of squares at a time over
 * several tasks so that the window keeps painting, from the start of
 * recording through the comparison to the merging of steps that keeps the
 * journal to its budget; anything that must see every edit (`flush`,
 * `snapshot`, pause, dispose) finishes it at once.
 */
import { CompoundChange, PACKED_BAND_SQUARES, type ChangeNotice, type ChangeRecord, type ChartDocument, type HookPhase, type PaletteEntry, type Rect } from '../core';
import {
  JOURNAL_BUDGET,
  emptyJournal,
  allSquaresEmpty,
  isEmptyJournal,
  keepWholeStepPacked,
  journalSize,
  normalizeJournal,
  noteWholeStepRuns,
  prepareWholeStepText,
  stepSize,
  wholeStepSize,
  type CellsStep,
  type JournalStep,
  type StoredJournal,
  type TimelapseJournal,
  type WholeStep,
} from './journal';
import { StandingChart } from './standing-chart';

const KEYS = 65_536;
/**
 * Tables indexed by key start this long and double to hold the largest key
 * met: a chart of a few hundred colours keeps tables of a few kilobytes
 * rather than three sized for every possible key.
 */
const FIRST_TABLE_KEYS = 256;
const MAX_RECTS = 64;
const MAX_CELL_CHANGES = 64;
/** Squares compared between two looks at the clock: well under a millisecond each. */
const BAND_SQUARES = 1 << 16;
/** How long one task of a split comparison may run before it gives the page a turn. */
const SLICE_MS = 6;

/** A comparison in progress: it yields after each band of squares and answers its steps. */
type Work<T> = Generator<void, T, void>;

/** `table` lengthened (doubling, entries kept) to hold `key`; `fresh` fills the new entries. */
function grown<T extends Uint8Array | Uint16Array | Uint32Array>(table: T, key: number, fresh?: (k: number) => number): T {
  let length = Math.max(FIRST_TABLE_KEYS, table.length);
  // Keys past the key space (none a chart holds) leave the table at its full length.
  while (length <= key && length < KEYS) length *= 2;
  const out = new (table.constructor as new (n: number) => T)(Math.min(KEYS, length));
  out.set(table);
  if (fresh) for (let k = table.length; k < out.length; k++) out[k] = fresh(k);
  return out;
}

/** Keys at or past a key map's end map to themselves. */
const identity = (k: number) => k;

/** Runs work to its end in this task. */
function finish<T>(work: Work<T>): T {
  for (;;) {
    const r = work.next();
    if (r.done) return r.value;
  }
}

export interface RecorderOptions {
  startPaused?: boolean;
  maxBytes?: number;
  onChange?: (journal: TimelapseJournal) => void;
  /** When the flush runs; right after the current task by default. */
  schedule?: (run: () => void) => void;
  now?: () => number;
  /** Runs the next part of a split comparison; a fresh task by default. */
  yieldTask?: (run: () => void) => void;
  /** Squares a band of a split comparison holds, and how long one task may take bands. */
  bandSquares?: number;
  sliceMs?: number;
  /** The clock that times a task's bands. */
  clock?: () => number;
}

interface Replay {
  cols: number;
  rows: number;
  cellAspect: number;
  cells: Uint16Array;
  palette: PaletteEntry[];
}

interface Base {
  cols: number;
  rows: number;
  cellAspect: number;
  cells: Uint16Array;
  palette: PaletteEntry[];
}

/** Whether the record (or one inside it) brings in a picture or a chart. */
function isReveal(record: ChangeRecord): boolean {
  if (record.kind === 'chartImport') return true;
  if (record instanceof CompoundChange) return record.records.some(isReveal);
  const inner = (record as { inner?: unknown }).inner;
  return typeof inner === 'object' && inner !== null && typeof (inner as ChangeRecord).kind === 'string' && isReveal(inner as ChangeRecord);
}

/** Every field but the key, as text, to compare colours. */
function attributesOf(entry: PaletteEntry): string {
  const { key: _key, ...rest } = entry;
  return JSON.stringify(rest);
}

function samePalette(a: readonly PaletteEntry[], b: readonly PaletteEntry[]): boolean {
  return a.length === b.length && JSON.stringify(a) === JSON.stringify(b);
}

function boundingRect(rects: readonly Rect[]): Rect {
  let c0 = Infinity, r0 = Infinity, c1 = -Infinity, r1 = -Infinity;
  for (const r of rects) {
    c0 = Math.min(c0, r.col);
    r0 = Math.min(r0, r.row);
    c1 = Math.max(c1, r.col + r.cols);
    r1 = Math.max(r1, r.row + r.rows);
  }
  return { col: c0, row: r0, cols: c1 - c0, rows: r1 - r0 };
}

/**
 * The changes of two steps as one: each square once, where it first changed, with the key it was
 * last given (as a map filled from both would list them), pausing after each band of changes. The
 * pairs are shared with the two steps: nothing writes a step's pairs once made.
 */
function* mergedChanges(a: readonly [number, number][], b: readonly [number, number][], band: number): Work<[number, number][]> {
  // Squares found by an open-addressed table of positions in `out`.
  let bits = 4;
  while (2 ** bits < 2 * (a.length + b.length)) bits++;
  const size = 1 << bits;
  const mask = size - 1;
  const slots = new Int32Array(size).fill(-1);
  const out: [number, number][] = [];
  // A change costs several squares' comparing: a pause every sixteenth of a band.
  const every = Math.max(1, band >> 4);
  let budget = every;
  for (const list of [a, b]) {
    for (const pair of list) {
      const square = pair[0];
      // The product's top bits: squares a power of two apart still spread.
      let slot = Math.imul(square, 0x9e3779b1) >>> (32 - bits);
      for (;;) {
        const at = slots[slot]!;
        if (at < 0) {
          slots[slot] = out.length;
          out.push(pair);
          break;
        }
        if (out[at]![0] === square) {
          out[at] = pair;
          break;
        }
        slot = (slot + 1) & mask;
      }
      if (--budget === 0) {
        budget = every;
        yield;
      }
    }
  }
  return out;
}

export class TimelapseRecorder {
  private journal: TimelapseJournal;
  private bytes: number;
  private userPaused: boolean;
  private disposed = false;
  /**
   * The chart as the journal replays it, what each comparison reads: the one
   * whole array of squares (8 MB on a 2000 × 2000 chart) the recorder keeps
   * between comparisons; a whole step copies into it rather than making another.
   */
  private replay: Replay | null = null;
  /** Document key → journal key, as far as the keys met; a key past its end maps to itself. */
  private keyMap = grown(new Uint16Array(0), 0, identity);
  /** Document keys given a journal key, as far as the keys met. */
  private seen = new Uint8Array(FIRST_TABLE_KEYS);
  private largestKey = 0;
  /** Replay squares per journal key; always longer than the largest key the replay holds. */
  private counts = new Uint32Array(FIRST_TABLE_KEYS);
  private pending: Rect[] | 'full' = [];
  private fullDue = false;
  private flushScheduled = false;
  /**
   * The chart as recording began, once something was about to write it: a
   * copy of its squares (8 MB on a 2000 × 2000 chart), taken just before that
   * first write and let go when the first comparison makes it the reveal.
   */
  private base: Base | null = null;
  /** The chart as it stands is the base: its copy is taken just before the next write (none for a chart opened and never edited). */
  private baseDue = false;
  /** A square, colour or the grid changed since the base's copy was taken. */
  private baseWritten = false;
  private lastPaletteText: string | null = null;
  /** An edit since the last comparison may have touched the palette. */
  private paletteTouched = true;
  /** Recording began in this flush: the journal's start (and reveal) are news even with no further step. */
  private startedNow = false;
  private readonly maxBytes: number;
  private readonly onChange: (journal: TimelapseJournal) => void;
  private readonly schedule: (run: () => void) => void;
  private readonly now: () => number;
  private readonly yieldTask: (run: () => void) => void;
  private readonly bandSquares: number;
  private readonly sliceMs: number;
  private readonly clock: () => number;
  /** A split comparison still running: its steps are appended (and the journal kept to its budget) as it ends. */
  private job: Work<void> | null = null;
  /**
   * The chart's squares as the split comparison in progress found them, copied a band at a time
   * ahead of its reading; anything about to write the chart first copies the rest.
   */
  private standing: StandingChart | null = null;
  /** Those waiting for the split comparison in progress to end (`compared`). */
  private waiters: (() => void)[] = [];
  /** Steps that a snapshot's catch-up comparison added. */
  reconciledSteps = 0;

  constructor(
    private readonly doc: ChartDocument,
    stored: StoredJournal | null,
    options: RecorderOptions = {},
  ) {
    this.maxBytes = options.maxBytes ?? JOURNAL_BUDGET;
    this.onChange = options.onChange ?? (() => undefined);
    this.schedule = options.schedule ?? ((run) => setTimeout(run, 0));
    this.now = options.now ?? Date.now;
    this.yieldTask = options.yieldTask ?? ((run) => setTimeout(run, 0));
    this.bandSquares = Math.max(1, options.bandSquares ?? BAND_SQUARES);
    this.sliceMs = options.sliceMs ?? SLICE_MS;
    this.clock = options.clock ?? (() => performance.now());
    this.userPaused = options.startPaused ?? false;
    this.journal = normalizeJournal(stored, doc.pattern);
    this.bytes = journalSize(this.journal);
    // The whole steps read from the chart's file are kept packed from now on, as the recorder's own are.
    for (const step of this.journal.steps) {
      if (step.kind !== 'cells' && step.kind !== 'palette' && step.cells.length > PACKED_BAND_SQUARES) this.inBackground(keepWholeStepPacked(step), () => this.journal.steps.includes(step));
    }
    if (!this.userPaused && isEmptyJournal(this.journal)) this.takeBase();
    doc.setEditHook((record, phase) => this.onEdit(record, phase));
    // While paused nothing is compared, and resuming starts again from the chart as it then is: no copy is needed.
    doc.setBeforeWriteHook(() => {
      // A split comparison reads the chart as it stood when it began.
      this.standing?.keep();
      if (!this.baseDue || this.disposed || this.isPaused()) return;
      const base = this.takeBaseNow();
      this.baseWritten = false;
      // A write that changed no square, colour or grid (the title, notes, print settings, a square
      // painted its own colour) left the chart as recording began: the copy is let go once the write
      // has returned (writes are synchronous, so a microtask runs after it and after its edit is told)
      // instead of being held until the next real change.
      queueMicrotask(() => {
        if (this.disposed || this.base !== base || this.baseWritten) return;
        this.base = null;
        this.baseDue = true;
      });
    });
    if (stored?.version === 1) this.onChange(this.journal);
  }

  isPaused(): boolean {
    return this.userPaused || this.doc.readOnly;
  }

  get current(): TimelapseJournal {
    return this.journal;
  }

  /** Whether a comparison split over several tasks is still running (its steps are not in the journal yet). */
  get comparing(): boolean {
    return this.job !== null;
  }

  // -------------------------------------------------------------------------
  // Edits

  private onEdit(record: ChangeRecord, phase: HookPhase): void {
    if (this.disposed || this.isPaused()) return;
    if (isReveal(record) && (phase === 'do' || phase === 'redo')) {
      this.baseWritten = true;
      this.finishJob();
      this.pending = [];
      this.startRecording();
      const step = this.whole('reveal', this.now());
      this.fullDue = false;
      this.startedNow = false;
      this.append([step]);
      return;
    }
    const notices: ChangeNotice[] = [];
    record.describe(notices);
    let cells = false;
    let full = record.structural;
    for (const n of notices) {
      if (n.kind === 'grid') full = true;
      else if (n.kind === 'cells') {
        cells = true;
        this.addRect(n.dirty);
      }
    }
    if (!cells && notices.some((n) => n.kind === 'layers')) full = true;
    const palette = notices.some((n) => n.kind === 'palette');
    if (full || palette) this.paletteTouched = true;
    if (cells || full || palette) this.baseWritten = true;
    if (full) this.pending = 'full';
    if (!this.flushScheduled) {
      this.flushScheduled = true;
      this.schedule(() => {
        this.flushScheduled = false;
        // A split comparison in progress takes these edits up when it ends.
        if (!this.job) this.flushFrom(true);
      });
    }
  }

  private addRect(rect: Rect): void {
    if (this.pending === 'full' || rect.cols <= 0 || rect.rows <= 0) return;
    this.pending.push(rect);
    if (this.pending.length > MAX_RECTS) this.pending = [boundingRect(this.pending)];
  }

  // -------------------------------------------------------------------------
  // Flushing

  /**
   * Starts comparing the edits made so far, a band at a time in tasks of
   * their own, and resolves once that comparison has ended (at once when it
   * is small or there is none): a save or recovery copy waits here, so that
   * its own task finds the squares compared and a whole step's text written.
   * Edits made meanwhile are left for the next flush.
   */
  compared(): Promise<void> {
    if (!this.job) this.flushFrom(true);
    if (!this.job) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  /** The split comparison has ended (or was let go): whoever waited for it goes on. */
  private jobEnded(): void {
    const waiters = this.waiters;
    this.waiters = [];
    for (const resolve of waiters) resolve();
  }

  /** Records every edit made so far, in this task. */
  flush(): void {
    this.finishJob();
    this.flushFrom(false);
  }

  /** Compares what the edits since the last flush changed; `split` lets a big comparison run over several tasks. */
  private flushFrom(split: boolean): void {
    if (this.disposed || this.isPaused()) {
      this.pending = [];
      return;
    }
    const pending = this.pending;
    this.pending = [];
    if (pending !== 'full' && pending.length === 0 && !this.fullDue) return;
    const work = this.flushWork(this.now(), pending, split);
    if (!split) {
      finish(work);
      return;
    }
    // The job is set before its first band: a write in between copies the squares it reads first.
    this.job = work;
    this.goOn(work, true);
  }

  /** Recording begun if it was not, the edits compared, and their steps appended. */
  private *flushWork(t: number, pending: Rect[] | 'full', split: boolean): Work<void> {
    // The chart compared is the one standing now, however long recording takes to begin.
    const chart = new StandingChart(this.doc.pattern);
    if (split) this.standing = chart;
    yield* this.startRecordingInBands();
    const full = this.fullDue || pending === 'full';
    this.fullDue = false;
    const steps = yield* this.compare(t, full ? null : pending, split, chart);
    this.standing = null;
    if (steps.length > 0 || this.startedNow) yield* this.appendInBands(steps);
    this.startedNow = false;
  }

  /** A task of a split comparison, until the slice's time is up; edits that came while it ran are flushed when it ends. */
  private goOn(work: Work<void>, first = false): void {
    // Finished already by a flush that had to see every edit, or let go by clear.
    if (this.job !== work) return;
    const until = this.clock() + this.sliceMs;
    for (;;) {
      let r: IteratorResult<void, void>;
      try {
        r = work.next();
      } catch (error) {
        // A band that failed (memory, most likely) must not leave a save or
        // recovery copy waiting for this comparison for good; the next flush
        // compares the whole chart, so the edits it held are not lost.
        this.job = null;
        this.standing = null;
        this.fullDue = true;
        this.jobEnded();
        throw error;
      }
      if (r.done) {
        this.job = null;
        this.jobEnded();
        if (!first && (this.pending === 'full' || this.pending.length > 0 || this.fullDue)) {
          this.yieldTask(() => {
            if (!this.job) this.flushFrom(true);
          });
        }
        return;
      }
      if (this.clock() >= until) break;
    }
    this.yieldTask(() => this.goOn(work));
  }

  /** Ends a split comparison in progress now. */
  private finishJob(): void {
    const work = this.job;
    if (!work) return;
    this.job = null;
    try {
      finish(work);
    } finally {
      this.standing = null;
      this.jobEnded();
    }
  }

  /** Flushes, catches up on anything missed, and answers the journal. */
  snapshot(): TimelapseJournal {
    this.flush();
    if (!this.disposed && !this.isPaused() && this.replay) {
      const steps = finish(this.compare(this.now(), null, false));
      if (steps.length > 0) {
        this.reconciledSteps += steps.length;
        this.append(steps);
      }
    }
    return this.journal;
  }

  pause(): void {
    this.flush();
    this.userPaused = true;
  }

  resume(): void {
    if (!this.userPaused) return;
    this.finishJob();
    this.userPaused = false;
    this.replay = null;
    if (isEmptyJournal(this.journal)) this.takeBase();
    this.fullDue = true;
  }

  /** Forgets the journal; recording starts again from the chart as it is. */
  clear(): void {
    this.job = null;
    this.standing = null;
    this.jobEnded();
    this.journal = emptyJournal();
    this.bytes = journalSize(this.journal);
    this.replay = null;
    this.pending = [];
    this.fullDue = false;
    this.takeBase();
    this.onChange(this.journal);
  }

  dispose(): void {
    if (this.disposed) return;
    this.flush();
    this.disposed = true;
    this.baseDue = false;
    this.doc.setEditHook(null);
    this.doc.setBeforeWriteHook(null);
  }

  // -------------------------------------------------------------------------
  // Recording

  /**
   * Recording begins from the chart as it stands. No copy is made now: a
   * chart may stay open a long time, or for good, without an edit, and until
   * one the chart itself is that base; the copy is taken just before the
   * first write (`takeBaseNow`).
   */
  private takeBase(): void {
    this.base = null;
    this.baseDue = true;
  }

  /** The copy of the chart as recording began, taken before anything writes it. */
  private takeBaseNow(): Base {
    this.baseDue = false;
    const { grid, cells, palette } = this.doc.pattern;
    const base: Base = { cols: grid.cols, rows: grid.rows, cellAspect: grid.cellAspect, cells: cells.slice(), palette: structuredClone(palette) };
    // Kept only until the comparison this write brings, in the next task, makes it the reveal.
    this.base = base;
    return base;
  }

  /** Work that saves memory, a slice of bands at a time in tasks of its own, for as long as `still()` holds. */
  private inBackground(work: Work<void>, still: () => boolean): void {
    const go = () => {
      if (this.disposed || !still()) return;
      const until = this.clock() + this.sliceMs;
      for (;;) {
        if (work.next().done) return;
        if (this.clock() >= until) break;
      }
      this.yieldTask(go);
    };
    this.yieldTask(go);
  }

  private startRecording(): void {
    finish(this.startRecordingInBands());
  }

  /** Recording begun from the chart as it stood, the replay copied and counted a band at a time. */
  private *startRecordingInBands(): Work<void> {
    if (this.replay) return;
    this.fullDue = true;
    this.lastPaletteText = null;
    if (!isEmptyJournal(this.journal)) {
      if (this.rebuild()) return;
      // A journal this program cannot replay starts over as one reveal of the chart as it is.
      this.journal = normalizeJournal({ version: 1, steps: this.journal.steps }, this.doc.pattern);
      this.bytes = journalSize(this.journal);
      if (this.rebuild()) {
        this.onChange(this.journal);
        return;
      }
    }
    const { grid, palette } = this.doc.pattern;
    // Nothing wrote the chart since recording began (or the copy is still due): the chart as it stands is the base.
    const base: Base = this.base ?? (this.baseDue ? this.takeBaseNow() : null) ?? {
      cols: grid.cols,
      rows: grid.rows,
      cellAspect: grid.cellAspect,
      cells: new Uint16Array(grid.cols * grid.rows),
      palette: structuredClone(palette),
    };
    this.base = null;
    this.baseDue = false;
    this.journal.start ??= { cols: base.cols, rows: base.rows, cellAspect: base.cellAspect, palette: structuredClone(base.palette) };
    if (!allSquaresEmpty(base.cells)) {
      // The base is this recorder's own copy and is let go here: the reveal keeps its squares, the replay a copy.
      const reveal: WholeStep = { kind: 'reveal', t: this.now(), ...base, palette: structuredClone(base.palette) };
      this.resetKeyMap(base.palette);
      // In the journal at once; its size is known once the replay's count has walked its runs.
      this.journal.steps.push(reveal);
      const replay = { ...base, cells: new Uint16Array(base.cells.length), palette: structuredClone(base.palette) };
      noteWholeStepRuns(reveal, yield* this.setReplayInBands(replay, reveal.cells));
      // Its text written and its squares packed ahead of the next save, as for any big whole step.
      if (reveal.cells.length > PACKED_BAND_SQUARES) this.inBackground(
        (function* (band: number) {
          yield* prepareWholeStepText(reveal, band);
          yield* keepWholeStepPacked(reveal);
        })(this.bandSquares),
        () => this.journal.steps[0] === reveal,
      );
    } else {
      yield* this.setReplayInBands({ cols: base.cols, rows: base.rows, cellAspect: base.cellAspect, cells: new Uint16Array(base.cols * base.rows), palette: structuredClone(base.palette) });
    }
    this.bytes = journalSize(this.journal);
    this.startedNow = true;
  }

  /** The replay from the journal's own steps; false when they do not replay. */
  private rebuild(): boolean {
    const start = this.journal.start;
    if (!start) return false;
    let r: Replay = { cols: start.cols, rows: start.rows, cellAspect: start.cellAspect, cells: new Uint16Array(start.cols * start.rows), palette: start.palette };
    for (const step of this.journal.steps) {
      if (step.kind === 'cells') {
        for (const [i, k] of step.changes) {
          if (!Number.isInteger(i) || i < 0 || i >= r.cells.length) return false;
          r.cells[i] = k;
        }
      } else if (step.kind === 'palette') r = { ...r, palette: step.palette };
      else {
        if (step.cells.length !== step.cols * step.rows) return false;
        r = { cols: step.cols, rows: step.rows, cellAspect: step.cellAspect, cells: step.cells.slice(), palette: step.palette };
      }
    }
    this.setReplay({ ...r, palette: structuredClone(r.palette) });
    // The map from the chart's keys is not stored: it is worked out again from the colours.
    this.seen.fill(0);
    for (let k = 0; k < this.keyMap.length; k++) this.keyMap[k] = k;
    this.largestKey = 0;
    for (const e of r.palette) this.largestKey = Math.max(this.largestKey, e.key);
    for (let k = this.counts.length - 1; k > this.largestKey; k--) if (this.counts[k]! > 0) this.largestKey = k;
    return true;
  }

  /** Makes `replay` the recorder's and counts its squares per key; answers how many runs of one key it holds. */
  private setReplay(replay: Replay): number {
    return finish(this.setReplayInBands(replay));
  }

  /** The same, the replay's squares first copied from `from` a band at a time (the copy and the count go together). */
  private *setReplayInBands(replay: Replay, from?: Uint16Array): Work<number> {
    this.replay = replay;
    const { cells } = replay;
    const n = cells.length;
    let counts = this.counts;
    counts.fill(0);
    // Squares counted a run at a time: a chart is mostly runs of one colour. A run that a band's end
    // cuts is counted once, where it starts.
    let runs = 0;
    let i = 0;
    while (i < n) {
      const stop = Math.min(n, i + this.bandSquares);
      if (from) cells.set(from.subarray(i, stop), i);
      while (i < stop) {
        const v = cells[i]!;
        let j = i + 1;
        while (j < stop && cells[j] === v) j++;
        if (v >= counts.length) counts = this.counts = grown(counts, v);
        counts[v]! += j - i;
        if (i === 0 || cells[i - 1] !== v) runs++;
        i = j;
      }
      yield;
    }
    return runs;
  }

  /** A whole-chart step carries the chart's own keys: the map starts again from them. */
  private resetKeyMap(palette: readonly PaletteEntry[]): void {
    for (let k = 0; k < this.keyMap.length; k++) this.keyMap[k] = k;
    this.seen.fill(0);
    this.largestKey = 0;
    for (const e of palette) {
      if (e.key >= this.seen.length) this.seen = grown(this.seen, e.key);
      if (e.key >= this.keyMap.length) this.keyMap = grown(this.keyMap, e.key, identity);
      this.seen[e.key] = 1;
      this.largestKey = Math.max(this.largestKey, e.key);
    }
  }

  private whole(kind: WholeStep['kind'], t: number): WholeStep {
    const { grid, cells, palette } = this.doc.pattern;
    return finish(this.wholeInBands(kind, t, grid, cells.slice(), palette));
  }

  /**
   * A whole step of `cells` (the recorder's own copy of the chart's squares, which the step keeps).
   * `ahead`: its text is written now, a band at a time, instead of in the next save or recovery copy.
   */
  private *wholeInBands(kind: WholeStep['kind'], t: number, grid: Pick<Replay, 'cols' | 'rows' | 'cellAspect'>, cells: Uint16Array, palette: readonly PaletteEntry[], ahead = false): Work<WholeStep> {
    const step: WholeStep = { kind, t, cols: grid.cols, rows: grid.rows, cellAspect: grid.cellAspect, palette: structuredClone(palette) as PaletteEntry[], cells };
    const paletteText = JSON.stringify(step.palette);
    this.resetKeyMap(step.palette);
    // The replay's own array takes the squares when it is the right size: a second 8 MB array per
    // whole step on a big chart would be garbage for the collector to find at the next copy.
    const own = this.replay?.cells;
    const replayCells = own && own.length === step.cells.length ? own : new Uint16Array(step.cells.length);
    const runs = yield* this.setReplayInBands({ cols: step.cols, rows: step.rows, cellAspect: step.cellAspect, cells: replayCells, palette: structuredClone(step.palette) }, step.cells);
    // Its size and text worked out from the runs just walked, not by walking every square again.
    noteWholeStepRuns(step, runs);
    this.lastPaletteText = paletteText;
    if (ahead) {
      yield* prepareWholeStepText(step, this.bandSquares);
      yield* keepWholeStepPacked(step);
    }
    return step;
  }

  /**
   * The steps that bring the replay up to `chart` (the document as it stands by default); `rects`
   * null compares every square. Split (`split`, and more squares than a band), it compares the
   * chart as it stood when the flush began (its squares copied a band at a time, and the rest at
   * once before anything writes them), a band at a time: the recorder does nothing else until it
   * ends, so its steps are exactly those of a comparison made in one piece then, and the edits
   * made meanwhile wait for the next.
   */
  private *compare(t: number, rects: readonly Rect[] | null, split: boolean, chart = new StandingChart(this.doc.pattern)): Work<JournalStep[]> {
    const replay = this.replay!;
    const { cells: live, palette: livePalette } = chart;
    const grid = { cols: chart.cols, rows: chart.rows, cellAspect: chart.cellAspect };
    const band = this.bandSquares;
    const shape = { cols: grid.cols, rows: grid.rows, cellAspect: grid.cellAspect };
    if (grid.cols !== replay.cols || grid.rows !== replay.rows || grid.cellAspect !== replay.cellAspect || live.length !== replay.cells.length) {
      const pauses = split && live.length > band;
      const palette = pauses ? (structuredClone(livePalette) as PaletteEntry[]) : livePalette;
      return [yield* this.wholeInBands('snapshot', t, shape, pauses ? yield* this.standingCopy(chart) : live.slice(), palette, pauses)];
    }
    const steps: JournalStep[] = [];
    let full = rects === null;
    // The palette is compared only when an edit may have touched it, or in a full comparison.
    const paletteDue = full || this.paletteTouched || this.lastPaletteText === null;
    this.paletteTouched = false;
    if (paletteDue) {
      const paletteText = JSON.stringify(livePalette);
      if (paletteText !== this.lastPaletteText) {
        this.lastPaletteText = paletteText;
        if (this.resolveKeys(livePalette)) full = true;
      }
      const shown = this.shownPalette(livePalette);
      if (!samePalette(shown, replay.palette)) {
        steps.push({ kind: 'palette', t, palette: shown });
        replay.palette = shown;
      }
    }
    // The spans [from, to) to compare: every square in a full comparison, else the changed rectangles' rows.
    const spans: number[] = [];
    if (full) spans.push(0, live.length);
    else {
      for (const r of rects!) {
        const c0 = Math.max(0, r.col), r0 = Math.max(0, r.row);
        const c1 = Math.min(grid.cols, r.col + r.cols), r1 = Math.min(grid.rows, r.row + r.rows);
        if (c1 <= c0) continue;
        for (let row = r0; row < r1; row++) spans.push(row * grid.cols + c0, row * grid.cols + c1);
      }
    }
    let area = 0;
    for (let s = 0; s < spans.length; s += 2) area += spans[s + 1]! - spans[s]!;
    // A split comparison reads its own copy of the chart (which becomes the step's squares when the
    // answer is a whole step): the chart may change between its bands. One that is not split never
    // pauses while it reads the chart.
    const pauses = split && area > band;
    // Held only while the comparison runs, then let go or kept by its whole step (packed once its text is written).
    const palette = pauses ? (structuredClone(livePalette) as PaletteEntry[]) : livePalette;
    const cells = pauses ? yield* this.standingCopy(chart) : live;
    const keyMap = this.keyMap;
    const mapped = keyMap.length;
    let counts = this.counts;
    const replayCells = replay.cells;
    let budget = band;
    if (area > MAX_CELL_CHANGES) {
      // A big edit is counted before any list is made: when a whole step is the smaller, a list of
      // a million [square, key] pairs would be garbage the moment it was built.
      let changed = 0;
      for (let s = 0; s < spans.length; s += 2) {
        for (let i = spans[s]!, to = spans[s + 1]!; i < to;) {
          const stop = Math.min(to, i + budget);
          budget -= stop - i;
          for (; i < stop; i++) {
            const v = cells[i]!;
            if ((v < mapped ? keyMap[v]! : v) !== replayCells[i]) changed++;
          }
          if (budget === 0) {
            budget = band;
            if (pauses) yield;
          }
        }
      }
      if (changed === 0) return steps;
      // Runs are counted only as far as could make a whole step the smaller: on a busy chart that is a few squares, not the grid.
      // When the list would outweigh every square written out, the runs cannot change the answer and are not counted.
      const runsThatMatter = Math.ceil((14 * changed) / 10);
      const listSize = 14 * changed;
      if (changed > MAX_CELL_CHANGES) {
        let whole = listSize > wholeStepSize(cells, palette.length, cells.length);
        if (!whole) {
          // runCount(cells, runsThatMatter), a band at a time.
          let runs = cells.length > 0 ? 1 : 0;
          for (let i = 1; i < cells.length && runs <= runsThatMatter;) {
            for (const stop = Math.min(cells.length, i + band); i < stop && runs <= runsThatMatter; i++) if (cells[i] !== cells[i - 1]) runs++;
            if (pauses) yield;
          }
          whole = listSize > wholeStepSize(cells, palette.length, runs);
        }
        if (whole) return [...steps, yield* this.wholeInBands('snapshot', t, shape, pauses ? cells : cells.slice(), palette, pauses)];
      }
    }
    const changes: [number, number][] = [];
    // Squares compared in one tight loop per span.
    for (let s = 0; s < spans.length; s += 2) {
      for (let i = spans[s]!, to = spans[s + 1]!; i < to;) {
        const stop = Math.min(to, i + budget);
        budget -= stop - i;
        for (; i < stop; i++) {
          const v = cells[i]!;
          const k = v < mapped ? keyMap[v]! : v;
          const was = replayCells[i]!;
          if (k === was) continue;
          changes.push([i, k]);
          replayCells[i] = k;
          if (k >= counts.length) counts = this.counts = grown(counts, k);
          counts[was]!--;
          counts[k]!++;
        }
        if (budget === 0) {
          budget = band;
          if (pauses) yield;
        }
      }
    }
    if (changes.length === 0) return steps;
    const step: CellsStep = { kind: 'cells', t, changes };
    steps.push(step);
    // Only colours the chart no longer lists can leave the shown palette as their squares change.
    const after = replay.palette.length > palette.length || paletteDue ? this.shownPalette(palette) : replay.palette;
    if (after !== replay.palette && !samePalette(after, replay.palette)) {
      steps.push({ kind: 'palette', t, palette: after });
      replay.palette = after;
    }
    return steps;
  }

  /**
   * A copy of the chart's squares as they stand now, made a few bands at a time (a write to the
   * chart meanwhile copies the rest first: see the before-write hook).
   */
  private *standingCopy(chart: StandingChart): Work<Uint16Array> {
    // A band at a time: the copy writes memory never touched before, which costs far more than the copying.
    while (!chart.complete) {
      chart.copyMore(this.bandSquares);
      if (!chart.complete) yield;
    }
    return chart.cells;
  }

  /** The document's palette under journal keys, plus replay colours whose squares still show. */
  private shownPalette(palette: readonly PaletteEntry[]): PaletteEntry[] {
    const out: PaletteEntry[] = [];
    const keys = new Set<number>();
    for (const e of palette) {
      const key = e.key < this.keyMap.length ? this.keyMap[e.key]! : e.key;
      out.push(key === e.key ? e : { ...e, key });
      keys.add(key);
    }
    for (const e of this.replay!.palette) {
      if (!keys.has(e.key) && this.counts[e.key]! > 0) {
        out.push(e);
        keys.add(e.key);
      }
    }
    return structuredClone(out);
  }

  /** Gives each document key its journal key; true when any mapping changed. */
  private resolveKeys(palette: readonly PaletteEntry[]): boolean {
    const replay = this.replay!;
    const replayByKey = new Map<number, PaletteEntry>();
    for (const e of replay.palette) replayByKey.set(e.key, e);
    const replayAttrs = replay.palette.map((e) => ({ key: e.key, attrs: attributesOf(e) }));
    const used = new Set<number>();
    let changed = false;
    for (const entry of palette) {
      const k = entry.key;
      const attrs = attributesOf(entry);
      let j: number;
      if (this.seen[k] && !used.has(this.keyMap[k]!)) j = this.keyMap[k]!;
      else {
        const same = replayByKey.get(k);
        if (same && !used.has(k) && attributesOf(same) === attrs) j = k;
        else {
          const match = replayAttrs.find((e) => !used.has(e.key) && e.attrs === attrs);
          if (match) j = match.key;
          else if (!used.has(k) && !(replayByKey.has(k) && this.counts[k]! > 0)) j = k;
          else j = this.freshKey(used, replayByKey);
        }
      }
      if (k >= this.keyMap.length) this.keyMap = grown(this.keyMap, k, identity);
      if (k >= this.seen.length) this.seen = grown(this.seen, k);
      if (this.keyMap[k] !== j) changed = true;
      this.keyMap[k] = j;
      this.seen[k] = 1;
      used.add(j);
      this.largestKey = Math.max(this.largestKey, j);
    }
    return changed;
  }

  private freshKey(used: ReadonlySet<number>, replayByKey: ReadonlyMap<number, PaletteEntry>): number {
    const free = (k: number): boolean => !used.has(k) && !replayByKey.has(k) && !(this.counts[k]! > 0);
    for (let k = this.largestKey + 1; k < KEYS; k++) if (free(k)) return k;
    for (let k = 1; k < KEYS; k++) if (free(k)) return k;
    return this.largestKey;
  }

  private append(steps: JournalStep[]): void {
    finish(this.appendInBands(steps));
  }

  private *appendInBands(steps: JournalStep[]): Work<void> {
    for (const step of steps) {
      this.journal.steps.push(step);
      this.bytes += stepSize(step);
    }
    if (this.bytes > this.maxBytes) yield* this.compact();
    this.onChange(this.journal);
  }

  /**
   * Merges the adjacent cell steps closest in time until the journal fits its budget or none are
   * left, a band of changes at a time; each merge replaces its two steps at once.
   */
  private *compact(): Work<void> {
    const steps = this.journal.steps;
    while (this.bytes > this.maxBytes) {
      let best = -1;
      let gap = Infinity;
      for (let i = 0; i + 1 < steps.length; i++) {
        const a = steps[i]!, b = steps[i + 1]!;
        if (a.kind !== 'cells' || b.kind !== 'cells') continue;
        const d = b.t - a.t;
        if (d < gap) {
          gap = d;
          best = i;
        }
      }
      if (best < 0) return;
      const a = steps[best] as CellsStep, b = steps[best + 1] as CellsStep;
      const merged: CellsStep = { kind: 'cells', t: a.t, changes: yield* mergedChanges(a.changes, b.changes, this.bandSquares) };
      this.bytes -= stepSize(a) + stepSize(b) - stepSize(merged);
      steps.splice(best, 2, merged);
    }
  }
}
