import { describe, expect, it } from 'vitest';
import { KEPT_DETAILS_KEY, keptDetailsMask } from '../../../src/chart-tools';
import { ChartDocument, NO_STITCH_KEY, noStitchOf } from '../../../src/core';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import type { PhotoChartResult } from '../../../src/photo';
import { photoChart, chartTitle } from '../../../src/photo-screens/make-chart';
import { PreviewRunner, type PreviewState, type RunEngine, type Timers } from '../../../src/photo-screens/preview-runner';
import { buildRunSettings } from '../../../src/photo-screens/run-record';
import { initialScreenState } from '../../../src/photo-screens/screen-state';

function fakeTimers() {
  let now = 0;
  const due: { at: number; fn: () => void; id: number }[] = [];
  let ids = 0;
  const timers: Timers = {
    set: (fn, ms) => {
      due.push({ at: now + ms, fn, id: ++ids });
      return ids;
    },
    clear: (id) => {
      const i = due.findIndex((d) => d.id === id);
      if (i >= 0) due.splice(i, 1);
    },
  };
  const advance = (ms: number) => {
    now += ms;
    for (const d of due.filter((x) => x.at <= now)) {
      due.splice(due.indexOf(d), 1);
      d.fn();
    }
  };
  return { timers, advance };
}

function fakeEngine() {
  const jobs: { job: number; cols: number; resolve: (r: PhotoChartResult | null) => void }[] = [];
  const cancelled: number[] = [];
  let n = 0;
  const engine: RunEngine = {
    run(settings) {
      const job = ++n;
      const done = new Promise<PhotoChartResult | null>((resolve) => jobs.push({ job, cols: settings.cols, resolve }));
      return { job, done };
    },
    cancel: (job) => cancelled.push(job),
  };
  return { engine, jobs, cancelled };
}

const result = (cols: number): PhotoChartResult => ({ cols, rows: 1, cells: new Uint16Array(cols).fill(1), colors: [{ rgb: { r: 1, g: 2, b: 3 }, count: cols }], stats: { transparentCells: 0, backgroundCells: 0, confettiCells: 0, exactColors: true } });
const settings = (cols: number) => ({ cols, rows: 1, maxColors: 2 });
const flush = () => new Promise((r) => setTimeout(r, 0));

describe('preview runs', () => {
  it('the first run starts at once; three changes within 150 ms start one run; stale answers are dropped', async () => {
    const { timers, advance } = fakeTimers();
    const { engine, jobs, cancelled } = fakeEngine();
    const states: PreviewState[] = [];
    const runner = new PreviewRunner(engine, (s) => states.push(s), timers);
    runner.request(settings(1), 'a');
    advance(0);
    expect(jobs.map((j) => j.cols)).toEqual([1]);
    runner.request(settings(2), 'b');
    advance(50);
    runner.request(settings(3), 'c');
    advance(50);
    runner.request(settings(4), 'd');
    advance(149);
    expect(jobs).toHaveLength(1);
    expect(cancelled).toEqual([1]);
    advance(1);
    expect(jobs.map((j) => j.cols)).toEqual([1, 4]);
    jobs[0]!.resolve(result(1));
    jobs[1]!.resolve(result(4));
    await flush();
    const done = states.filter((s) => s.kind === 'done');
    expect(done.map((s) => s.kind === 'done' && s.result.cols)).toEqual([4]);
    runner.request(settings(4), 'd');
    expect(jobs).toHaveLength(2);
  });

  it('waiting for pending work ends with the newest answer', async () => {
    const { timers, advance } = fakeTimers();
    const { engine, jobs } = fakeEngine();
    const runner = new PreviewRunner(engine, () => {}, timers);
    runner.request(settings(5), 'x');
    let settled = false;
    void runner.settled().then(() => (settled = true));
    advance(0);
    await flush();
    expect(settled).toBe(false);
    jobs[0]!.resolve(result(5));
    await flush();
    expect(settled).toBe(true);
    expect(runner.result?.cols).toBe(5);
  });
});

