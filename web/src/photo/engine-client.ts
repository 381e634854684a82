/**
 * `pictureEngine`: the interface's way to the picture session. The session
 * lives in a module worker; where none can be started it runs on this
 * thread, answering just as asynchronously, so callers see no difference.
 * Replaceable requests keep one waiting each: a newer one fails the older
 * before it is sent, and the older one's answer is then ignored.
 */
import { embroideryErrorFromText } from '../imports';
import type { Mask } from './background';
import type { ComposePlan } from './compose';
import type { FaceInput, FaceThresholds } from './face-input';
import type { PhotoChartResult } from './convert';
import type { RgbaPicture } from './picture-checks';
import { LOAD_TIMEOUT_MS } from './picture-file';
import type { Picture, PictureAnalysis } from './picture-ops';
import type { PhotoRunSettings } from './run-settings';
import { PictureSession } from './session';
import type { EmbroideryInfo, SessionAnswer, SessionRequest } from './session-messages';

export const REPLACED_PICTURE = 'Replaced by a newer picture.';
export const REMOVED_PICTURE = 'That picture was removed.';
export const REPLACED_ARRANGEMENT = 'Replaced by a newer arrangement.';
export const REPLACED_FILE = 'Replaced by a newer file.';
export const REPLACED_REQUEST = 'Replaced by a newer request.';
export const NO_PICTURE_ANSWER = 'No picture.';
export const CLOSED = 'Closed.';
export const WORKER_STOPPED = 'The picture worker stopped.';

/** What the client needs of a worker (the platform's Worker has all of it). */
export interface PictureWorker {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<SessionAnswer & { seq?: number }>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface PictureEngineOptions {
  /** Makes the worker; null for none (the session then runs here). May throw. */
  createWorker?: (() => PictureWorker) | null;
  /** Milliseconds a load may take. */
  loadTimeoutMs?: number;
}

export interface RunOptions {
  onProgress?: (fraction: number) => void;
  recommend?: boolean;
}

export interface LoadedEmbroidery {
  analysis: PictureAnalysis;
  info: EmbroideryInfo;
  width: number;
  height: number;
  display: Picture;
}

interface Waiting {
  resolve: (value: never) => void;
  reject: (error: Error) => void;
  timer?: ReturnType<typeof setTimeout>;
}

interface RunWaiting {
  resolve: (result: PhotoChartResult | null) => void;
  reject: (error: Error) => void;
  onProgress?: (fraction: number) => void;
}

function platformWorker(): (() => PictureWorker) | null {
  if (typeof Worker === 'undefined') return null;
  return () => new Worker(new URL('./picture-worker.ts', import.meta.url), { type: 'module' }) as unknown as PictureWorker;
}

const bufferOf = (p: { data: { buffer: ArrayBufferLike } }) => p.data.buffer as ArrayBuffer;

export class PictureEngine {
  readonly mode: 'worker' | 'local';
  private worker: PictureWorker | null = null;
  private session: PictureSession | null = null;
  private closed = false;
  private seq = 0;
  private jobCounter = 0;
  private requestCounter = 0;
  private readonly kindCounters = { subjectInput: 0 };
  /** The waiting loads, compositions, designs and layers, by their sequence number. */
  private readonly single = new Map<number, Waiting & { kind: 'load' | 'compose' | 'loadEmbroidery' | 'addLayer'; layer?: number }>();
  private readonly runs = new Map<number, RunWaiting>();
  private readonly requests = new Map<number, Waiting & { kind: 'subjectInput' | 'picture' | 'patch' | 'faceInput' }>();
  private readonly loadTimeoutMs: number;

  constructor(options: PictureEngineOptions = {}) {
    this.loadTimeoutMs = options.loadTimeoutMs ?? LOAD_TIMEOUT_MS;
    const create = options.createWorker === undefined ? platformWorker() : options.createWorker;
    if (create) {
      try {
        const worker = create();
        worker.onmessage = (event) => this.answer(event.data);
        worker.onerror = () => this.workerFailed();
        this.worker = worker;
      } catch {
        this.worker = null;
      }
    }
    this.mode = this.worker ? 'worker' : 'local';
    if (!this.worker) {
      this.session = new PictureSession((answer) => {
        // Answers of the local session arrive as a worker's would: later, never inside the sending call.
        queueMicrotask(() => this.answer(answer));
      });
    }
  }

