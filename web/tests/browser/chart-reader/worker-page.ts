// Reads generated charts through the chart reader's module worker, by hand
// and through its client; the runner checks what the page saw.
import { generateChartPicture } from '../../chart-pictures/generate';
import { ChartReadClient, type ChartReadAnswer } from '../../../src/chart-reader';

const page = window as unknown as { __results?: unknown; __renderReady?: boolean; __renderError?: string };

const chart = generateChartPicture({ seed: 31, cols: 12, rows: 10, cellPx: 20, key: 'colour-left', thinInk: 205 });
const { picture, truth } = chart;

function answersFor(worker: Worker, id: number): Promise<ChartReadAnswer[]> {
  return new Promise((resolve) => {
    const seen: ChartReadAnswer[] = [];
    const listener = (event: MessageEvent<ChartReadAnswer>) => {
      if (event.data.id !== id) return;
      seen.push(event.data);
      if (event.data.kind !== 'progress') { worker.removeEventListener('message', listener); resolve(seen); }
    };
    worker.addEventListener('message', listener);
  });
}

async function run() {
  const worker = new Worker(new URL('../../../src/chart-reader/read-worker.ts', import.meta.url), { type: 'module' });
  // A read that fails, then a good one on the same worker.
  const bad = answersFor(worker, 1);
  worker.postMessage({ id: 1, kind: 'read', width: 5, height: 5, rgba: new ArrayBuffer(7), options: {} });
  const failed = await bad;
  const rgba = picture.data.slice().buffer;
  const good = answersFor(worker, 2);
  worker.postMessage({ id: 2, kind: 'read', width: picture.width, height: picture.height, rgba, options: { source: 'flat' } }, [rgba]);
  const sentLength = rgba.byteLength;
  const answers = await good;
  const last = answers[answers.length - 1];
  worker.terminate();
  const result = last.kind === 'result' ? last.result : null;

  const client = new ChartReadClient();
  const progress: string[] = [];
  const viaClient = await client.read(picture.data, picture.width, picture.height, { source: 'flat' }, (s, f) => progress.push(`${s} ${f}`)).done;
  const cancelled = client.read(picture.data, picture.width, picture.height, { source: 'flat' });
  client.cancel(cancelled.job);
  const inline = client.inline;
  const cancelledAs = await cancelled.done.then(() => 'resolved', (e: { kind?: string; message?: string }) => `${e.kind} ${e.message}`);
  client.terminate();

  page.__results = {
    failed: failed.map((a) => (a.kind === 'error' ? `${a.errorKind}` : a.kind)),
    sentLength,
    progress: answers.filter((a) => a.kind === 'progress').map((a) => (a.kind === 'progress' ? `${a.stage} ${a.fraction}` : '')),
    result: result && {
      cells: result.cells instanceof Int16Array, confidence: result.confidence instanceof Float32Array, mesh: result.grid.mesh instanceof Float32Array,
      counts: [result.grid.cols, result.grid.rows], truth: [truth.cols, truth.rows], keyFound: result.keyFound,
    },
    client: { inline, counts: [viaClient.grid.cols, viaClient.grid.rows], progress, cancelledAs },
  };
  page.__renderReady = true;
}

run().catch((e) => { page.__renderError = String(e?.stack ?? e); });