describe('making the chart', () => {
  const t = createLookup([editorStrings, shellStrings]);
  // A 4 × 2 tapestry chart whose background became empty squares.
  const emptied: PhotoChartResult = {
    cols: 4,
    rows: 2,
    cells: Uint16Array.of(0, 1, 1, 0, 0, 2, 1, 0),
    colors: [{ rgb: { r: 200, g: 20, b: 20 }, count: 3 }, { rgb: { r: 20, g: 20, b: 200 }, count: 1 }],
    stats: { transparentCells: 0, backgroundCells: 4, confettiCells: 0, exactColors: false },
  };
  const made = (craft: 'tapestry' | 'crossStitch', fill: 'cream' | null = null) => {
    const state = { ...initialScreenState({ portrait: false, project: { craft } }), removeBackground: true, backgroundFill: fill };
    const facts = { width: 4, height: 2, pixelScale: 1, flatArtwork: false, analysis: { distinctColors: 3, hasTransparency: false, pixelScale: 1, looksLikePixelArt: false } };
    const settings = { ...buildRunSettings(state, facts), cols: 4, rows: 2 };
    return photoChart({ state, settings, result: emptied, fileName: 'Rosie.jpeg', units: 'metric', terms: 'US', t, nameOf: () => 'Red' });
  };

  it('marks exactly the empty squares No stitch, and one undo restores the chart before', () => {
    const { pattern, title, command } = made('tapestry');
    expect(title).toBe('Rosie');
    const doc = new ChartDocument(pattern);
    const before = { cols: doc.pattern.grid.cols, cells: Array.from(doc.pattern.cells), palette: doc.pattern.palette.length };
    doc.execute(command);
    expect(Array.from(doc.pattern.cells)).toEqual([0, 1, 1, 0, 0, 2, 1, 0]);
    expect(Array.from(noStitchOf(doc.pattern)!.mask)).toEqual([1, 0, 0, 1, 1, 0, 0, 1]);
    expect(doc.pattern.extensions['quillora.import.settings']).toMatchObject({ version: 1, cols: 4, rows: 2, removeBackground: true });
    expect(doc.pattern.palette.map((e) => e.key)).toEqual([1, 2]);
    expect(doc.undo()).toBe(true);
    expect({ cols: doc.pattern.grid.cols, cells: Array.from(doc.pattern.cells), palette: doc.pattern.palette.length }).toEqual(before);
    expect(doc.pattern.extensions[NO_STITCH_KEY]).toBeUndefined();
    expect(doc.pattern.extensions['quillora.import.settings']).toBeUndefined();
  });

  it('keeps the run\'s kept-detail squares in the chart for the chart tools, and undo takes them away with the rest', () => {
    const state = initialScreenState({ portrait: false, project: { craft: 'tapestry' } });
    const facts = { width: 4, height: 2, pixelScale: 1, flatArtwork: false, analysis: { distinctColors: 3, hasTransparency: false, pixelScale: 1, looksLikePixelArt: false } };
    const settings = { ...buildRunSettings(state, facts), cols: 4, rows: 2, keepDetailsId: 3 };
    const result = { ...emptied, keptCells: Uint8Array.of(0, 1, 0, 0, 0, 1, 0, 0) };
    const { pattern, command } = photoChart({ state, settings, result, fileName: 'Rosie.jpeg', units: 'metric', terms: 'US', t, nameOf: () => 'Red' });
    const doc = new ChartDocument(pattern);
    doc.execute(command);
    expect(Array.from(keptDetailsMask(doc.pattern)!)).toEqual([0, 1, 0, 0, 0, 1, 0, 0]);
    doc.undo();
    expect(doc.pattern.extensions[KEPT_DETAILS_KEY]).toBeUndefined();
    // Kept details switched off for the run: nothing is kept.
    const off = photoChart({ state, settings: { ...settings, keepDetailsId: undefined }, result, fileName: '', units: 'metric', terms: 'US', t, nameOf: () => 'Red' });
    const plain = new ChartDocument(off.pattern);
    plain.execute(off.command);
    expect(keptDetailsMask(plain.pattern)).toBeNull();
  });

  it.each([
    ['cross stitch has no No stitch marks', 'crossStitch' as const, null],
    ['a background colour leaves nothing empty to mark', 'tapestry' as const, 'cream' as const],
  ])('%s', (_name, craft, fill) => {
    const doc = new ChartDocument(made(craft, fill).pattern);
    doc.execute(made(craft, fill).command);
    expect(doc.pattern.extensions[NO_STITCH_KEY]).toBeUndefined();
  });

  it('refuses cells that do not fit the grid or the palette, leaving the chart as it was', () => {
    const { pattern } = made('tapestry');
    const doc = new ChartDocument(pattern);
    const bad = photoChart({
      state: initialScreenState({ portrait: false, project: { craft: 'tapestry' } }),
      settings: { cols: 4, rows: 2, maxColors: 2 },
      result: { ...emptied, cells: Uint16Array.of(0, 1, 1, 0, 0, 7, 1, 0) },
      fileName: '',
      units: 'metric',
      terms: 'US',
      t,
      nameOf: () => 'x',
    });
    expect(() => doc.execute(bad.command)).toThrow('importPhotoCommand: cell key 7 is not in the palette.');
    expect(doc.canUndo).toBe(false);
    expect(chartTitle('.jpg', 'Start from a photo')).toBe('Start from a photo');
  });
});