  private send(message: SessionRequest & { seq?: number }, transfer: ArrayBuffer[] = []): void {
    if (this.worker) this.worker.postMessage(message, transfer);
    else {
      const session = this.session!;
      queueMicrotask(() => session.receive(message));
    }
  }

  /** Fails the waiting requests of a kind (optionally of one layer) with a text. */
  private replace(kind: string, message: string, layer?: number): void {
    for (const [seq, w] of this.single) {
      if (w.kind === kind && (layer === undefined || w.layer === layer)) {
        this.single.delete(seq);
        this.settle(w, new Error(message));
      }
    }
  }

  private settle(w: Waiting, outcome: Error | { value: unknown }): void {
    if (w.timer !== undefined) clearTimeout(w.timer);
    if (outcome instanceof Error) w.reject(outcome);
    else w.resolve(outcome.value as never);
  }

  private waitFor<T>(kind: 'load' | 'compose' | 'loadEmbroidery' | 'addLayer', message: SessionRequest, transfer: ArrayBuffer[], layer?: number, timeoutMs?: number): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      if (this.closed) {
        reject(new Error(CLOSED));
        return;
      }
      const seq = ++this.seq;
      const w: Waiting & { kind: typeof kind; layer?: number } = { resolve: resolve as (v: never) => void, reject, kind, ...(layer !== undefined ? { layer } : {}) };
      if (timeoutMs !== undefined) {
        w.timer = setTimeout(() => {
          if (this.single.delete(seq)) reject(new Error(`timed out after ${timeoutMs} ms`));
        }, timeoutMs);
      }
      this.single.set(seq, w);
      this.send({ ...message, seq }, transfer);
    });
  }

  /** Makes `image` the session's picture (its buffer moves to the worker); answers its analysis. */
  load(image: RgbaPicture, layerId?: number): Promise<PictureAnalysis> {
    this.replace('load', REPLACED_PICTURE);
    const message: SessionRequest = { type: 'load', image, ...(layerId !== undefined ? { layerId } : {}) };
    return this.waitFor('load', message, this.worker ? [bufferOf(image)] : [], undefined, this.loadTimeoutMs);
  }

  addLayer(id: number, image: RgbaPicture): Promise<void> {
    this.replace('addLayer', REPLACED_PICTURE, id);
    return this.waitFor('addLayer', { type: 'addLayer', id, image }, this.worker ? [bufferOf(image)] : [], id);
  }

  dropLayer(id: number): void {
    this.replace('addLayer', REMOVED_PICTURE, id);
    if (!this.closed) this.send({ type: 'dropLayer', id });
  }

  compose(plan: ComposePlan): Promise<{ analysis: PictureAnalysis; width: number; height: number }> {
    this.replace('compose', REPLACED_ARRANGEMENT);
    return this.waitFor('compose', { type: 'compose', plan }, []);
  }

  loadEmbroidery(name: string, bytes: Uint8Array): Promise<LoadedEmbroidery> {
    this.replace('loadEmbroidery', REPLACED_FILE);
    return this.waitFor('loadEmbroidery', { type: 'loadEmbroidery', name, bytes }, []);
  }

  /** Starts a run; `done` gives the result, or null when it was cancelled or the client closed. */
  run(settings: PhotoRunSettings, options: RunOptions = {}): { job: number; done: Promise<PhotoChartResult | null> } {
    const job = ++this.jobCounter;
    const done = new Promise<PhotoChartResult | null>((resolve, reject) => {
      if (this.closed) {
        resolve(null);
        return;
      }
      this.runs.set(job, { resolve, reject, ...(options.onProgress ? { onProgress: options.onProgress } : {}) });
      this.send({ type: 'run', job, settings, recommend: !!options.recommend });
    });
    return { job, done };
  }

  cancel(job: number): void {
    if (!this.closed) this.send({ type: 'cancel', job });
  }

  subjectInput(rotation: number, maxSide: number): Promise<Picture> {
    for (const [id, w] of this.requests) {
      if (w.kind === 'subjectInput') {
        this.requests.delete(id);
        this.settle(w, new Error(REPLACED_REQUEST));
      }
    }
    const id = ++this.kindCounters.subjectInput;
    return this.request('subjectInput', id, { type: 'subjectInput', id, rotation, maxSide });
  }

  picture(rotation: number, maxSide: number): Promise<Picture> {
    const id = ++this.requestCounter;
    return this.request('picture', id, { type: 'picture', id, rotation, maxSide });
  }

  /** The face detectors' plan and input tensors for the picture turned `rotation` quarter turns. */
  faceInput(rotation: number, thresholds?: FaceThresholds): Promise<FaceInput> {
    const id = ++this.requestCounter;
    return this.request('faceInput', id, { type: 'faceInput', id, rotation, ...(thresholds ? { thresholds } : {}) }) as unknown as Promise<FaceInput>;
  }

  inpaint(image: RgbaPicture, mask: Mask): Promise<Picture> {
    const id = ++this.requestCounter;
    return this.request('picture', id, { type: 'inpaint', id, image, mask }, this.worker ? [bufferOf(image)] : []);
  }

  patch(rotation: number, x: number, y: number, image: RgbaPicture, displayMaxSide: number): Promise<Picture> {
    const id = ++this.requestCounter;
    return this.request('patch', id, { type: 'patch', id, rotation, x, y, image, displayMaxSide }, this.worker ? [bufferOf(image)] : []);
  }

  private request(kind: 'subjectInput' | 'picture' | 'patch' | 'faceInput', id: number, message: SessionRequest, transfer: ArrayBuffer[] = []): Promise<Picture> {
    // Subject inputs count their own ids; keep them apart from the shared counter's.
    const key = kind === 'subjectInput' ? -id : id;
    return new Promise<Picture>((resolve, reject) => {
      if (this.closed) {
        reject(new Error(CLOSED));
        return;
      }
      this.requests.set(key, { resolve: resolve as (v: never) => void, reject, kind });
      this.send(message, transfer);
    });
  }

  setSubjectMask(id: number, mask: Mask | null): void {
    if (!this.closed) this.send({ type: 'subjectMask', id, mask }, mask && this.worker ? [bufferOf(mask)] : []);
  }

  setProtect(id: number, mask: Mask | null, eyes?: unknown): void {
    if (!this.closed) this.send({ type: 'protect', id, mask, eyes });
  }

  setEdgeMask(id: number, mask: Mask | null): void {
    if (!this.closed) this.send({ type: 'edgeMask', id, mask });
  }

  /** Closes the worker; waiting requests fail with "Closed.", runs complete with null. */
  dispose(): void {
    if (this.closed) return;
    this.closed = true;
    this.worker?.terminate();
    this.worker = null;
    this.failAll(new Error(CLOSED), true);
  }

  private workerFailed(): void {
    this.worker?.terminate();
    this.worker = null;
    this.closed = true;
    this.failAll(new Error(WORKER_STOPPED), false);
  }

  private failAll(error: Error, runsToNull: boolean): void {
    const single = [...this.single.values()], requests = [...this.requests.values()], runs = [...this.runs.values()];
    this.single.clear();
    this.requests.clear();
    this.runs.clear();
    for (const w of single) this.settle(w, error);
    for (const w of requests) this.settle(w, error);
    for (const r of runs) {
      if (runsToNull) r.resolve(null);
      else r.reject(error);
    }
  }

  private answer(a: (SessionAnswer & { seq?: number }) | null): void {
    if (!a || typeof a !== 'object' || this.closed) return;
    switch (a.type) {
      case 'progress':
        this.runs.get(a.job)?.onProgress?.(a.fraction);
        return;
      case 'result':
      case 'cancelled': {
        const r = this.runs.get(a.job);
        this.runs.delete(a.job);
        r?.resolve(a.type === 'result' ? a.result : null);
        return;
      }
      case 'loaded':
      case 'composed':
      case 'layerAdded':
      case 'loadedEmbroidery': {
        const w = a.seq === undefined ? undefined : this.single.get(a.seq);
        if (!w) return;
        this.single.delete(a.seq!);
        if (a.type === 'loaded') this.settle(w, { value: a.analysis });
        else if (a.type === 'composed') this.settle(w, { value: { analysis: a.analysis, width: a.width, height: a.height } });
        else if (a.type === 'layerAdded') this.settle(w, { value: undefined });
        else this.settle(w, { value: { analysis: a.analysis, info: a.info, width: a.width, height: a.height, display: a.display } });
        return;
      }
      case 'faceInput': {
        const w = this.requests.get(a.id);
        if (!w || w.kind !== 'faceInput') return;
        this.requests.delete(a.id);
        this.settle(w, a.input ? { value: a.input } : new Error(NO_PICTURE_ANSWER));
        return;
      }
      case 'subjectInput':
      case 'picture':
      case 'patched': {
        const key = a.type === 'subjectInput' ? -a.id : a.id;
        const w = this.requests.get(key);
        if (!w) return;
        this.requests.delete(key);
        const image = a.type === 'patched' ? a.display : a.image;
        this.settle(w, image ? { value: image } : new Error(NO_PICTURE_ANSWER));
        return;
      }
      case 'error':
        this.failed(a);
        return;
    }
  }

  private failed(a: Extract<SessionAnswer, { type: 'error' }> & { seq?: number }): void {
    const message = typeof a.message === 'string' ? a.message : String(a.message);
    if (a.job !== undefined) {
      const r = this.runs.get(a.job);
      this.runs.delete(a.job);
      r?.reject(new Error(message));
      return;
    }
    const requestId = a.subjectInput !== undefined ? -a.subjectInput : (a.picture ?? a.patch ?? a.faceInput);
    if (requestId !== undefined) {
      const w = this.requests.get(requestId);
      this.requests.delete(requestId);
      if (w) this.settle(w, new Error(message));
      return;
    }
    const error = message.startsWith('embroidery:') ? embroideryErrorFromText(message) : new Error(message);
    if (a.seq !== undefined) {
      const w = this.single.get(a.seq);
      this.single.delete(a.seq);
      if (w) this.settle(w, error);
      return;
    }
    // No field names the request: every waiting load, compose, design and layer fails.
    const waiting = [...this.single.values()];
    this.single.clear();
    for (const w of waiting) this.settle(w, error);
  }
}

