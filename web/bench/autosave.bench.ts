// What writing recovery copies costs while the user draws: a stroke on a
// 2000 × 2000 chart with five layers, a recovery copy written after it
// through the document manager (serialiser in a worker thread), with the
// main thread's time per copy, the frames a 60 Hz display would have dropped
// while it ran, and the bytes of each copy. Figures are printed, never asserted.
import { writeFileSync } from 'node:fs';
import { Session } from 'node:inspector/promises';
import { join } from 'node:path';
import { bench, describe } from 'vitest';
import { bigChart } from './big-chart';
import { threadWorkerFactory } from './serializer-thread';
import { mapPackedLists, packedCellsKeeperOf, setCells, snapshotPattern } from '../src/core';
import { usedAfterGc } from './gc';
import { reportRatio } from './anchor';
import { DocumentManager } from '../src/documents';
import { SerializerClient } from '../src/format/serialize-client';
import { createFakeServices } from '../src/services/fake/fakeServices';
import { RecoveryJournal, type JournalStorage } from '../src/recovery';
import { createLookup, shellStrings } from '../src/strings';
import { journalSize } from '../src/timelapse';

const FRAME_MS = 1000 / 60;
const services = createFakeServices();
const written: number[] = [];
// Copies are counted, not kept: the figure is the program's cost, not the disk's.
const storage: JournalStorage = {
  ...services.storage,
  async writeBytes(_root, path, bytes) {
    if (path.endsWith('.quillora')) written.push(bytes.byteLength);
  },
};
const journal = new RecoveryJournal({ storage, instanceId: 'bench' });
const manager = new DocumentManager({
  files: services.files,
  os: 'linux',
  t: createLookup(shellStrings),
  log: { info() {}, warn() {}, error() {} },
  serializer: new SerializerClient({ createWorker: await threadWorkerFactory() }),
  recovery: journal,
  // The scheduler waits for the bench's own flush.
  autosave: { debounceMs: 3_600_000, maxIntervalMs: 3_600_000 },
});
const id = (await manager.createChart({ pattern: bigChart(), baseName: 'Big', newPattern: false }))!;
const doc = () => {
  const tab = manager.getSnapshot().tabs.find((t) => t.id === id);
  if (tab?.kind !== 'chart' || !tab.doc) throw new Error('no chart');
  return tab.doc;
};
await manager.flushAll();

let stroke = 0;
/** One stroke of 40 squares, then its recovery copy; answers the main thread's busy time and the frames dropped. */
/**
 * The longest the main thread is held at once from now on, read by a ticker every millisecond: what a
 * frame would wait for. `tick` counts a gap that ends now (after a step run in this task); `stop` ends it.
 */
function longestTask(): { tick: () => void; stop: () => number } {
  let longest = 0, last = performance.now();
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  };
  const ticker = setInterval(tick, 1);
  return {
    tick,
    stop: () => {
      clearInterval(ticker);
      return longest;
    },
  };
}

async function strokeAndCopy(): Promise<{ busyMs: number; dropped: number; wallMs: number; activeMs: number; bands: number }> {
  stroke += 1;
  const packedBefore = packedCellsKeeperOf(doc().pattern)!.bandsPacked;
  const row = (stroke * 7) % 2000;
  doc().execute(setCells(Array.from({ length: 40 }, (_, i) => row * 2000 + i), (stroke % 200) + 1));
  let busy = 0;
  let dropped = 0;
  let last = performance.now();
  // A frame ticker: a late tick means the main thread was held that long.
  const ticker = setInterval(() => {
    const now = performance.now();
    const late = now - last - FRAME_MS;
    if (late > 0) {
      busy += late;
      dropped += Math.floor(late / FRAME_MS);
    }
    last = now;
  }, FRAME_MS);
  const t0 = performance.now();
  const loop = performance.eventLoopUtilization();
  const block = performance.now();
  const pending = manager.flushAll();
  busy += performance.now() - block;
  await pending;
  const wallMs = performance.now() - t0;
  // Time the main thread spent working (not waiting) while the copy was made.
  const activeMs = performance.eventLoopUtilization(loop).active;
  clearInterval(ticker);
  return { busyMs: busy, dropped, wallMs, activeMs, bands: packedCellsKeeperOf(doc().pattern)!.bandsPacked - packedBefore };
}

