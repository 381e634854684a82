// The chart serialiser in a worker thread of node, behind the browser
// worker's interface, so benchmarks measure what the window does.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Worker as ThreadWorker } from 'node:worker_threads';
import { build } from 'vite';
import type { SerializerWorker } from '../src/format/serialize-client';

/** The serialiser's job code bundled and run in a worker thread, behind the browser worker's interface. */
export async function threadWorkerFactory(): Promise<() => SerializerWorker> {
  const dir = mkdtempSync(join(tmpdir(), 'quillora-bench-'));
  const out = await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      lib: { entry: resolve(__dirname, '../src/format/serialize-jobs.ts'), formats: ['es'], fileName: 'jobs' },
    },
  });
  const chunk = (Array.isArray(out) ? out[0] : out) as { output: { code?: string }[] };
  writeFileSync(join(dir, 'jobs.mjs'), chunk.output[0].code!);
  const script = join(dir, 'worker.mjs');
  writeFileSync(
    script,
    `import { parentPort } from 'node:worker_threads';
     import { serializerJobs } from './jobs.mjs';
     const run = serializerJobs();
     parentPort.on('message', (m) => { const { answer, transfer } = run(m); parentPort.postMessage(answer, transfer); });`,
  );
  return () => {
    const thread = new ThreadWorker(script);
    const adapter: SerializerWorker = {
      onmessage: null,
      onerror: null,
      postMessage: (m, transfer) => thread.postMessage(m, transfer ?? []),
      terminate: () => void thread.terminate(),
    };
    thread.on('message', (data) => adapter.onmessage?.({ data } as MessageEvent));
    thread.on('error', (e) => adapter.onerror?.(e));
    return adapter;
  };
}