/** A picture engine for one photo screen. */
export function createPictureEngine(options: PictureEngineOptions = {}): PictureEngine {
  return new PictureEngine(options);
}

/** Whether a failed load was the picture's or the design's own fault (no other engine would do better). */
function pictureFault(error: unknown): boolean {
  const name = error instanceof Error ? error.name : '';
  return name === 'PhotoDecodeError' || name === 'EmbroideryReadError';
}

/**
 * Loads the first picture; when that fails in worker mode for another reason
 * than the picture itself (a time-out included), logs it, closes the engine
 * and loads again with one on this thread. Answers the engine in use.
 */
export async function loadFirstPicture(
  engine: PictureEngine,
  image: RgbaPicture,
  options: { log?: (event: string, fields?: Record<string, unknown>) => void; createLocal?: () => PictureEngine } = {},
): Promise<{ engine: PictureEngine; analysis: PictureAnalysis }> {
  // The worker takes the pixels; keep a copy for a second try.
  const spare = engine.mode === 'worker' ? { width: image.width, height: image.height, data: new Uint8ClampedArray(image.data) } : image;
  try {
    return { engine, analysis: await engine.load(image, 1) };
  } catch (err) {
    if (engine.mode !== 'worker' || pictureFault(err)) throw err;
    options.log?.('photo.workerFailed', { message: err instanceof Error ? err.message : String(err) });
    engine.dispose();
    const local = options.createLocal?.() ?? new PictureEngine({ createWorker: null });
    return { engine: local, analysis: await local.load(spare, 1) };
  }
}