const runs = [];
for (let i = 0; i < 5; i++) runs.push(await strokeAndCopy());
const mean = (f: (r: (typeof runs)[number]) => number) => runs.reduce((s, r) => s + f(r), 0) / runs.length;
const median = (f: (r: (typeof runs)[number]) => number) => runs.map(f).sort((a, b) => a - b)[runs.length >> 1]!;
process.stderr.write(
  `\nrecovery copy after a stroke, 2000 × 2000, 200 colours, 5 layers (serialiser in a worker thread)\n` +
    `  main thread ${mean((r) => r.busyMs).toFixed(1)} ms per copy (median ${median((r) => r.busyMs).toFixed(1)}, ` +
    `each ${runs.map((r) => r.busyMs.toFixed(0)).join(' ')}), ${mean((r) => r.dropped).toFixed(1)} frames dropped, ` +
    `${mean((r) => r.wallMs).toFixed(0)} ms until written, ${(written.at(-1)! / 2 ** 20).toFixed(2)} MB per copy\n` +
    // A stroke of one row writes one band of the active layer and one of the flattened chart.
    `  bands packed per copy: ${runs.map((r) => r.bands).join(' ')}\n`,
);
reportRatio('main thread held per recovery copy (median of the frame ticker\'s lateness)', median((r) => r.busyMs), 'one frame at 60 Hz', FRAME_MS, 1);

// What the page keeps for the chart's file after a recovery copy: the packed bands it shares with its
// snapshots (the worker holds its own), counted from a snapshot, and the typed arrays the page holds in all.
{
  let bands = 0;
  mapPackedLists(snapshotPattern(doc().pattern), (p) => {
    for (const band of p.bands) if (band) bands += band.values.byteLength + (band.counts?.byteLength ?? 0);
    return p;
  });
  usedAfterGc();
  await new Promise((r) => setTimeout(r, 200));
  usedAfterGc();
  const raw = 2000 * 2000 * 2;
  reportRatio('packed bands the page keeps after a recovery copy', bands, 'the chart\'s raw squares', raw, 1, 'bytes');
  process.stderr.write(`  typed arrays held by the page after the copies: ${(process.memoryUsage().arrayBuffers / 2 ** 20).toFixed(1)} MB\n`);
}

reportRatio('main-thread work per recovery copy (event loop active time)', mean((r) => r.activeMs), 'one frame at 60 Hz', FRAME_MS, 1);

// A copy after one square and after a fill of 1,000,000 squares, each with the main thread's
// active time, the bands packed and the journal's size. QUILLORA_CPU_PROFILE=<folder> writes
// a CPU profile of each copy there (the main thread only; the worker's time is not in it).
{
  const profileDir = process.env.QUILLORA_CPU_PROFILE;
  const session = profileDir ? new Session() : null;
  if (session) {
    session.connect();
    await session.post('Profiler.enable');
  }
  const fillSquares = Array.from({ length: 1_000_000 }, (_, k) => (500 + Math.floor(k / 1000)) * 2000 + 500 + (k % 1000));
  // Bands still due when a copy's snapshot packs a list are packed in the copy's own task (the rest were packed ahead).
  const keeper = packedCellsKeeperOf(doc().pattern)!;
  let inCopy = 0;
  const packedOf = keeper.packedOf.bind(keeper);
  keeper.packedOf = (cells) => ((inCopy += keeper.bandsDue(cells)), packedOf(cells));
  const copyAfter = async (name: string, edit: () => void | Promise<void>) => {
    await edit();
    const packed = packedCellsKeeperOf(doc().pattern)!.bandsPacked;
    inCopy = 0;
    await session?.post('Profiler.start');
    const loop = performance.eventLoopUtilization();
    // The longest the main thread was held at once while the copy was made.
    const held = longestTask();
    const flushing = manager.flushAll();
    held.tick();
    await flushing;
    held.tick();
    const longest = held.stop();
    const active = performance.eventLoopUtilization(loop).active;
    if (session) writeFileSync(join(profileDir!, `${name}.cpuprofile`), JSON.stringify((await session.post('Profiler.stop')).profile));
    const recorder = manager.timelapseRecorder(id);
    const journalBytes = recorder ? journalSize(recorder.current) : 0;
    process.stderr.write(
      `  copy after ${name}: main thread active ${active.toFixed(1)} ms, longest task ${longest.toFixed(1)} ms, ${packedCellsKeeperOf(doc().pattern)!.bandsPacked - packed} bands packed (${inCopy} in the copy's own task), journal about ${(journalBytes / 2 ** 20).toFixed(1)} MB\n`,
    );
  };
  for (let i = 0; i < 2; i++) await copyAfter(`one square ${i + 1}`, () => doc().execute(setCells([((i * 311) % 2000) * 2000 + 5], (i % 200) + 1)));
  for (let i = 0; i < 2; i++) await copyAfter(`a fill of 1,000,000 squares ${i + 1}`, () => doc().execute(setCells(fillSquares, 3 + i)));
  // As in the page, where a copy waits for the edits to rest: the recorder compares the fill in its own
  // tasks first (a band at a time, after the next frame), then the copy. The ticker finds the longest task.
  for (let i = 2; i < 4; i++) {
    await copyAfter(`a fill of 1,000,000 squares ${i + 1}, the recorder's comparison done first`, async () => {
      doc().execute(setCells(fillSquares, 3 + i));
      const recorder = manager.timelapseRecorder(id)!;
      let tasks = 0;
      const held = longestTask();
      const t0 = performance.now();
      await new Promise((r) => setTimeout(r, 300));
      while (recorder.comparing) {
        tasks++;
        await new Promise((r) => setTimeout(r, 0));
      }
      const longest = held.stop();
      process.stderr.write(`  the recorder's comparison of that fill: ${(performance.now() - t0 - 300).toFixed(0)} ms after its start, about ${tasks} tasks, longest gap between ticks ${longest.toFixed(1)} ms\n`);
    });
  }
  for (let i = 2; i < 4; i++) await copyAfter(`one square after the fills ${i - 1}`, () => doc().execute(setCells([((i * 311) % 2000) * 2000 + 5], (i % 200) + 1)));
  session?.disconnect();
}

