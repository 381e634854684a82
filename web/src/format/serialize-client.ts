// The interface thread's only way to turn charts into bytes and back. Jobs go
// to a module worker; where no worker can be used, the same code runs on the
// interface thread and callers see no difference apart from speed.

import { filledSnapshot, handOverOf, holdBytes, remakeSnapshot, type Pattern } from '../core';
import { isDamagedPieceInput } from './garment-types';
import type { ChartReadResult } from './chart-archive';
import { BANDS_MISSING, BandsGone, SentBands } from './sent-bands';
import { mapRequestPatterns } from './serialize-request';
import {
  deserializeChart,
  requestPatterns,
  serializeChart,
  type SerializeRequest,
  type SerializeResult,
  type SerializerAnswer,
  type SerializerMessage,
} from './serialize-jobs';

export type { SerializeRequest, SerializeResult } from './serialize-jobs';

/** The buffers of every chart snapshot in a request, each once. */
function handOverOfRequest(request: SerializeRequest): ArrayBuffer[] {
  return [...new Set(requestPatterns(request).flatMap((p) => handOverOf(p)))];
}

/**
 * Holds every asset and carried entry of a request (the chart's and each
 * piece's) until the answered function is called: a job may read them again
 * (sent again whole, or redone here after the worker failed), so whoever
 * made them must not write over them meanwhile.
 */
function holdEntries(request: SerializeRequest): () => void {
  const maps = [request.assets, request.extraEntries, ...(request.garment?.pieces ?? []).flatMap((p) => (isDamagedPieceInput(p) ? [] : [p.assets, p.extraEntries]))];
  const releases = [...new Set(maps.flatMap((m) => [...(m?.values() ?? [])]))].map((bytes) => holdBytes(bytes));
  return () => releases.forEach((release) => release());
}

/**
 * The request with every band of its snapshots in place: a snapshot that
 * lost its buffers to a worker that then failed, or one of whose bands the
 * page let go and wrote since, is taken again from its chart.
 */
function remadeRequest(request: SerializeRequest): SerializeRequest {
  const remade = new Map<Pattern, Pattern>();
  for (const pattern of requestPatterns(request)) {
    const lost = handOverOf(pattern).some((b) => b.byteLength === 0);
    const filled = lost ? undefined : filledSnapshot(pattern);
    if (filled === pattern) continue;
    const fresh = filled ?? remakeSnapshot(pattern);
    // A snapshot taken now finds every band it let go still in its chart's lists.
    if (fresh) remade.set(pattern, filled ?? filledSnapshot(fresh) ?? fresh);
  }
  if (remade.size === 0) return request;
  return mapRequestPatterns(request, (p) => remade.get(p) ?? p);
}

