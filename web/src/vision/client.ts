// The vision client, one per open tool: requests numbered from 1, answered
// by the vision worker, or by the same handler on this thread (after a
// zero-delay timer) where no worker can start.
import { createVisionHandler, MAX_MESSAGE, type VisionAnswer, type VisionRequest } from './handler';

export const WORKER_STOPPED = 'The vision worker stopped.';
export const CLOSED = 'Closed.';

export interface VisionWorker {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<VisionAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

function platformWorker(): (() => VisionWorker) | null {
  if (typeof Worker === 'undefined') return null;
  return () => new Worker(new URL('./vision-worker.ts', import.meta.url), { type: 'module' }) as unknown as VisionWorker;
}

export class VisionError extends Error {
  override readonly name = 'VisionError';
}

export class VisionClient {
  get mode(): 'worker' | 'local' {
    return this.worker ? 'worker' : 'local';
  }
  private worker: VisionWorker | null = null;
  private local: ReturnType<typeof createVisionHandler> | null = null;
  private rid = 0;
  private readonly waiting = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  private stopped: string | null = null;

  constructor(createWorker: (() => VisionWorker) | null = platformWorker()) {
    if (createWorker) {
      try {
        this.worker = createWorker();
        this.worker.onmessage = (e) => this.answer(e.data);
        this.worker.onerror = () => this.workerStopped();
      } catch {
        this.worker = null;
      }
    }
    if (!this.worker) this.local = createVisionHandler();
  }

  call<T>(op: string, fields: Record<string, unknown> = {}, transfer: Transferable[] = []): Promise<T> {
    if (this.stopped) return Promise.reject(new VisionError(this.stopped));
    const rid = ++this.rid;
    const request: VisionRequest = { ...fields, rid, op };
    return new Promise<T>((resolve, reject) => {
      this.waiting.set(rid, { resolve: resolve as (v: unknown) => void, reject });
      if (this.worker) {
        try {
          this.worker.postMessage(request, transfer);
        } catch (e) {
          this.waiting.delete(rid);
          reject(new VisionError(String(e instanceof Error ? e.message : e).slice(0, MAX_MESSAGE)));
        }
        return;
      }
      const local = this.local!;
      setTimeout(() => this.answer(local.handle(request)), 0);
    });
  }

  dispose(): void {
    this.fail(CLOSED);
  }

  private answer(a: VisionAnswer | null | undefined): void {
    if (!a || typeof a.rid !== 'number') return;
    const w = this.waiting.get(a.rid);
    if (!w) return;
    this.waiting.delete(a.rid);
    if (a.ok) w.resolve(a.value);
    else w.reject(new VisionError(String(a.message).slice(0, MAX_MESSAGE)));
  }

  /** Waiting calls fail; later ones run on this thread, with no photo kept. */
  private workerStopped(): void {
    this.worker?.terminate();
    this.worker = null;
    for (const w of this.waiting.values()) w.reject(new VisionError(WORKER_STOPPED));
    this.waiting.clear();
    if (!this.stopped) this.local = createVisionHandler();
  }

  private fail(message: string): void {
    if (this.stopped) return;
    this.stopped = message;
    this.worker?.terminate();
    this.worker = null;
    this.local = null;
    for (const w of this.waiting.values()) w.reject(new VisionError(message));
    this.waiting.clear();
  }
}
