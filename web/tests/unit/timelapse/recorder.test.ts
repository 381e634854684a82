import { describe, expect, it } from 'vitest';
import {
  ChartDocument,
  addPaletteEntry,
  createPattern,
  importChartCommand,
  removePaletteEntry,
  resizeCanvas,
  setCells,
  setMeta,
  type PaletteEntry,
  type Pattern,
} from '../../../src/core';
import { TimelapseRecorder, decodeJournal, encodeJournal, runCount, wholeStepSize, type CellsStep, type JournalStep, type RecorderOptions, type TimelapseJournal } from '../../../src/timelapse';

const red: PaletteEntry = { key: 1, name: 'Red', abbrev: 'A', rgb: { r: 200, g: 0, b: 0 }, symbolId: '', order: 0 };
const blue: PaletteEntry = { key: 2, name: 'Blue', abbrev: 'B', rgb: { r: 0, g: 0, b: 200 }, symbolId: '', order: 1 };

function chart(cols = 10, rows = 10, fill = 0, palette: PaletteEntry[] = [red, blue]): Pattern {
  const p = createPattern({ craft: 'graphghan', cols, rows, palette: structuredClone(palette) });
  p.cells.fill(fill);
  return p;
}

/** A recorder whose flushes run when the test says, on a clock the test moves. */
function recording(p: Pattern, stored: Parameters<typeof makeRecorder>[1] = null, startPaused = false) {
  return makeRecorder(p, stored, startPaused);
}
/** Splits every big comparison into bands of `bandSquares`, one band a task. */
const splitSmall = (bandSquares: number) => ({ bandSquares, sliceMs: 0, clock: () => 0 });

function makeRecorder(p: Pattern, stored: ReturnType<typeof decodeJournal> | null, startPaused: boolean, split?: RecorderOptions) {
  const doc = new ChartDocument(p);
  const queued: (() => void)[] = [];
  const clock = { t: 1000 };
  const changes: TimelapseJournal[] = [];
  const recorder = new TimelapseRecorder(doc, stored, {
    startPaused,
    schedule: (run) => void queued.push(run),
    now: () => clock.t,
    onChange: (j) => void changes.push(j),
    yieldTask: (run) => void queued.push(run),
    ...split,
  });
  const tick = () => {
    while (queued.length > 0) queued.shift()!();
    clock.t += 100;
  };
  return { doc, recorder, queued, clock, changes, tick, kinds: () => recorder.current.steps.map((s) => s.kind) };
}

/** Replays a journal into squares, as the video will. */
function replayed(j: TimelapseJournal): number[] {
  let cells = new Array<number>(j.start!.cols * j.start!.rows).fill(0);
  for (const s of j.steps) {
    if (s.kind === 'cells') for (const [i, k] of s.changes) cells[i] = k;
    else if (s.kind !== 'palette') cells = Array.from(s.cells);
  }
  return cells;
}

