/**
 * The interface thread's side of chart reading: reads go to a module worker
 * with the picture's bytes transferred; without a worker the same reader runs
 * here on the next microtask. A cancelled read is rejected at once and any
 * later answer for it is ignored.
 */
import { readChartPicture } from './read-chart';
import type { ChartReadAnswer, ChartReadMessage } from './read-jobs';
import { type ChartImportErrorKind, type ChartReadOptions, type ChartReadResult, type ReadStage, ChartImportError, MESSAGES } from './read-types';

export const WORKER_STOPPED = 'The chart-read worker stopped.';

export interface ChartReadWorker {
  postMessage(message: ChartReadMessage, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<ChartReadAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export type Progress = (stage: ReadStage, fraction: number) => void;

interface Pending { resolve: (r: ChartReadResult) => void; reject: (e: unknown) => void; onProgress?: Progress }

function platformWorker(): ChartReadWorker | null {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./read-worker.ts', import.meta.url), { type: 'module' }) as unknown as ChartReadWorker;
}

const KINDS: readonly string[] = ['invalid', 'noGrid', 'cancelled'];

export class ChartReadClient {
  private worker: ChartReadWorker | null = null;
  private nextJob = 0;
  private readonly pending = new Map<number, Pending>();

  /** `createWorker` makes the worker (default: the platform's module worker); null or a throw means reading runs here. */
  constructor(createWorker: (() => ChartReadWorker | null) | null = platformWorker) {
    try {
      this.worker = createWorker ? createWorker() : null;
    } catch {
      this.worker = null;
    }
    if (this.worker) {
      this.worker.onmessage = (event) => this.onAnswer(event.data);
      this.worker.onerror = () => this.onWorkerError();
    }
  }

  get inline(): boolean {
    return !this.worker;
  }

  read(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number, options: ChartReadOptions = {}, onProgress?: Progress): { job: number; done: Promise<ChartReadResult> } {
    const job = ++this.nextJob;
    const done = new Promise<ChartReadResult>((resolve, reject) => {
      this.pending.set(job, { resolve, reject, onProgress });
      const worker = this.worker;
      if (worker) {
        const copy = new Uint8Array(rgba);
        const { shouldCancel: _s, onProgress: _p, diagnostics: _d, ...plain } = options;
        try {
          worker.postMessage({ id: job, kind: 'read', width, height, rgba: copy.buffer, options: plain }, [copy.buffer]);
        } catch (e) {
          this.settle(job, (p) => p.reject(e));
        }
        return;
      }
      queueMicrotask(() => {
        if (!this.pending.has(job)) return;
        try {
          const result = readChartPicture(rgba, width, height, {
            ...options,
            onProgress: (stage, fraction) => { this.pending.get(job)?.onProgress?.(stage, fraction); },
          });
          this.settle(job, (p) => p.resolve(result));
        } catch (e) {
          this.settle(job, (p) => p.reject(e));
        }
      });
    });
    return { job, done };
  }

  cancel(job: number): void {
    this.worker?.postMessage({ kind: 'cancel', id: job });
    this.settle(job, (p) => p.reject(new ChartImportError('cancelled', MESSAGES.cancelled)));
  }

  terminate(): void {
    const worker = this.worker;
    this.worker = null;
    if (!worker) return;
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
  }

  private settle(job: number, how: (p: Pending) => void): void {
    const p = this.pending.get(job);
    if (!p) return;
    this.pending.delete(job);
    how(p);
  }

  private onAnswer(answer: ChartReadAnswer): void {
    if (!answer || typeof answer !== 'object') return;
    const p = this.pending.get(answer.id);
    if (!p) return;
    if (answer.kind === 'progress') p.onProgress?.(answer.stage, answer.fraction);
    else if (answer.kind === 'result') this.settle(answer.id, (q) => q.resolve(answer.result));
    else if (answer.kind === 'error') {
      const kind = (KINDS.includes(answer.errorKind) ? answer.errorKind : 'invalid') as ChartImportErrorKind;
      this.settle(answer.id, (q) => q.reject(new ChartImportError(kind, answer.message)));
    }
  }

  private onWorkerError(): void {
    const all = [...this.pending.values()];
    this.pending.clear();
    for (const p of all) p.reject(new Error(WORKER_STOPPED));
  }
}
