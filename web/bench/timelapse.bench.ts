// Time-lapse on the 2000 × 2000 chart: what the recorder costs a stroke of
// 20 squares (edit, then its one flush), and the video job's frames at
// 1080 × 1920 (the scene drawing each frame, with an encoder that only takes
// the frames: H.264 itself runs in the web view, not in Node), with the
// process's peak memory; and the planning the job does before its first frame,
// against plain passes over the same squares.
import { bench, describe } from 'vitest';
import { loadavg } from 'node:os';
import { ChartDocument, setCells } from '../src/core';
import { ChartScene, TimelapseRecorder, plan, type JournalStep, type TimelapseJournal } from '../src/timelapse';
import { pairedMedians, reportRatio } from './anchor';
import { bigChart } from './big-chart';

const SIZE = 2000;

/** The big chart brought in as a picture, then 300 strokes of 50 squares two seconds apart. */
function bigJournal(chart: ReturnType<typeof bigChart>): TimelapseJournal {
  const reveal: JournalStep = { kind: 'reveal', t: 0, cols: SIZE, rows: SIZE, cellAspect: 1, palette: chart.palette, cells: chart.cells.slice() };
  const strokes: JournalStep[] = Array.from({ length: 300 }, (_, s) => ({
    kind: 'cells', t: 10_000 + s * 2000, changes: Array.from({ length: 50 }, (_, i): [number, number] => [((s * 13) % SIZE) * SIZE + i * 9, 1 + ((s + i) % 200)]),
  }));
  return { version: 2, start: { cols: SIZE, rows: SIZE, cellAspect: 1, palette: chart.palette }, steps: [reveal, ...strokes] };
}

{
  // Planning walks the squares a few times (tallies, the build order through 8 neighbours, its keys); the
  // anchor is ten plain passes counting the squares per key.
  const chart = bigChart();
  const journal = bigJournal(chart);
  const tenPasses = () => {
    const counts = new Uint32Array(65536);
    for (let p = 0; p < 10; p++) for (let i = 0; i < chart.cells.length; i++) counts[chart.cells[i]!]!++;
    return counts;
  };
  const before = process.memoryUsage().rss;
  const { figureMs, anchorMs } = pairedMedians(() => plan(chart, journal), tenPasses, 5);
  reportRatio('video planning before the first frame (2000 × 2000 brought in, 300 strokes)', figureMs, 'ten passes counting squares per key', anchorMs, 3);
  process.stderr.write(`[bench] video planning: memory grew ${((process.memoryUsage().rss - before) / 1e6).toFixed(0)} MB over its runs\n`);
}

{
  // The recorder after whole-chart changes (every square filled, its undo) on the big chart: its longest task, which
  // must stay a small share of a frame whatever the change, and its whole work; and the first edit, which copies the
  // chart as recording began.
  const doc = new ChartDocument(bigChart());
  const queued: (() => void)[] = [];
  new TimelapseRecorder(doc, null, { schedule: (run) => void queued.push(run), yieldTask: (run) => void queued.push(run) });
  const drain = () => {
    let longest = 0, total = 0;
    while (queued.length > 0) {
      const t0 = performance.now();
      queued.shift()!();
      const ms = performance.now() - t0;
      longest = Math.max(longest, ms);
      total += ms;
    }
    return { longest, total };
  };
  let t0 = performance.now();
  doc.execute(setCells([0], 1));
  const firstEdit = performance.now() - t0;
  const first = drain();
  const every = Array.from({ length: SIZE * SIZE }, (_, i) => i);
  const longest: number[] = [], total: number[] = [];
  for (let n = 0; n < 3; n++) {
    doc.execute(setCells(every, 1 + n));
    for (const { longest: l, total: t } of [drain(), (doc.undo(), drain())]) {
      longest.push(l);
      total.push(t);
    }
  }
  const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[xs.length >> 1]!.toFixed(1);
  process.stderr.write(`[bench] recorder after a whole-chart change or its undo, 2000 × 2000: longest task median ${median(longest)} ms (most ${Math.max(...longest).toFixed(1)}), all its tasks ${median(total)} ms; first edit ${firstEdit.toFixed(1)} ms, recording's first flush longest task ${first.longest.toFixed(1)} ms; load ${loadavg()[0]!.toFixed(2)}\n`);
}

describe('time-lapse recorder on 2000 × 2000', () => {
  const doc = new ChartDocument(bigChart());
  const recorder = new TimelapseRecorder(doc, null, { schedule: () => undefined });
  doc.execute(setCells([0], 1));
  recorder.flush();
  let stroke = 0;
  bench('one stroke of 20 squares, edit and flush', () => {
    const row = (stroke++ * 7) % SIZE;
    const squares = Array.from({ length: 20 }, (_, i) => row * SIZE + 100 + i);
    doc.execute(setCells(squares, 1 + (stroke % 200)));
    recorder.flush();
  });
});

// Both looks: flat colours, and the finished look drawn from the renderer's reduced picture (under a pixel a stitch).
describe.each(['colors', 'finished'] as const)('time-lapse video job of 2000 × 2000 at 1080 × 1920 (%s)', (look) => {
  const chart = bigChart();
  const journal = bigJournal(chart);
  const scene = new ChartScene(chart, journal, {
    shape: 'vertical', look, speed: 'speedsUp', seconds: 15, fps: 30, holdSeconds: 1.5, endCardSeconds: 1.5, quilloraCardSeconds: 1.5,
    quilloraLogos: null, brand: null, previewLabel: '', bitrate: 6_000_000,
  });
  let peak = 0;
  let frame = 0;
  bench(`one frame of ${scene.frameCount} (frames/s = ops/s)`, () => {
    const f = scene.frame(frame);
    frame = (frame + 1) % scene.frameCount;
    if (f.data.length !== 1080 * 1920 * 4) throw new Error('wrong frame size');
    peak = Math.max(peak, process.memoryUsage().rss);
  }, {
    teardown: () => console.log(`[timelapse] video job (${look}) peak ${(peak / 1e6).toFixed(0)} MB, load ${loadavg()[0]!.toFixed(2)}`),
  });
});
