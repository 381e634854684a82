// Smart selection, outline, upscale and object removal. The raw requests
// run strictly one after another through one queue; a job cancelled while it
// waits is never sent.
import { AiToolError } from './errors';
import { qli1Mask, qli1Picture, type MaskAnswer, type PictureAnswer } from './frames';
import { pictureHeaders, toModelError, type Job, type PictureData } from './modelErrors';
import { answerBytes, asBytes, type Transport } from './transport';

export interface SelectPoint {
  x: number;
  y: number;
  keep: boolean;
}

export interface SelectRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface SelectPrompt {
  points: SelectPoint[];
  rect?: SelectRect | null;
}

export interface AiService {
  selectPrepare(picture: PictureData): Job<void>;
  selectMask(pictureJob: number, prompt: SelectPrompt): Promise<{ mask: MaskAnswer; score: number }>;
  outline(picture: PictureData): Job<MaskAnswer>;
  upscale(picture: PictureData): Job<PictureAnswer>;
  removeObject(picture: PictureData, mask: { data: ArrayBufferView | ArrayBuffer }): Job<PictureAnswer>;
  cancel(job: number): void;
  release(): void;
}

/**
 * One chain of jobs: each starts only when the one before has ended, gets its
 * number (from 1) when it is asked, and is never run when it was cancelled
 * while waiting.
 */
export function createJobQueue() {
  let lastJob = 0;
  let chain: Promise<unknown> = Promise.resolve();
  const waiting = new Set<number>();
  const cancelled = new Set<number>();
  return {
    add<T>(run: (job: number) => Promise<T>): Job<T> {
      const job = ++lastJob;
      waiting.add(job);
      const done = chain.then(() => {
        waiting.delete(job);
        if (cancelled.delete(job)) {
          throw new AiToolError('cancelled', 'cancelled before it started');
        }
        return run(job);
      });
      // A failed job does not stop the queue.
      chain = done.catch(() => undefined);
      return { job, done };
    },
    /** Marks a waiting job as cancelled; false when it already started or ended. */
    cancel(job: number): boolean {
      if (!waiting.has(job)) return false;
      cancelled.add(job);
      return true;
    },
  };
}

export function createAiService(t: Transport): AiService {
  const queue = createJobQueue();

  function queued<T>(
    command: string,
    picture: PictureData,
    body: () => Uint8Array,
    read: (answer: unknown) => T,
  ): Job<T> {
    return queue.add(async (job) => {
      try {
        return read(await t.invokeRaw(command, body(), pictureHeaders(job, picture)));
      } catch (failure) {
        throw toModelError(failure, AiToolError);
      }
    });
  }

  return {
    selectPrepare: (picture) =>
      queued('ai_select_prepare', picture, () => asBytes(picture.data), () => undefined),
    async selectMask(pictureJob, { points, rect }) {
      try {
        // The native side takes a box as its two corners, [x0, y0, x1, y1].
        const box = rect ? [rect.x, rect.y, rect.x + rect.width, rect.y + rect.height] : null;
        const answer = await t.invoke('ai_select_mask', { picture: pictureJob, points, rect: box });
        const { score, ...mask } = qli1Mask(answerBytes(answer));
        return { mask, score };
      } catch (failure) {
        throw toModelError(failure, AiToolError);
      }
    },
    outline: (picture) =>
      queued('ai_outline', picture, () => asBytes(picture.data), (a) => {
        const { score: _score, ...mask } = qli1Mask(answerBytes(a));
        return mask;
      }),
    upscale: (picture) =>
      queued('ai_upscale', picture, () => asBytes(picture.data), (a) => qli1Picture(answerBytes(a))),
    removeObject: (picture, mask) =>
      queued(
        'ai_remove_object',
        picture,
        () => {
          const rgba = asBytes(picture.data);
          const m = asBytes(mask.data);
          const body = new Uint8Array(rgba.byteLength + m.byteLength);
          body.set(rgba, 0);
          body.set(m, rgba.byteLength);
          return body;
        },
        (a) => qli1Picture(answerBytes(a)),
      ),
    cancel(job) {
      queue.cancel(job);
      t.invoke('ai_cancel', { job }).catch(() => undefined);
    },
    release() {
      t.invoke('ai_release').catch(() => undefined);
    },
  };
}