/** A worker's failure as the client reports it; `code` is the chart file code when there is one. */
export class SerializeError extends Error {
  override readonly name = 'SerializeError';
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

export const CANCELLED_MESSAGE = 'The chart job was cancelled because the serialiser was closed.';

/** What the client needs of a worker (the platform's Worker has all of it). */
export interface SerializerWorker {
  /** `transfer`: buffers moved to the worker with the message (a snapshot's own copies). */
  postMessage(message: SerializerMessage, transfer?: ArrayBuffer[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<SerializerAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface SerializerClientOptions {
  /** Makes the worker; absent when the platform has none. May throw. */
  createWorker?: (() => SerializerWorker) | null;
  /** How long the reading worker waits idle for another read before it is ended (ms). */
  readerIdleMs?: number;
}

type Job =
  | {
      kind: 'serialize';
      request: SerializeRequest;
      /** Sent with every band, as a job is sent again after the worker said it lacked one. */
      whole?: boolean;
      resolve: (r: SerializeResult) => void;
      reject: (e: unknown) => void;
    }
  | { kind: 'deserialize'; bytes: Uint8Array; resolve: (r: ChartReadResult) => void; reject: (e: unknown) => void };

/** One worker and the jobs it has not answered yet. */
interface Lane {
  worker: SerializerWorker | null;
  readonly waiting: Map<number, Job>;
}

function platformWorker(): (() => SerializerWorker) | null {
  if (typeof Worker === 'undefined') return null;
  return () =>
    new Worker(new URL('./serialize-worker.ts', import.meta.url), { type: 'module' }) as unknown as SerializerWorker;
}

/** Long enough for a run of reads one after another (charts reopened at start) to share one reading worker. */
const READER_IDLE_MS = 2000;

export class SerializerClient {
  private state: 'workers' | 'fallback' | 'disposed';
  private readonly createWorker: (() => SerializerWorker) | null;
  private nextId = 0;
  // Writes keep their worker for the program's life: it holds the bands of the open charts it was sent.
  private readonly writer: Lane = { worker: null, waiting: new Map() };
  // Reads get a worker of their own, ended once idle: reading a big file leaves megabytes of
  // garbage in a worker's heap (the file, its inflated text, the parsed rows) that an idle worker
  // keeps for good, and a reader needs nothing from one read to the next.
  private readonly reader: Lane = { worker: null, waiting: new Map() };
  private readonly readerIdleMs: number;
  private readerIdleTimer: ReturnType<typeof setTimeout> | null = null;
  // The bands of open charts the writing worker holds; a worker made again holds none.
  private sent = new SentBands();

  constructor(options: SerializerClientOptions = {}) {
    this.createWorker = options.createWorker === undefined ? platformWorker() : options.createWorker;
    this.state = this.createWorker ? 'workers' : 'fallback';
    this.readerIdleMs = options.readerIdleMs ?? READER_IDLE_MS;
  }

  /** Whether jobs now run on the interface thread. */
  get inline(): boolean {
    return this.state === 'fallback';
  }

  /** Whether a worker for reads is running now (it ends once idle). */
  get readerRunning(): boolean {
    return this.reader.worker !== null;
  }

  serialize(request: SerializeRequest): Promise<SerializeResult> {
    const release = holdEntries(request);
    return new Promise<SerializeResult>((resolve, reject) => this.submit({ kind: 'serialize', request, resolve, reject })).finally(release);
  }

  deserialize(bytes: Uint8Array): Promise<ChartReadResult> {
    return new Promise((resolve, reject) => this.submit({ kind: 'deserialize', bytes, resolve, reject }));
  }

  /** Ends the workers. Jobs still waiting fail with a SerializeError of code CANCELLED; later jobs too. */
  dispose(): void {
    if (this.state === 'disposed') return;
    this.state = 'disposed';
    const jobs = [...this.writer.waiting.values(), ...this.reader.waiting.values()];
    this.stopAll();
    for (const job of jobs) job.reject(new SerializeError('CANCELLED', CANCELLED_MESSAGE));
  }

  private laneOf(job: Job): Lane {
    return job.kind === 'serialize' ? this.writer : this.reader;
  }

  private submit(job: Job): void {
    if (this.state === 'disposed') {
      job.reject(new SerializeError('CANCELLED', CANCELLED_MESSAGE));
      return;
    }
    const lane = this.laneOf(job);
    const worker = this.ensureWorker(lane);
    if (!worker) {
      this.runInline(job);
      return;
    }
    const id = ++this.nextId;
    lane.waiting.set(id, job);
    try {
      if (job.kind === 'serialize') {
        let out;
        try {
          out = this.sent.outgoing(job.request, job.whole);
        } catch (err) {
          if (!(err instanceof BandsGone)) throw err;
          job.request = remadeRequest(job.request);
          out = this.sent.outgoing(job.request, job.whole);
        }
        worker.postMessage({ id, kind: job.kind, request: out.request }, [...handOverOfRequest(job.request), ...out.transfer]);
        out.sent();
      } else worker.postMessage({ id, kind: job.kind, bytes: job.bytes });
    } catch {
      // For example a value that cannot be copied: this one job runs here instead.
      lane.waiting.delete(id);
      this.runInline(job);
      this.readerMaybeIdle(lane);
    }
  }

  private ensureWorker(lane: Lane): SerializerWorker | null {
    if (lane === this.reader && this.readerIdleTimer !== null) {
      clearTimeout(this.readerIdleTimer);
      this.readerIdleTimer = null;
    }
    if (lane.worker) return lane.worker;
    if (this.state !== 'workers' || !this.createWorker) return null;
    try {
      const worker = this.createWorker();
      worker.onmessage = (event) => this.onAnswer(lane, event.data);
      worker.onerror = () => this.onWorkerFailed();
      lane.worker = worker;
      return worker;
    } catch {
      this.onWorkerFailed();
      return null;
    }
  }

  private onAnswer(lane: Lane, answer: SerializerAnswer): void {
    const job = lane.waiting.get(answer?.id);
    if (!job) return;
    lane.waiting.delete(answer.id);
    this.readerMaybeIdle(lane);
    if ('error' in answer && answer.error.code === BANDS_MISSING && job.kind === 'serialize' && !job.whole) {
      // The worker lost track of a band it was sent (it forgot all it held): this job goes again whole.
      this.sent.clear();
      this.submit({ ...job, whole: true });
      return;
    }
    if ('error' in answer) job.reject(new SerializeError(answer.error.code, answer.error.message));
    else if (job.kind === 'serialize') job.resolve(answer.result as SerializeResult);
    else job.resolve(answer.result as ChartReadResult);
  }

  /** The reading worker with nothing left to answer is ended once it has stayed idle a while. */
  private readerMaybeIdle(lane: Lane): void {
    if (lane !== this.reader || lane.waiting.size > 0 || !lane.worker) return;
    if (this.readerIdleTimer !== null) clearTimeout(this.readerIdleTimer);
    const end = () => {
      this.readerIdleTimer = null;
      if (this.reader.waiting.size === 0) this.stopWorker(this.reader);
    };
    if (this.readerIdleMs <= 0) end();
    else this.readerIdleTimer = setTimeout(end, this.readerIdleMs);
  }

  /** A worker failed to load or crashed: every waiting job is redone here, and workers are never tried again. */
  private onWorkerFailed(): void {
    if (this.state !== 'workers') return;
    this.state = 'fallback';
    const jobs = [...this.writer.waiting.values(), ...this.reader.waiting.values()];
    this.stopAll();
    for (const job of jobs) this.runInline(job);
  }

  private stopAll(): void {
    if (this.readerIdleTimer !== null) clearTimeout(this.readerIdleTimer);
    this.readerIdleTimer = null;
    this.stopWorker(this.writer);
    this.stopWorker(this.reader);
    this.writer.waiting.clear();
    this.reader.waiting.clear();
  }

  private stopWorker(lane: Lane): void {
    const worker = lane.worker;
    lane.worker = null;
    if (!worker) return;
    worker.onmessage = null;
    worker.onerror = null;
    try {
      worker.terminate();
    } catch {
      // already gone
    }
  }

  private runInline(job: Job): void {
    if (job.kind === 'serialize') {
      // Runs now, so the chart is taken as it stands at the call, as a worker copy would be.
      // A snapshot whose buffers went to a worker that then failed is taken again from its chart.
      const request = remadeRequest(job.request);
      try {
        job.resolve(serializeChart(request).result);
      } catch (err) {
        job.reject(err);
      }
      return;
    }
    // Never inside the caller's own call.
    queueMicrotask(() => {
      if (this.state === 'disposed') {
        job.reject(new SerializeError('CANCELLED', CANCELLED_MESSAGE));
        return;
      }
      try {
        job.resolve(deserializeChart(job.bytes));
      } catch (err) {
        job.reject(err);
      }
    });
  }
}
