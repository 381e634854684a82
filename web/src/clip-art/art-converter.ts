/**
 * The clip-art converter: runs `artToChart` in its own module worker, one
 * message per request matched by id, and remembers results by cache key.
 * Without a worker it converts on the calling thread, unless made to require one.
 */
import type { RgbaPicture } from '../photo';
import { artToChart, type ArtOptions, type ArtResult, type ArtTarget } from './art-to-chart';
import type { ArtAnswer } from './art-worker-handler';

export const WORKER_UNAVAILABLE = 'Clip art worker unavailable.';
export const CONVERSION_FAILED = 'Clip art conversion failed.';
export const CONVERTER_CLOSED = 'Clip art converter closed.';

/** The part of a Worker the converter uses. */
export interface ArtWorker {
  postMessage(message: unknown, transfer: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<ArtAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface ArtConverterSettings {
  createWorker?: () => ArtWorker;
  requireWorker?: boolean;
}

export interface ArtConverter {
  convert(image: RgbaPicture, target: ArtTarget, options: ArtOptions, cacheKey: string): Promise<ArtResult>;
  clearCache(): void;
  dispose(): void;
}

const moduleWorker = (): ArtWorker => new Worker(new URL('./art-worker.ts', import.meta.url), { type: 'module' }) as unknown as ArtWorker;

export function clipArtConverter(settings: ArtConverterSettings = {}): ArtConverter {
  const create = settings.createWorker ?? (typeof Worker === 'function' ? moduleWorker : null);
  const cache = new Map<string, ArtResult>();
  const pending = new Map<number, { key: string; resolve(r: ArtResult): void; reject(e: Error): void }>();
  let worker: ArtWorker | null = null;
  let nextId = 1;
  let closed = false;

  const rejectAll = (text: string) => {
    const waiting = [...pending.values()];
    pending.clear();
    for (const p of waiting) p.reject(new Error(text));
  };
  const stopWorker = () => {
    if (!worker) return;
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
    worker = null;
  };
  const startWorker = (): ArtWorker | null => {
    if (worker || !create) return worker;
    try {
      const made = create();
      made.onmessage = (event) => {
        const answer = event.data;
        const waiting = pending.get(answer.id);
        if (!waiting) return;
        pending.delete(answer.id);
        if ('error' in answer) waiting.reject(new Error(answer.error));
        else {
          cache.set(waiting.key, answer.result);
          waiting.resolve(answer.result);
        }
      };
      made.onerror = () => {
        stopWorker();
        rejectAll(CONVERSION_FAILED);
      };
      worker = made;
    } catch {
      worker = null;
    }
    return worker;
  };
  const inline = (image: RgbaPicture, target: ArtTarget, options: ArtOptions, key: string): ArtResult => {
    const result = artToChart(image, target, options);
    cache.set(key, result);
    return result;
  };

  return {
    convert(image, target, options, cacheKey) {
      if (closed) return Promise.reject(new Error(CONVERTER_CLOSED));
      const hit = cache.get(cacheKey);
      if (hit) return Promise.resolve(hit);
      const id = nextId++;
      const w = startWorker();
      if (!w) {
        if (settings.requireWorker) return Promise.reject(new Error(WORKER_UNAVAILABLE));
        try {
          return Promise.resolve(inline(image, target, options, cacheKey));
        } catch (error) {
          return Promise.reject(error instanceof Error ? error : new Error(String(error)));
        }
      }
      return new Promise<ArtResult>((resolve, reject) => {
        pending.set(id, { key: cacheKey, resolve, reject });
        try {
          w.postMessage({ id, image, target, options }, [image.data.buffer]);
        } catch (error) {
          pending.delete(id);
          if (settings.requireWorker) {
            reject(error instanceof Error ? error : new Error(String(error)));
            return;
          }
          try {
            resolve(inline(image, target, options, cacheKey));
          } catch (inlineError) {
            reject(inlineError instanceof Error ? inlineError : new Error(String(inlineError)));
          }
        }
      });
    },
    clearCache() {
      cache.clear();
    },
    dispose() {
      closed = true;
      rejectAll(CONVERTER_CLOSED);
      cache.clear();
      stopWorker();
    },
  };
}
