/**
 * One video job: the chart scene's frames through the encoder, in a module
 * worker of its own, or in the page when no worker can be started. Each
 * worker serves one job; its cancel flag is never reset.
 */
import { ChartScene, type SceneChart, type SceneFonts, type VideoOptions } from './chart-scene';
import { EncodeCancelled, EncoderUnavailable, encodeVideo, type VideoCodecs } from './encoder';
import { GarmentVideoScene, type GarmentVideoCharts } from './garment-scene';
import type { GarmentScene } from '../garment/scene';
import type { StoredJournal } from './journal';
import { afterNextPaint } from '../render/after-paint';

export interface StartVideo {
  type: 'start';
  source: SceneChart;
  journal: StoredJournal | null;
  options: VideoOptions;
}

export interface StartGarmentVideo {
  type: 'startGarment';
  scene: GarmentScene;
  charts: GarmentVideoCharts;
  options: VideoOptions;
}

export type VideoStart = StartVideo | StartGarmentVideo;

export type VideoRequest = VideoStart | { type: 'cancel' };

export type VideoAnswer =
  | { type: 'progress'; done: number; total: number }
  | { type: 'done'; bytes: ArrayBuffer }
  | { type: 'error'; reason: 'cancelled' | 'unavailable' | 'failed'; message: string };

export interface VideoJobDeps {
  codecs: () => VideoCodecs | null;
  /** The print fonts' sans faces, loaded once and reused; null draws no caption. */
  fonts: () => Promise<SceneFonts | null>;
}

/** Makes the video of a start request, a chart's or a garment's. */
export async function makeChartVideo(
  start: VideoStart,
  deps: VideoJobDeps,
  cancelled: () => boolean,
  progress: (done: number, total: number) => void,
): Promise<Uint8Array> {
  const fonts = await deps.fonts().catch(() => null);
  const scene =
    start.type === 'startGarment'
      ? new GarmentVideoScene(start.scene, start.charts, start.options, fonts)
      : new ChartScene(start.source, start.journal, start.options, fonts);
  return encodeVideo(
    {
      width: scene.width,
      height: scene.height,
      fps: start.options.fps,
      bitrate: start.options.bitrate,
      frameCount: scene.frameCount,
      frame: (i) => scene.frame(i).data,
      onProgress: progress,
      cancelled,
    },
    deps.codecs(),
  );
}

function answerOf(error: unknown): VideoAnswer {
  if (error instanceof EncodeCancelled) return { type: 'error', reason: 'cancelled', message: error.message };
  if (error instanceof EncoderUnavailable) return { type: 'error', reason: 'unavailable', message: error.message };
  return { type: 'error', reason: 'failed', message: error instanceof Error ? error.message : String(error) };
}

/** The worker's side: answers one start request, and cancel at any time. */
export function videoJobHandler(deps: VideoJobDeps, post: (answer: VideoAnswer, transfer?: Transferable[]) => void): (request: VideoRequest) => void {
  let cancelled = false;
  let started = false;
  return (request) => {
    if (request?.type === 'cancel') {
      cancelled = true;
      return;
    }
    if ((request?.type !== 'start' && request?.type !== 'startGarment') || started) return;
    started = true;
    void makeChartVideo(request, deps, () => cancelled, (done, total) => post({ type: 'progress', done, total })).then(
      (bytes) => {
        const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
        post({ type: 'done', bytes: buffer }, [buffer]);
      },
      (error: unknown) => post(answerOf(error)),
    );
  };
}

export interface VideoWorkerLike {
  postMessage(message: VideoRequest): void;
  terminate(): void;
  onmessage: ((event: { data: VideoAnswer }) => void) | null;
  onerror: ((event: { message?: string; preventDefault?(): void }) => void) | null;
}

export interface VideoJob {
  result: Promise<Uint8Array>;
  cancel(): void;
}

/** Resolves once the page has drawn, or after a tenth of a second when no frame comes. */
function afterPaint(): Promise<void> {
  return new Promise((resolve) => afterNextPaint(resolve, 100));
}

/**
 * Starts a video: in a new worker, or in the page with the same code and a
 * local cancel flag when none can be made.
 */
export function startVideoJob(
  start: VideoStart,
  o: { createWorker: (() => VideoWorkerLike) | null; inPage: VideoJobDeps; onProgress?: (done: number, total: number) => void },
): VideoJob {
  let worker: VideoWorkerLike | null = null;
  try {
    worker = o.createWorker?.() ?? null;
  } catch {
    worker = null;
  }
  if (!worker) {
    let cancelled = false;
    return {
      // In the page, planning and drawing hold the page until the first frame: the dialog's progress goes on screen first.
      result: afterPaint().then(() => {
        if (cancelled) throw new EncodeCancelled();
        return makeChartVideo(start, o.inPage, () => cancelled, (d, t) => o.onProgress?.(d, t));
      }),
      cancel: () => {
        cancelled = true;
      },
    };
  }
  const w = worker;
  const result = new Promise<Uint8Array>((resolve, reject) => {
    w.onmessage = ({ data }) => {
      if (data.type === 'progress') o.onProgress?.(data.done, data.total);
      else if (data.type === 'done') {
        w.terminate();
        resolve(new Uint8Array(data.bytes));
      } else if (data.type === 'error') {
        w.terminate();
        if (data.reason === 'unavailable') reject(new EncoderUnavailable(data.message));
        else if (data.reason === 'cancelled') reject(new EncodeCancelled());
        else reject(new Error(data.message));
      }
    };
    w.onerror = (event) => {
      event.preventDefault?.();
      w.terminate();
      reject(new Error(event.message || 'video worker failed'));
    };
  });
  w.postMessage(start);
  return { result, cancel: () => w.postMessage({ type: 'cancel' }) };
}