// What a fill of 1,000,000 squares and its undo leave kept once their recovery copies are written, after
// garbage collection: the history, the time-lapse recorder's steps and the journal's stored bytes.
{
  const squares = Array.from({ length: 1_000_000 }, (_, k) => (200 + Math.floor(k / 1000)) * 2000 + 200 + (k % 1000));
  const settled = async () => {
    usedAfterGc();
    await new Promise((r) => setTimeout(r, 300));
    return usedAfterGc();
  };
  const before = await settled();
  doc().execute(setCells(squares, 7));
  await manager.flushAll();
  doc().undo();
  await manager.flushAll();
  const kept = (await settled()) - before;
  reportRatio('kept after a fill of 1,000,000 squares and its undo (history, time-lapse steps and journal)', kept, 'the squares changed, 2 bytes each', 2_000_000, 2, 'bytes');
}

// What the event loop counts as active on this machine with no copy at all (the ticker alone, over as long a wait):
// a loaded machine adds this much to the figure above.
{
  const loop = performance.eventLoopUtilization();
  const ticker = setInterval(() => {}, FRAME_MS);
  await new Promise((resolve) => setTimeout(resolve, mean((r) => r.wallMs)));
  clearInterval(ticker);
  process.stderr.write(`  the same wait with no copy: ${performance.eventLoopUtilization(loop).active.toFixed(1)} ms event loop active time\n`);
}

// What a save or a copy holds the main thread for before the worker takes over:
// the snapshot of the chart after a stroke and handing it to the worker.
{
  const serializer = new SerializerClient({ createWorker: await threadWorkerFactory() });
  await serializer.serialize({ pattern: snapshotPattern(doc().pattern) });
  const times: number[] = [];
  for (let i = 0; i < 5; i++) {
    // A stroke first, as before a recovery copy: the bands it painted are packed again.
    doc().execute(setCells(Array.from({ length: 40 }, (_, k) => ((i * 311) % 2000) * 2000 + k), (i % 200) + 1));
    const t0 = performance.now();
    const pending = serializer.serialize({ pattern: snapshotPattern(doc().pattern) });
    times.push(performance.now() - t0);
    await pending;
  }
  times.sort((a, b) => a - b);
  reportRatio('snapshot and hand-over to the worker, per save or copy', times[2]!, 'one frame at 60 Hz', FRAME_MS, 1);
  serializer.dispose();
}

describe('recovery copy while drawing, 2000 × 2000, 5 layers', () => {
  bench('stroke and recovery copy', async () => void (await strokeAndCopy()), { iterations: 3, warmupIterations: 0, time: 0 });
});
