// Save as picture of the big chart (2000 × 2000, 200 colours): drawing at
// its square size, the browser's PNG encoding and the hand-over of the bytes,
// with the picker and the write answered at once. Median of three runs.
import type { ChartTab } from '../src/documents';
import { saveChartPicture } from '../src/documents/picture';
import { createLookup, shellStrings } from '../src/strings';
import { bigChart } from './big-chart';

declare global { interface Window { __renderReady?: boolean; __renderError?: string; __bench?: unknown } }

async function run() {
  const pattern = bigChart();
  const tab = { id: 'bench', name: 'Big', path: null, doc: { pattern } } as unknown as ChartTab;
  let bytes = 0;
  const deps = {
    files: { pickExportLocation: async () => '/bench/big.png', writeExport: async (_p: string, b: Uint8Array) => { bytes = b.length; } },
    t: createLookup(shellStrings),
    log: { info() {}, warn() {}, error() {} },
    toast() {},
  };
  const times: number[] = [];
  for (let i = 0; i < 3; i++) {
    const t0 = performance.now();
    await saveChartPicture(tab, deps);
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return { medianMs: times[1], bytes };
}

run().then((b) => { window.__bench = b; window.__renderReady = true; }, (e) => { window.__renderError = String(e?.stack ?? e); });
