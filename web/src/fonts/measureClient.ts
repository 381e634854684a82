// The page's side of font measuring: starts the measuring worker on first
// use, numbers requests, and replaces a worker that failed on the next call.
// Where the platform has no workers nothing is measured at all: the answer is
// null (no facts), so guesses never reach the cache.
import type { MeasureAnswer, MeasureRequest } from './measureJob';
import { UNREADABLE } from './measureJob';
import type { FontMeasure } from './measureFont';

export const WORKER_STOPPED = 'the measuring worker stopped';

/** What the client needs of a worker (the platform's Worker has all of it). */
export interface MeasureWorker {
  postMessage(message: MeasureRequest, transfer: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<MeasureAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface FontMeasurer {
  /** False where there are no workers: `measure` then answers null. */
  readonly available: boolean;
  measure(bytes: Uint8Array): Promise<FontMeasure | null>;
}

function platformWorker(): (() => MeasureWorker) | null {
  if (typeof Worker === 'undefined') return null;
  return () => new Worker(new URL('./measureWorker.ts', import.meta.url), { type: 'module' }) as unknown as MeasureWorker;
}

export function createFontMeasurer(options: { createWorker?: (() => MeasureWorker) | null } = {}): FontMeasurer {
  const createWorker = options.createWorker === undefined ? platformWorker() : options.createWorker;
  let worker: MeasureWorker | null = null;
  let nextId = 0;
  const waiting = new Map<number, { resolve: (facts: FontMeasure) => void; reject: (e: Error) => void }>();

  const stop = () => {
    const failed = worker;
    worker = null;
    failed?.terminate();
    const jobs = [...waiting.values()];
    waiting.clear();
    for (const job of jobs) job.reject(new Error(WORKER_STOPPED));
  };

  const start = (make: () => MeasureWorker): MeasureWorker => {
    const started = make();
    started.onmessage = (event) => {
      const answer = event.data;
      const job = waiting.get(answer?.id);
      if (!job) return;
      waiting.delete(answer.id);
      if ('facts' in answer) job.resolve(answer.facts);
      else job.reject(new Error(answer.error || UNREADABLE));
    };
    started.onerror = () => {
      if (worker === started) stop();
    };
    return started;
  };

  return {
    available: createWorker !== null,
    measure(bytes) {
      if (!createWorker) return Promise.resolve(null);
      return new Promise<FontMeasure>((resolve, reject) => {
        try {
          worker ??= start(createWorker);
        } catch {
          reject(new Error(WORKER_STOPPED));
          return;
        }
        const id = ++nextId;
        waiting.set(id, { resolve, reject });
        // A copy travels, so the caller's array stays usable.
        const copy = bytes.slice();
        try {
          worker.postMessage({ id, bytes: copy.buffer }, [copy.buffer]);
        } catch (failure) {
          waiting.delete(id);
          reject(failure instanceof Error ? failure : new Error(UNREADABLE));
        }
      });
    },
  };
}
