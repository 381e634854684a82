// Writing and reading back a 2000 × 2000 chart with 200 colours, five layers
// and a thumbnail, inline and through a real worker thread. Timings come from
// vitest bench; peak memory (resident set growth while one job runs) is
// printed once per case.

import { Worker as ThreadWorker } from 'node:worker_threads';
import { bench, describe } from 'vitest';
import { bigChart } from './big-chart';
import { threadWorkerFactory } from './serializer-thread';
import { SerializerClient, type SerializeRequest } from '../src/format/serialize-client';
import { deflateSync, inflateSync } from 'fflate';
import { ChartDocument, layerStackOf } from '../src/core';
import { readChartArchive, writeChartArchive } from '../src/format/chart-archive';
import { pairedMedians, reportRatio } from './anchor';

// Read and write against their anchors: deflating and inflating once the raw
// squares the file holds (the flattened chart and every layer, two bytes a
// square), at the level the writer uses for a pattern text of this size.
{
  const open = new ChartDocument(bigChart());
  const grids = [open.pattern.cells, ...layerStackOf(open.pattern)!.layers.map((l) => (l.kind === 'stitch' ? l.cells : new Uint16Array(0)))];
  const raw = new Uint8Array(grids.reduce((n, g) => n + g.byteLength, 0));
  let at = 0;
  for (const g of grids) {
    raw.set(new Uint8Array(g.buffer, g.byteOffset, g.byteLength), at);
    at += g.byteLength;
  }
  const deflated = deflateSync(raw, { level: 1 });
  const file = writeChartArchive(open.pattern);
  const mb = (raw.length / 2 ** 20).toFixed(0);
  const write = pairedMedians(() => writeChartArchive(open.pattern), () => deflateSync(raw, { level: 1 }));
  reportRatio('chart file write (open chart, 2000 × 2000, 5 layers)', write.figureMs, `deflating the ${mb} MB of raw squares`, write.anchorMs, 1.3);
  const read = pairedMedians(() => readChartArchive(file), () => inflateSync(deflated));
  reportRatio('chart file read (2000 × 2000, 5 layers)', read.figureMs, `inflating the ${mb} MB of raw squares once`, read.anchorMs, 2);
}

/** Highest resident set size seen by a sampling thread while `run` works. */
async function peakGrowthMb(run: () => Promise<unknown>): Promise<number> {
  const sampler = new ThreadWorker(
    `const { parentPort } = require('node:worker_threads');
     let peak = process.memoryUsage.rss();
     const t = setInterval(() => { const r = process.memoryUsage.rss(); if (r > peak) peak = r; }, 1);
     parentPort.on('message', () => { clearInterval(t); parentPort.postMessage(peak); });`,
    { eval: true },
  );
  await new Promise((r) => setTimeout(r, 20));
  const base = process.memoryUsage.rss();
  await run();
  const peak = await new Promise<number>((r) => {
    sampler.once('message', r);
    sampler.postMessage('read');
  });
  await sampler.terminate();
  return Math.max(0, peak - base) / 2 ** 20;
}

const chart = bigChart();
const request: SerializeRequest = { pattern: chart, renderThumbnail: true };
const inline = new SerializerClient({ createWorker: null });
const worker = new SerializerClient({ createWorker: await threadWorkerFactory() });
const archive = (await inline.serialize(request)).bytes;
await worker.deserialize(archive); // start the thread before measuring

const figures: string[] = [];
for (const [label, run] of [
  ['write inline', () => inline.serialize(request)],
  ['write worker', () => worker.serialize(request)],
  ['read inline', () => inline.deserialize(archive)],
  ['read worker', () => worker.deserialize(archive)],
] as const) {
  const t0 = performance.now();
  const mb = await peakGrowthMb(run);
  figures.push(`  ${label}: ${(performance.now() - t0).toFixed(0)} ms, peak +${mb.toFixed(0)} MB resident`);
}
process.stderr.write(
  `\nchart file 2000 × 2000, 200 colours, 5 layers, thumbnail; archive ${(archive.length / 2 ** 20).toFixed(1)} MB\n${figures.join('\n')}\n`,
);

describe('chart file, 2000 × 2000, 200 colours, 5 layers, thumbnail', () => {
  const options = { iterations: 3, warmupIterations: 0, time: 0 };
  bench('write inline', async () => void (await inline.serialize(request)), options);
  bench('write worker', async () => void (await worker.serialize(request)), options);
  bench('read inline', async () => void (await inline.deserialize(archive)), options);
  bench('read worker', async () => void (await worker.deserialize(archive)), options);
});
