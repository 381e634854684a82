/**
 * The editor's rasterizer: small stamps are made on the page at once, large
 * ones in the stamps worker. Only the newest request counts; an answer to an
 * older one is dropped. A worker that fails is let go, the request it held is
 * made on the page straight away, and every later request stays on the page.
 */
import { buildStamp } from './stamp-builder';
import { INLINE_COST, stampCost, type DraftWarning, type RasterContext, type StampResult, type StampSpec } from './stamp-spec';

export interface StampWorkerRequest { id: number; spec: StampSpec; ctx: Omit<RasterContext, 'outline'> & { outline: null } }
export interface StampWorkerAnswer {
  id: number;
  col: number;
  row: number;
  cols: number;
  rows: number;
  cells: Uint16Array;
  missing: string[];
  warning?: DraftWarning;
}

/** What the rasterizer needs of a worker (the platform's Worker has all of it). */
export interface StampWorker {
  postMessage(message: StampWorkerRequest): void;
  addEventListener(type: 'message', listener: (event: { data: StampWorkerAnswer }) => void): void;
  addEventListener(type: 'error', listener: (event: unknown) => void): void;
  terminate(): void;
}

export type StampCallback = (result: StampResult) => void;

export interface Rasterizer {
  request(spec: StampSpec, ctx: RasterContext, done: StampCallback): void;
  now(spec: StampSpec, ctx: RasterContext): StampResult;
  dispose(): void;
}

function platformWorker(): (() => StampWorker) | null {
  if (typeof Worker === 'undefined') return null;
  return () => new Worker(new URL('./stamps-worker.ts', import.meta.url), { type: 'module' }) as unknown as StampWorker;
}

interface Pending { id: number; spec: StampSpec; ctx: RasterContext; done: StampCallback }

export function createRasterizer(options: { createWorker?: (() => StampWorker) | null; onWorkerError?: (event: unknown) => void } = {}): Rasterizer {
  let createWorker = options.createWorker === undefined ? platformWorker() : options.createWorker;
  let worker: StampWorker | null = null;
  let pending: Pending | null = null;
  let nextId = 1;

  const now = (spec: StampSpec, ctx: RasterContext) => buildStamp(spec, ctx);

  const onAnswer = (answer: StampWorkerAnswer) => {
    if (!pending || answer.id !== pending.id) return;
    const { spec, ctx, done } = pending;
    pending = null;
    const result: StampResult = {
      spec, col: answer.col, row: answer.row, stamp: { cols: answer.cols, rows: answer.rows, cells: answer.cells }, missing: answer.missing,
    };
    if (spec.kind === 'text') result.anchor = { ...ctx.anchor };
    if (answer.warning) result.warning = answer.warning;
    done(result);
  };

  const onError = (event: unknown) => {
    options.onWorkerError?.(event);
    worker?.terminate();
    worker = null;
    createWorker = null;
    const lost = pending;
    pending = null;
    if (lost) lost.done(now(lost.spec, lost.ctx));
  };

  const start = (): StampWorker | null => {
    if (worker) return worker;
    if (!createWorker) return null;
    try {
      const made = createWorker();
      made.addEventListener('message', (event) => onAnswer(event.data));
      made.addEventListener('error', onError);
      worker = made;
    } catch {
      createWorker = null;
    }
    return worker;
  };

  return {
    request(spec, ctx, done) {
      // An outline face cannot cross to the worker: words in one are lettered here.
      if (ctx.outline || stampCost(spec, ctx) < INLINE_COST) {
        pending = null;
        done(now(spec, ctx));
        return;
      }
      const w = start();
      if (!w) {
        pending = null;
        done(now(spec, ctx));
        return;
      }
      const id = nextId++;
      pending = { id, spec, ctx: { ...ctx, anchor: { ...ctx.anchor } }, done };
      const { outline: _outline, ...rest } = ctx;
      w.postMessage({ id, spec, ctx: { ...rest, outline: null } });
    },
    now,
    dispose() {
      pending = null;
      worker?.terminate();
      worker = null;
    },
  };
}