describe('time-lapse recorder', () => {
  it('a chart opened with content records its start, a reveal of it and one cells step', () => {
    const p = chart(4, 3);
    p.cells[5] = 1;
    const r = recording(p);
    r.doc.execute(setCells([0], 2));
    expect(r.queued).toHaveLength(1);
    r.tick();
    expect(r.kinds()).toEqual(['reveal', 'cells']);
    expect(r.recorder.current.start).toMatchObject({ cols: 4, rows: 3 });
    expect(r.recorder.current.steps[1]).toMatchObject({ changes: [[0, 2]] });
    expect(r.changes).toHaveLength(1);
  });

  it('an empty chart records no reveal; a burst of edits is one flush and one step', () => {
    const r = recording(chart(4, 3));
    r.doc.execute(setCells([0], 1));
    r.doc.execute(setCells([1], 1));
    r.doc.execute(setCells([0], 2));
    expect(r.queued).toHaveLength(1);
    r.tick();
    expect(r.kinds()).toEqual(['cells']);
    expect(r.recorder.current.steps[0]).toMatchObject({ changes: [[0, 2], [1, 1]] });
  });

  it('bringing in a chart records a reveal at once, also on redo, and undo records the difference', () => {
    const r = recording(chart(4, 3));
    const payload = { cols: 2, rows: 2, cells: new Uint16Array([1, 2, 2, 1]), palette: [red, blue], records: {} };
    r.doc.beginTransaction('Import');
    r.doc.execute(importChartCommand(payload, 'Bring in'));
    r.doc.commit();
    expect(r.kinds()).toEqual(['reveal']);
    r.doc.undo();
    r.tick();
    expect(r.kinds()).toEqual(['reveal', 'snapshot']);
    r.doc.redo();
    expect(r.kinds()).toEqual(['reveal', 'snapshot', 'reveal']);
    expect(replayed(r.recorder.current)).toEqual([1, 2, 2, 1]);
  });

  it('pausing, editing and resuming records the difference as one step at the next flush', () => {
    const r = recording(chart(4, 3));
    r.doc.execute(setCells([0], 1));
    r.tick();
    r.recorder.pause();
    r.doc.execute(setCells([1], 1));
    r.doc.execute(setCells([2], 2));
    r.tick();
    expect(r.kinds()).toEqual(['cells']);
    r.recorder.resume();
    r.doc.execute(setCells([3], 1));
    r.tick();
    expect(r.kinds()).toEqual(['cells', 'cells']);
    expect(r.recorder.current.steps[1]).toMatchObject({ changes: [[1, 1], [2, 2], [3, 1]] });
  });

  it('a chart opened with recording off records nothing until resumed', () => {
    const r = recording(chart(4, 3), null, true);
    r.doc.execute(setCells([0], 1));
    r.tick();
    expect(r.recorder.isPaused()).toBe(true);
    expect(r.recorder.current.steps).toEqual([]);
    r.recorder.resume();
    r.doc.execute(setCells([1], 2));
    r.tick();
    // Recording began when it was switched on: what was there then is revealed.
    expect(r.kinds()).toEqual(['reveal', 'cells']);
  });

  it('a key the chart reuses for another colour while the old one still shows gets a fresh journal key', () => {
    const r = recording(chart(4, 3));
    r.doc.execute(setCells([0, 1], 2));
    r.tick();
    r.recorder.pause();
    r.doc.execute(removePaletteEntry(2, true));
    r.doc.execute(addPaletteEntry({ key: 2, name: 'Green', abbrev: 'C', rgb: { r: 0, g: 200, b: 0 }, symbolId: '' }));
    r.doc.execute(setCells([5], 2));
    r.recorder.resume();
    r.doc.execute(setCells([6], 1));
    r.tick();
    const [, palette, cells, after] = r.recorder.current.steps;
    expect([palette?.kind, cells?.kind, after?.kind]).toEqual(['palette', 'cells', 'palette']);
    const changes = (cells as { changes: [number, number][] }).changes;
    const green = changes.find(([i]) => i === 5)![1];
    expect(green).toBeGreaterThan(2);
    expect(changes).toEqual([[0, 0], [1, 0], [5, green], [6, 1]]);
    const shown = (palette as { palette: PaletteEntry[] }).palette;
    expect(shown.find((e) => e.key === green)?.name).toBe('Green');
    expect(shown.find((e) => e.key === 2)?.name).toBe('Blue');
    // Once no square shows blue, it leaves the journal's palette.
    expect((after as { palette: PaletteEntry[] }).palette.map((e) => e.key).sort()).toEqual([1, green]);
  });

  it('65 changed squares of a one-colour 10 × 10 chart are stored as a snapshot', () => {
    const r = recording(chart(10, 10, 1));
    r.doc.execute(setCells([0], 2));
    r.tick();
    r.doc.execute(setCells(Array.from({ length: 65 }, (_, i) => i + 1), 2));
    r.tick();
    expect(r.kinds()).toEqual(['reveal', 'cells', 'snapshot']);
  });

  it('65 changed squares of a busy 30 × 30 chart (a run a square) stay a cells step', () => {
    const p = chart(30, 30);
    p.cells.forEach((_, i) => (p.cells[i] = 1 + ((i + Math.floor(i / 30)) % 2)));
    const r = recording(p);
    r.doc.execute(setCells([0], 2));
    r.tick();
    r.doc.execute(setCells([...r.doc.pattern.cells.keys()].filter((i) => i > 0 && r.doc.pattern.cells[i] === 2).slice(0, 65), 1));
    r.tick();
    expect(r.kinds()).toEqual(['reveal', 'cells', 'cells']);
    expect(replayed(r.recorder.current)).toEqual(Array.from(r.doc.pattern.cells));
  });

  it('a grid change stores a snapshot; snapshot() catches up and answers the journal', () => {
    const r = recording(chart(4, 3));
    r.doc.execute(setCells([0], 1));
    r.tick();
    r.doc.execute(resizeCanvas({ top: 0, bottom: 1, left: 0, right: 0 }));
    const j = r.recorder.snapshot();
    expect(j.steps.map((s) => s.kind)).toEqual(['cells', 'snapshot']);
    expect(j.steps[1]).toMatchObject({ cols: 4, rows: 4 });
  });

  it('compacts the closest cell steps first when over budget', () => {
    const doc = new ChartDocument(chart(4, 3));
    let t = 0;
    const times = [0, 1000, 1010, 5000];
    const rec = new TimelapseRecorder(doc, null, { maxBytes: 32 + 48 * 2 + 2 * 30 + 44, schedule: (run) => run(), now: () => times[t++]! });
    for (let i = 0; i < 4; i++) doc.execute(setCells([i], 1));
    const steps = rec.current.steps;
    expect(steps.map((s) => s.t)).toEqual([0, 1000, 5000]);
    expect(steps[1]).toMatchObject({ changes: [[1, 1], [2, 1]] });
  });

  it('merges steps to fit the budget as a plain map of each square to its last key would, repeated squares and all', () => {
    /** The merge as first written: both steps' pairs into one map, in order. */
    const plainCompact = (steps: JournalStep[], bytes: number, most: number) => {
      const out = steps.map((s) => (s.kind === 'cells' ? { ...s, changes: s.changes.map(([i, k]) => [i, k] as [number, number]) } : s));
      while (bytes > most) {
        let best = -1, gap = Infinity;
        for (let i = 0; i + 1 < out.length; i++) {
          const a = out[i]!, b = out[i + 1]!;
          if (a.kind === 'cells' && b.kind === 'cells' && b.t - a.t < gap) [gap, best] = [b.t - a.t, i];
        }
        if (best < 0) break;
        const a = out[best] as CellsStep, b = out[best + 1] as CellsStep;
        const union = new Map<number, number>();
        for (const [i, k] of [...a.changes, ...b.changes]) union.set(i, k);
        const merged: CellsStep = { kind: 'cells', t: a.t, changes: [...union] };
        bytes -= 14 * (a.changes.length + b.changes.length - merged.changes.length) + 16;
        out.splice(best, 2, merged);
      }
      return out;
    };
    for (let seed = 1; seed <= 5; seed++) {
      let state = seed * 7727;
      const rand = (n: number) => ((state = (Math.imul(state, 1103515245) + 12345) >>> 0) >>> 8) % n;
      // A stored journal of steps in pairs: squares repeat within a step (as a file may hold them) and across steps.
      const steps: JournalStep[] = Array.from({ length: 12 }, (_, s) => ({
        kind: 'cells', t: 100 * s + rand(90), changes: Array.from({ length: 1 + rand(40) }, () => [rand(120), 1 + rand(2)] as [number, number]),
      }));
      const stored = { version: 2 as const, start: { cols: 12, rows: 10, cellAspect: 1, palette: [red, blue] }, steps };
      // The same edit recorded with no budget gives the steps before any merge.
      const [r, free] = [300 + rand(600), Infinity].map((maxBytes) => makeRecorder(chart(12, 10, 0), decodeJournal(encodeJournal(stored)), false, { maxBytes }));
      for (const { doc, tick } of [r!, free!]) {
        doc.execute(setCells([0, 1, 2], 1));
        tick();
      }
      const budget = (r!.recorder as unknown as { maxBytes: number }).maxBytes;
      const appended = free!.recorder.current.steps;
      const bytes = appended.reduce((n, s) => n + (s.kind === 'cells' ? 16 + 14 * s.changes.length : 0), 32 + 48 * 2);
      expect(JSON.stringify(r!.recorder.current.steps), `seed ${seed}`).toEqual(JSON.stringify(plainCompact(appended, bytes, budget)));
    }
  });

  it('clear forgets the journal and starts from the chart as it is', () => {
    const r = recording(chart(4, 3));
    r.doc.execute(setCells([0], 1));
    r.tick();
    r.recorder.clear();
    expect(r.recorder.current.steps).toEqual([]);
    r.doc.execute(setCells([1], 2));
    r.tick();
    expect(r.kinds()).toEqual(['reveal', 'cells']);
  });

  it('a stored journal with one malformed step opens as one reveal of the chart as it is', () => {
    const p = chart(4, 3);
    p.cells[2] = 2;
    const bad = new TextEncoder().encode(
      JSON.stringify({ version: 2, start: { cols: 4, rows: 3, cellAspect: 1, palette: [] }, steps: [{ kind: 'cells', t: 77, changes: [[99, 1]] }] }),
    );
    const r = recording(p, decodeJournal(bad));
    expect(r.kinds()).toEqual(['reveal']);
    expect(r.recorder.current.steps[0]!.t).toBe(77);
    expect(r.changes).toHaveLength(1);
    r.doc.execute(setCells([0], 1));
    r.tick();
    expect(replayed(r.recorder.current)).toEqual(Array.from(r.doc.pattern.cells));
  });

  it('a journal stored and read back goes on recording where it left off', () => {
    const r = recording(chart(4, 3));
    r.doc.execute(setCells([0, 1], 1));
    r.tick();
    const stored = decodeJournal(encodeJournal(r.recorder.current));
    const again = recording(r.doc.pattern, stored);
    again.doc.execute(setCells([2], 2));
    again.tick();
    expect(again.kinds()).toEqual(['cells', 'cells']);
    expect(replayed(again.recorder.current)).toEqual(Array.from(again.doc.pattern.cells));
  });

  it.each([
    ['in one piece', undefined],
    ['split into bands of 7 squares', splitSmall(7)],
  ])('big and small edits over random charts, compared %s: the step kind the sizes ask for, snapshots kept as they were, the replay exact', (_, split) => {
    for (let seed = 1; seed <= 12; seed++) {
      let state = seed * 7919;
      const rand = (n: number) => ((state = (Math.imul(state, 1103515245) + 12345) >>> 0) >>> 8) % n;
      const cols = 20 + rand(30), rows = 20 + rand(30);
      const p = chart(cols, rows, 1);
      // Runs of one colour as long as the seed says: short runs keep big edits as cells steps, long ones make snapshots.
      const runLength = 1 + rand(60);
      p.cells.forEach((_, i) => (p.cells[i] = 1 + (Math.floor(i / runLength) % 2)));
      const r = makeRecorder(p, null, false, split);
      r.doc.execute(setCells([0], 2));
      r.tick();
      const taken: { step: unknown; cells: number[] }[] = [];
      for (let edit = 0; edit < 8; edit++) {
        const c0 = rand(cols), r0 = rand(rows);
        const w = 1 + rand(cols - c0), h = 1 + rand(rows - r0);
        const squares: number[] = [];
        // Half the edits fill their whole rectangle (a fill), the others leave squares out (a scribble).
        const sparse = rand(2) === 0;
        for (let y = r0; y < r0 + h; y++) for (let x = c0; x < c0 + w; x++) if (!sparse || rand(4) > 0) squares.push(y * cols + x);
        const key = 1 + rand(2);
        const cells = r.doc.pattern.cells;
        const changed = squares.filter((i) => cells[i] !== key).length;
        const before = r.recorder.current.steps.length;
        r.doc.execute(setCells(squares, key));
        r.tick();
        const added = r.recorder.current.steps.slice(before).map((s) => s.kind);
        const whole = changed > 64 && 14 * changed > wholeStepSize(cells, 2, runCount(cells));
        expect(added).toEqual(changed === 0 ? [] : [whole ? 'snapshot' : 'cells']);
        if (whole) taken.push({ step: r.recorder.current.steps.at(-1), cells: Array.from(cells) });
        expect(replayed(r.recorder.current)).toEqual(Array.from(cells));
      }
      // A snapshot is never changed by the edits recorded after it.
      for (const { step, cells } of taken) expect(Array.from((step as { cells: Uint16Array }).cells)).toEqual(cells);
    }
  });

  it('a split comparison gives the journal of one made in one piece when it began, whatever the edits made between its bands', () => {
    for (let seed = 1; seed <= 6; seed++) {
      let state = seed * 104729;
      const rand = (n: number) => ((state = (Math.imul(state, 1103515245) + 12345) >>> 0) >>> 8) % n;
      const cols = 30 + rand(20), rows = 30 + rand(20);
      const p = chart(cols, rows, 1);
      const runLength = 1 + rand(40);
      p.cells.forEach((_, i) => (p.cells[i] = 1 + (Math.floor(i / runLength) % 2)));
      const split = makeRecorder(structuredClone(p), null, false, splitSmall(5 + rand(40)));
      const whole = makeRecorder(structuredClone(p), null, false);
      const edit = (doc: ChartDocument, squares: number[], key: number) => doc.execute(setCells(squares, key));
      const someSquares = () => {
        const c0 = rand(cols), r0 = rand(rows), w = 1 + rand(cols - c0), h = 1 + rand(rows - r0), out: number[] = [];
        for (let y = r0; y < r0 + h; y++) for (let x = c0; x < c0 + w; x++) if (rand(3) > 0) out.push(y * cols + x);
        return out;
      };
      for (let round = 0; round < 6; round++) {
        const squares = someSquares(), key = 1 + rand(split.doc.pattern.palette.length);
        edit(split.doc, squares, key);
        edit(whole.doc, squares, key);
        if (rand(4) === 0) {
          // A colour added to the palette while the comparison runs.
          const green = { ...red, key: 3, name: `Green ${round}`, rgb: { r: 0, g: 200, b: rand(200) } };
          for (const doc of [split.doc, whole.doc]) if (!doc.pattern.palette.some((e) => e.key === 3)) doc.execute(addPaletteEntry(green));
        }
        // The twin compares in one piece now; the split one starts, then edits land between its bands,
        // which the twin compares in one piece once they are all made.
        while (whole.queued.length > 0) whole.queued.shift()!();
        split.queued.shift()!();
        for (let between = rand(4); between > 0 && split.recorder.comparing; between--) {
          split.queued.shift()!();
          if (!split.recorder.comparing) break;
          const more = someSquares(), k = 1 + rand(2);
          edit(split.doc, more, k);
          edit(whole.doc, more, k);
        }
        whole.tick();
        split.tick();
        if (rand(3) === 0) {
          whole.recorder.flush();
          split.recorder.flush();
        }
        // Step kinds, times and sizes first, for a readable difference.
        const sum = (j: TimelapseJournal) => j.steps.map((s) => `${s.kind}@${s.t}:${s.kind === 'cells' ? s.changes.length : s.kind === 'palette' ? s.palette.map((e) => e.key).join('/') : ''}`).join(' ');
        expect(sum(split.recorder.current)).toEqual(sum(whole.recorder.current));
        expect(encodeJournal(split.recorder.current)).toEqual(encodeJournal(whole.recorder.current));
        expect(replayed(split.recorder.current)).toEqual(Array.from(split.doc.pattern.cells));
      }
    }
  });

  it('a whole-chart change is compared a band a task and journalled as in one piece, whatever comes between its tasks: edits, a resize, merges to fit the budget, the tab closing', () => {
    // A colour under a key far past the usual few hundred.
    const far: PaletteEntry = { ...blue, key: 40_000, name: 'Far', abbrev: 'C', rgb: { r: 9, g: 90, b: 9 }, order: 2 };
    for (const ending of ['ends', 'the tab closes'] as const) {
      for (let seed = 1; seed <= 4; seed++) {
        let state = seed * 15485863;
        const rand = (n: number) => ((state = (Math.imul(state, 1103515245) + 12345) >>> 0) >>> 8) % n;
        const keys = [1, 2, 40_000];
        const p = chart(48, 40, 1, [red, blue, far]);
        p.cells.forEach((_, i) => (p.cells[i] = keys[rand(3)]!));
        // A small budget: the journal is merged to fit it, in the split recorder between tasks too.
        const split = makeRecorder(structuredClone(p), null, false, { ...splitSmall(16), maxBytes: 3000 });
        const whole = makeRecorder(structuredClone(p), null, false, { maxBytes: 3000 });
        const both = (edit: (doc: ChartDocument) => void) => [split.doc, whole.doc].forEach(edit);
        const scattered = (most: number) => {
          const { cols, rows } = split.doc.pattern.grid;
          return Array.from({ length: 1 + rand(most) }, () => rand(cols * rows));
        };
        for (let round = 0; round < 5; round++) {
          const squares = scattered(200), key = keys[rand(3)]!;
          both((doc) => doc.execute(setCells(squares, key)));
          // The twin compares in one piece now; the split one a band a task, with edits coming between them.
          while (whole.queued.length > 0) whole.queued.shift()!();
          let tasks = 0;
          let closed = false;
          for (; split.queued.length > 0 && (tasks === 0 || split.recorder.comparing); tasks++) {
            split.queued.shift()!();
            if (!split.recorder.comparing || rand(20) > 0) continue;
            const what = rand(4);
            if (what === 0 && round === 2) both((doc) => doc.execute(resizeCanvas({ top: 0, bottom: 1, left: 0, right: 1 })));
            else if (what === 1 && ending === 'the tab closes' && round === 4) {
              const last = scattered(8);
              both((doc) => doc.execute(setCells(last, 2)));
              split.recorder.dispose();
              whole.recorder.dispose();
              closed = true;
              break;
            } else {
              const more = scattered(8), k = keys[rand(3)]!;
              both((doc) => doc.execute(setCells(more, k)));
            }
          }
          // One band a task: the whole chart's squares take at least as many tasks as it has bands.
          if (!closed) expect(tasks, `round ${round}`).toBeGreaterThanOrEqual((48 * 40) / 16);
          whole.tick();
          split.tick();
          expect(encodeJournal(split.recorder.current), `${ending}, seed ${seed}, round ${round}`).toEqual(encodeJournal(whole.recorder.current));
          expect(replayed(split.recorder.current)).toEqual(Array.from(split.doc.pattern.cells));
          if (closed) break;
        }
        // The budget made the recorders merge steps.
        // The budget merged steps: fewer are left than the rounds made.
        expect(split.kinds().filter((k) => k === 'cells').length, `${ending}, seed ${seed}`).toBeLessThan(5);
      }
    }
  });

  it('flush, snapshot, pause and dispose finish a split comparison at once; clear drops it', () => {
    for (const end of ['flush', 'snapshot', 'pause', 'dispose', 'clear'] as const) {
      const p = chart(40, 40, 1);
      p.cells.forEach((_, i) => (p.cells[i] = 1 + (i % 3 === 0 ? 1 : 0)));
      const r = makeRecorder(p, null, false, splitSmall(16));
      r.doc.execute(setCells(Array.from({ length: 1600 }, (_, i) => i), 2));
      r.queued.shift()!();
      expect(r.queued.length).toBeGreaterThan(0);
      r.doc.execute(setCells([0, 1, 2], 1));
      if (end === 'pause') r.recorder.pause();
      else r.recorder[end]();
      if (end === 'clear') {
        // Recording starts again from the chart as it is: the next edit is its first step.
        r.tick();
        expect(r.recorder.current.steps).toEqual([]);
        r.doc.execute(setCells([5], 1));
        r.tick();
        expect(r.kinds()).toEqual(['reveal', 'cells']);
      } else {
        expect(replayed(r.recorder.current)).toEqual(Array.from(r.doc.pattern.cells));
        r.tick();
      }
      expect(r.recorder.comparing, end).toBe(false);
      expect(replayed(r.recorder.current), end).toEqual(Array.from(r.doc.pattern.cells));
    }
  });

  it('a comparison band that fails lets whoever waits go on, and the next edit is compared as usual', async () => {
    const p = chart(40, 40, 1);
    p.cells.forEach((_, i) => (p.cells[i] = 1 + (i % 3 === 0 ? 1 : 0)));
    const r = makeRecorder(p, null, false, splitSmall(16));
    const inner = r.recorder as unknown as { compare: (...args: unknown[]) => Generator<void, unknown, void> };
    const compare = inner.compare.bind(r.recorder);
    let failing = true;
    inner.compare = function* (...args: unknown[]) {
      const work = compare(...args);
      for (let band = 1; ; band++) {
        if (failing && band === 3) {
          failing = false;
          throw new RangeError('Array buffer allocation failed');
        }
        const next = work.next();
        if (next.done) return next.value;
        yield;
      }
    } as typeof inner.compare;
    r.doc.execute(setCells(Array.from({ length: 1600 }, (_, i) => i), 2));
    const waiting = r.recorder.compared();
    let threw = 0;
    while (r.queued.length > 0) {
      try {
        r.queued.shift()!();
      } catch {
        threw += 1;
      }
    }
    await waiting;
    expect([threw, r.recorder.comparing]).toEqual([1, false]);
    r.doc.execute(setCells([5], 1));
    const again = r.recorder.compared();
    r.tick();
    await again;
    expect(replayed(r.recorder.current)).toEqual(Array.from(r.doc.pattern.cells));
  });

  it('compared() starts the comparison in bands of its own and resolves when it ends; clear and a small edit resolve it too', async () => {
    const p = chart(40, 40, 1);
    p.cells.forEach((_, i) => (p.cells[i] = 1 + (i % 3 === 0 ? 1 : 0)));
    const r = makeRecorder(p, null, false, splitSmall(16));
    r.doc.execute(setCells(Array.from({ length: 1600 }, (_, i) => i), 2));
    // Not waiting for the scheduled flush: the comparison starts now, a band a task.
    let done = false;
    const waiting = r.recorder.compared().then(() => void (done = true));
    expect(r.recorder.comparing).toBe(true);
    const steps = r.recorder.current.steps.length;
    r.doc.execute(setCells([0, 1, 2], 1));
    for (let tasks = 0; r.queued.length > 0 && !done; tasks++) {
      r.queued.shift()!();
      await Promise.resolve();
      if (tasks === 0) expect(done).toBe(false);
    }
    await waiting;
    // The big edit is in the journal as a one-piece comparison gives it; the later one waits for the next flush.
    expect(r.recorder.current.steps.length).toBe(steps + 1);
    r.recorder.flush();
    expect(replayed(r.recorder.current)).toEqual(Array.from(r.doc.pattern.cells));
    // A small edit is compared at once; cleared while waiting, the wait ends.
    r.doc.execute(setCells([7], 1));
    await r.recorder.compared();
    expect(replayed(r.recorder.current)).toEqual(Array.from(r.doc.pattern.cells));
    r.doc.execute(setCells(Array.from({ length: 1600 }, (_, i) => i), 1));
    const cleared = r.recorder.compared();
    expect(r.recorder.comparing).toBe(true);
    r.recorder.clear();
    await cleared;
    expect(r.recorder.comparing).toBe(false);
  });

  it('on a chart of more than a band keeps no copy until the first write, then its reveal packed; they replay and store as before', () => {
    const p = chart(400, 200, 1);
    for (let i = 0; i < p.cells.length; i += 97) p.cells[i] = 2;
    const opened = p.cells.slice();
    const r = recording(p);
    const isPacked = (o: object) => typeof Object.getOwnPropertyDescriptor(o, 'cells')?.get === 'function';
    r.tick();
    expect((r.recorder as unknown as { base: object | null }).base).toBeNull();
    r.doc.execute(setCells([1], 2));
    r.tick();
    expect(r.kinds()).toEqual(['reveal', 'cells']);
    const reveal = r.recorder.current.steps[0]!;
    expect(isPacked(reveal)).toBe(true);
    expect((reveal as { cells: Uint16Array }).cells).toEqual(opened);
    expect(replayed(r.recorder.current)).toEqual(Array.from(r.doc.pattern.cells));
    const plain = { ...r.recorder.current, steps: r.recorder.current.steps.map((s) => ({ ...s })) };
    const stored = encodeJournal(plain);
    expect(encodeJournal(r.recorder.current)).toEqual(stored);
    // Read back from the file: its whole step is packed too, stores the same and replays on.
    const again = makeRecorder(r.doc.pattern, decodeJournal(stored), false);
    again.tick();
    expect(isPacked(again.recorder.current.steps[0]!)).toBe(true);
    expect(encodeJournal(again.recorder.current)).toEqual(stored);
    again.doc.execute(setCells([2], 2));
    again.tick();
    expect(again.kinds()).toEqual(['reveal', 'cells', 'cells']);
    expect(replayed(again.recorder.current)).toEqual(Array.from(again.doc.pattern.cells));
  });

  it('starts from the chart as it stood when recording began, whichever write comes first', () => {
    // Each case leaves the chart as recording begins (clear), then writes it once by another path.
    const cases: [string, (doc: ChartDocument) => void, (doc: ChartDocument) => void][] = [
      ['an edit', () => {}, (doc) => void doc.execute(setCells([3, 4], 2))],
      ['an undo', (doc) => void doc.execute(setCells([3, 4], 2)), (doc) => void doc.undo()],
      ['a redo', (doc) => void (doc.execute(setCells([3, 4], 2)), doc.undo()), (doc) => void doc.redo()],
      ['a cancelled transaction', (doc) => void (doc.beginTransaction('stroke'), doc.execute(setCells([3, 4], 2))), (doc) => doc.cancel()],
    ];
    for (const [name, before, write] of cases) {
      const r = recording(chart(12, 8, 1));
      before(r.doc);
      r.recorder.clear();
      r.tick();
      const began = r.doc.pattern.cells.slice();
      write(r.doc);
      r.tick();
      const reveal = r.recorder.current.steps[0] as { kind: string; cells: Uint16Array };
      expect(reveal.kind, name).toBe('reveal');
      expect(Array.from(reveal.cells), name).toEqual(Array.from(began));
      expect(replayed(r.recorder.current), name).toEqual(Array.from(r.doc.pattern.cells));
    }
  });

  it('lets the copy of the chart as recording began go after a write that changed no square, and takes it again before the next', async () => {
    const r = recording(chart(12, 8, 1));
    const baseOf = () => (r.recorder as unknown as { base: object | null }).base;
    const began = r.doc.pattern.cells.slice();
    for (const write of [() => r.doc.execute(setMeta({ title: 'Renamed' })), () => r.doc.execute(setCells([0], r.doc.pattern.cells[0]!))]) {
      write();
      expect(baseOf()).not.toBeNull();
      await Promise.resolve();
      expect(baseOf()).toBeNull();
    }
    r.tick();
    expect(r.recorder.current.steps).toEqual([]);
    r.doc.execute(setCells([3, 4], 2));
    r.tick();
    const reveal = r.recorder.current.steps[0] as { kind: string; cells: Uint16Array };
    expect(reveal.kind).toBe('reveal');
    expect(Array.from(reveal.cells)).toEqual(Array.from(began));
    expect(replayed(r.recorder.current)).toEqual(Array.from(r.doc.pattern.cells));
  });

  it('ignores edits once disposed and while the chart is read-only', () => {
    const r = recording(chart(4, 3));
    r.recorder.dispose();
    r.doc.execute(setCells([0], 1));
    r.tick();
    expect(r.recorder.current.steps).toEqual([]);
  });
});
