// A photo to a chart in the picture worker: 3000 × 3000 and 2000 × 2000
// photos to a 200 × 200 chart of 30 colours, `run` to `result`, with the
// time of each stage and the peak memory; each total also against the anchor
// "fill a 4,000,000-square region" measured in the same run. The photo
// screen's defaults (tidy 1, edge cleaning, close lines, no dithering) also in
// portrait and line-drawing mode, and the time of each pass on this thread.
import { bench, describe } from 'vitest';
import { convertPhotoToChart, finish, photoPasses, PictureEngine, type PhotoPasses, type PhotoRunSettings } from '../src/photo';
import { portraitRun } from '../src/photo/portrait/portrait-run';
import { fillAnchorMs } from './fill-anchor';
import { pictureThreadFactory } from './photo-thread';

/** A photo-like picture: smooth gradients with noise and a few hard shapes. */
function photo(side: number): { width: number; height: number; data: Uint8ClampedArray } {
  const data = new Uint8ClampedArray(side * side * 4);
  let seed = 7;
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      seed = (seed * 1_103_515_245 + 12_345) >>> 0;
      const noise = (seed >>> 24) % 24;
      const disc = (x - side / 2) ** 2 + (y - side / 2) ** 2 < (side / 4) ** 2;
      const at = (y * side + x) * 4;
      data[at] = disc ? 200 + noise : (x * 255) / side + noise;
      data[at + 1] = disc ? 60 + noise : (y * 255) / side;
      data[at + 2] = ((x + y) * 127) / side + noise;
      data[at + 3] = 255;
    }
  }
  return { width: side, height: side, data };
}

const base: PhotoRunSettings = { cols: 200, rows: 200, maxColors: 30, mode: 'photo' };

/** An edge mask for line drawings: the outline of the photo's disc and a grid of faint lines. */
function edgeMask(side: number) {
  const data = new Uint8Array(side * side);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const d = Math.abs(Math.hypot(x - side / 2, y - side / 2) - side / 4);
      data[y * side + x] = d < 6 ? 255 : x % 300 < 4 || y % 300 < 4 ? 90 : 0;
    }
  }
  return { width: side, height: side, data };
}

/** The passes with the time each takes added up under its name. */
function timedPasses(times: Map<string, number>): PhotoPasses {
  const out: Record<string, unknown> = {};
  for (const [name, pass] of Object.entries(photoPasses) as [string, (...a: unknown[]) => unknown][]) {
    out[name] = (...args: unknown[]) => {
      const add = (ms: number) => times.set(name, (times.get(name) ?? 0) + ms);
      const t0 = performance.now();
      const answer = pass(...args);
      add(performance.now() - t0);
      if (!answer || typeof answer !== 'object' || typeof (answer as Generator).next !== 'function') return answer;
      const work = answer as Generator<unknown, unknown, void>;
      return (function* () {
        for (;;) {
          const t = performance.now();
          const step = work.next();
          add(performance.now() - t);
          if (step.done) return step.value;
          yield step.value;
        }
      })();
    };
  }
  return out as PhotoPasses;
}

function passTimes(side: number, settings: PhotoRunSettings): string {
  const times = new Map<string, number>();
  const passes = timedPasses(times);
  const picture = photo(side);
  const convert = (p: typeof picture, s: PhotoRunSettings) => convertPhotoToChart(p, s, { passes });
  const t0 = performance.now();
  finish(settings.portrait ? portraitRun(picture, settings, convert as never) : convert(picture, settings));
  const total = performance.now() - t0;
  const inPasses = [...times.values()].reduce((a, b) => a + b, 0);
  return [...[...times.entries()].map(([name, ms]) => `${name} ${ms.toFixed(0)} ms`), `outside the passes ${(total - inPasses).toFixed(0)} ms`].join(', ');
}

async function measure(engine: PictureEngine, side: number, extra: Partial<PhotoRunSettings>, recommend: boolean) {
  await engine.load(photo(side));
  if (extra.mode === 'lines') engine.setEdgeMask(1, edgeMask(side));
  // The client passes on only the fraction; each stage ends with the last record at or below its share.
  const ends: [string, number][] = [['sample', 0.27], ['background', 0.3], ['palette', 0.5], ['assign', 0.85], ['cleanup', 0.97], ['finish', 1]];
  const lastAt = new Map<string, number>();
  const t0 = performance.now();
  const rssBefore = process.resourceUsage().maxRSS;
  await engine.run({ ...base, ...extra }, {
    recommend,
    onProgress: (f) => {
      const stage = ends.find(([, end]) => f <= end)![0];
      lastAt.set(stage, performance.now() - t0);
    },
  }).done;
  const total = performance.now() - t0;
  let previous = 0;
  const stages = ends
    .filter(([stage]) => lastAt.has(stage))
    .map(([stage]) => {
      const at = lastAt.get(stage)!;
      const line = `${stage} ${(at - previous).toFixed(0)} ms`;
      previous = at;
      return line;
    })
    .join(', ');
  const peak = Math.max(0, process.resourceUsage().maxRSS - rssBefore) / 1024;
  return { total, stages, peak };
}

describe('photo to chart in the picture worker', async () => {
  const engine = new PictureEngine({ createWorker: await pictureThreadFactory() });
  const anchor = fillAnchorMs();
  const screen: Partial<PhotoRunSettings> = { cleanup: 1, dither: false };
  const portrait: Partial<PhotoRunSettings> = { ...screen, portrait: { detail: 50, showChanged: true } };
  const lines: Partial<PhotoRunSettings> = { mode: 'lines', lines: { color: { r: 0, g: 0, b: 0 }, detail: 0.5 }, edgeMaskId: 1, backgroundFill: { r: 255, g: 255, b: 255 } };
  const cases: [string, number, Partial<PhotoRunSettings>, boolean][] = [
    ['3000 × 3000 → 200 × 200, 30 colours, the screen\'s defaults', 3000, screen, false],
    ['3000 × 3000 → 200 × 200, 30 colours, portrait mode', 3000, portrait, false],
    ['3000 × 3000 → 200 × 200, line drawing', 3000, lines, false],
    ['3000 × 3000 → 200 × 200, 30 colours', 3000, {}, false],
    ['3000 × 3000 → 200 × 200, 30 colours, dithered, recommended count', 3000, { dither: true }, true],
    ['2000 × 2000 → 200 × 200, 30 colours', 2000, {}, false],
    ['2000 × 2000 → 200 × 200, 30 colours, dithered, recommended count', 2000, { dither: true }, true],
  ];
  for (const [label, side, extra, recommend] of cases) {
    const r = await measure(engine, side, extra, recommend);
    console.log(
      `[bench] ${label}: run to result ${r.total.toFixed(0)} ms (goal under 1000 ms); ${r.stages}; peak memory +${r.peak.toFixed(0)} MiB; ` +
        `anchor (fill a 4,000,000-square region) ${anchor.toFixed(0)} ms; ratio ${(r.total / Math.max(anchor, 1e-6)).toFixed(2)}×`,
    );
  }
  for (const [label, extra] of [['screen defaults', screen], ['portrait mode', portrait]] as const) {
    console.log(`[bench] 3000 × 3000 → 200 × 200, ${label}, time per pass on this thread: ${passTimes(3000, { ...base, ...extra })}`);
  }
  bench('3000 × 3000 → 200 × 200 in the worker', async () => {
    await engine.load(photo(3000));
    await engine.run(base).done;
  }, { iterations: 2 });
});
