// Reading other programs' files at their limits: a 2,000,000-record DST
// design read and drawn at 1,200 pixels, HUS stream decompression, and a
// 2000 × 2000 PCStitch chart with 4,096 threads read and mapped. Each is also
// given against the anchor "fill a 4,000,000-square region".
import { bench, describe } from 'vitest';
import { drawDesign, mapPcStitch, readEmbroideryDesign, readPcStitch } from '../src/imports';
import { decompressStream } from '../src/imports/embroidery/hus-stream';
import { compress, dst, type StreamItem } from '../tests/unit/imports/writers/embroidery';
import { pcStitchFixed } from '../tests/unit/imports/writers/charts';
import { reportRatio } from './anchor';
import { fillAnchorMs } from './fill-anchor';

function measured(run: () => unknown): { ms: number; peakMiB: number } {
  const peakBefore = process.resourceUsage().maxRSS;
  const t0 = performance.now();
  run();
  const ms = performance.now() - t0;
  return { ms, peakMiB: Math.round(((process.resourceUsage().maxRSS - peakBefore) * 1024) / 1048576) };
}

// A fill as a real design sews it: rows of 40-unit stitches across 2000
// units, the rows stepping 4 units down and back up every 500 rows.
const fillMoves: [number, number][] = [[0, 0]];
for (let i = 0; fillMoves.length < 1_999_999; i++) {
  const row = Math.floor(i / 50);
  const across = row % 2 === 0 ? 40 : -40;
  fillMoves.push(i % 50 === 49 ? [0, Math.floor(row / 500) % 2 === 0 ? 4 : -4] : [across, 0]);
}
const dstFile = dst([...fillMoves, [0, 0, 'end']]);
const husCount = 2_000_000;
const husItems: StreamItem[] = [];
for (let n = 0; n < husCount; n += 256) husItems.push(1, 2, 3, 4, { length: Math.min(252, husCount - n - 4), distance: 4 });
const husStream = Uint8Array.from(compress([...husItems, 'end']));
const patFile = pcStitchFixed({
  cols: 2000,
  rows: 2000,
  threads: Array.from({ length: 4096 }, (_, k) => ({ code: String(k), name: `Thread ${k}`, rgb: [k & 255, (k >> 4) & 255, 90] as [number, number, number] })),
  cells: Array.from({ length: 4000 }, (_, k) => [1000, 1 + (k % 250), 1] as [number, number, number]),
});

{
  const anchor = fillAnchorMs();
  const read = measured(() => drawDesign(readEmbroideryDesign(dstFile, 'big.dst'), { longEdge: 1200 }));
  reportRatio(`DST of 2,000,000 records read and drawn at 1,200 px (peak memory +${read.peakMiB} MiB)`, read.ms, 'fill a 4,000,000-square region', anchor, 10);
  const hus = measured(() => decompressStream(husStream, 0, husStream.length, husCount));
  process.stderr.write(`[bench] HUS stream decompression: ${(husCount / 1048576 / (hus.ms / 1000)).toFixed(1)} MB/s\n`);
  reportRatio('HUS decompression of 2,000,000 bytes', hus.ms, 'fill a 4,000,000-square region', anchor, 2);
  const pat = measured(() => mapPcStitch(readPcStitch(patFile)));
  reportRatio(`PCStitch 2000 × 2000 with 4,096 threads read and mapped (peak memory +${pat.peakMiB} MiB)`, pat.ms, 'fill a 4,000,000-square region', anchor, 5);
}

describe('imports of other programs files', () => {
  bench('HUS stream decompression, 2,000,000 bytes', () => {
    decompressStream(husStream, 0, husStream.length, husCount);
  }, { iterations: 3 });
});
