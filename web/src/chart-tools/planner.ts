/**
 * Sends chart-tool jobs to the worker or runs them at once: small jobs (and
 * every job where no worker can be made) run inline; only the latest job's
 * answer is delivered. A failed worker is dropped and made again next time.
 */
import { runJob, type ChartToolAnswer, type ChartToolJob } from './jobs';

export interface ChartToolWorker {
  postMessage(message: ChartToolJob, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<ChartToolAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface PlannerOptions {
  /** Makes the worker; null where the platform has none. May throw. */
  createWorker?: (() => ChartToolWorker) | null;
  /** On a worker failure: compute the waiting job inline (true) or report the error (false). */
  inlineAfterFailure: boolean;
}

type Done = (answer: ChartToolAnswer) => void;

function platformWorker(): (() => ChartToolWorker) | null {
  if (typeof Worker === 'undefined') return null;
  return () => new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' }) as unknown as ChartToolWorker;
}

export class ChartToolPlanner {
  private worker: ChartToolWorker | null = null;
  private readonly createWorker: (() => ChartToolWorker) | null;
  private nextId = 0;
  private waiting: { id: number; job: ChartToolJob; done: Done } | null = null;

  constructor(private readonly options: PlannerOptions) {
    this.createWorker = options.createWorker === undefined ? platformWorker() : options.createWorker;
  }

  /** The id the next job gets. */
  takeId(): number {
    return ++this.nextId;
  }

  /**
   * Runs a job whose request carries an id from `takeId`; `inline` says it is
   * small enough to run at once. Answers true when it answered at once.
   */
  request(job: ChartToolJob, inline: boolean, done: Done): boolean {
    this.waiting = null;
    if (inline || !this.createWorker) {
      done(this.inline(job));
      return true;
    }
    const worker = this.ensureWorker();
    if (!worker) {
      done(this.options.inlineAfterFailure ? this.inline(job) : { kind: 'error', id: job.request.id, message: 'The chart tools worker could not be started.' });
      return true;
    }
    this.waiting = { id: job.request.id, job, done };
    // The worker gets fresh copies to own, so the job can still be run here if the worker fails.
    const sent = { ...job, request: { ...job.request, cells: job.request.cells.slice() } } as ChartToolJob;
    const transfer: Transferable[] = [sent.request.cells.buffer as ArrayBuffer];
    if (sent.kind === 'tidy' && sent.request.locked) {
      sent.request.locked = sent.request.locked.slice();
      transfer.push(sent.request.locked.buffer as ArrayBuffer);
    }
    worker.postMessage(sent, transfer);
    return false;
  }

  /** Forgets the waiting job; its answer, when it comes, is dropped. */
  cancel(): void {
    this.waiting = null;
  }

  dispose(): void {
    this.waiting = null;
    this.worker?.terminate();
    this.worker = null;
  }

  private inline(job: ChartToolJob): ChartToolAnswer {
    try {
      return runJob(job);
    } catch (err) {
      return { kind: 'error', id: job.request.id, message: err instanceof Error ? err.message : String(err) };
    }
  }

  private ensureWorker(): ChartToolWorker | null {
    if (this.worker) return this.worker;
    try {
      const w = this.createWorker!();
      w.onmessage = (event) => this.answered(event.data);
      w.onerror = () => this.failed();
      this.worker = w;
      return w;
    } catch {
      return null;
    }
  }

  private answered(answer: ChartToolAnswer): void {
    const waiting = this.waiting;
    if (!answer || typeof answer !== 'object' || typeof answer.id !== 'number' || typeof answer.kind !== 'string') {
      this.failed();
      return;
    }
    if (!waiting || answer.id !== waiting.id) return;
    this.waiting = null;
    waiting.done(answer);
  }

  private failed(): void {
    this.worker?.terminate();
    this.worker = null;
    const waiting = this.waiting;
    this.waiting = null;
    if (!waiting) return;
    waiting.done(this.options.inlineAfterFailure ? this.inline(waiting.job) : { kind: 'error', id: waiting.id, message: 'The chart tools worker failed.' });
  }
}
