// The picture session in a worker thread of node, behind the browser worker's
// interface, so benchmarks measure what the photo screen's worker does.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Worker as ThreadWorker } from 'node:worker_threads';
import { build } from 'vite';
import type { PictureWorker } from '../src/photo';

export async function pictureThreadFactory(): Promise<() => PictureWorker> {
  const dir = mkdtempSync(join(tmpdir(), 'quillora-photo-bench-'));
  const out = await build({
    configFile: false,
    logLevel: 'silent',
    build: { write: false, minify: false, lib: { entry: resolve(__dirname, '../src/photo/session.ts'), formats: ['es'], fileName: 'session' } },
  });
  const chunk = (Array.isArray(out) ? out[0] : out) as { output: { code?: string }[] };
  writeFileSync(join(dir, 'session.mjs'), chunk.output[0].code!);
  const script = join(dir, 'worker.mjs');
  writeFileSync(
    script,
    `import { parentPort } from 'node:worker_threads';
     import { PictureSession } from './session.mjs';
     const session = new PictureSession((answer, transfer) => parentPort.postMessage(answer, transfer));
     parentPort.on('message', (m) => session.receive(m));`,
  );
  return () => {
    const thread = new ThreadWorker(script);
    const adapter: PictureWorker = {
      onmessage: null,
      onerror: null,
      postMessage: (m, transfer) => thread.postMessage(m, (transfer ?? []) as ArrayBuffer[]),
      terminate: () => void thread.terminate(),
    };
    thread.on('message', (data) => adapter.onmessage?.({ data } as MessageEvent));
    thread.on('error', (e) => adapter.onerror?.(e));
    return adapter;
  };
}
