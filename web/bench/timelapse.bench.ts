// Time-lapse on the 2000 × 2000 chart: what the recorder costs a stroke of
// 20 squares (edit, then its one flush), and the video job's frames at
// 1080 × 1920 (the scene drawing each frame, with an encoder that only takes
// the frames: H.264 itself runs in the web view, not in Node), with the
// process's peak memory.
import { bench, describe } from 'vitest';
import { loadavg } from 'node:os';
import { ChartDocument, setCells } from '../src/core';
import { ChartScene, TimelapseRecorder, type JournalStep, type TimelapseJournal } from '../src/timelapse';
import { bigChart } from './big-chart';

const SIZE = 2000;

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
  const reveal: JournalStep = { kind: 'reveal', t: 0, cols: SIZE, rows: SIZE, cellAspect: 1, palette: chart.palette, cells: chart.cells.slice() };
  const strokes: JournalStep[] = Array.from({ length: 300 }, (_, s) => ({
    kind: 'cells', t: 10_000 + s * 2000, changes: Array.from({ length: 50 }, (_, i): [number, number] => [((s * 13) % SIZE) * SIZE + i * 9, 1 + ((s + i) % 200)]),
  }));
  const journal: TimelapseJournal = { version: 2, start: { cols: SIZE, rows: SIZE, cellAspect: 1, palette: chart.palette }, steps: [reveal, ...strokes] };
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
