// A stand-in smart-selection model for tests: the mask is every pixel of the
// kept points' colours connected to them, less the pixels the excluded points
// would pick. Prepares and masks are recorded; failures are queued by kind.
import { AiToolError, type PictureData, type SelectPrompt } from '../../../src/services';
import type { SmartSelectTools } from '../../../src/smart-select';

export interface FakeModel extends SmartSelectTools {
  prepared: PictureData[];
  masks: SelectPrompt[];
  cancelled: number[];
  released: number;
  /** Kinds the next mask requests fail with, one each. */
  maskFailures: string[];
  /** When set, every prepare fails with this kind. */
  prepareFailure: string | null;
  /** Holds prepares until `finishPrepares` is called. */
  holdPrepares: boolean;
  finishPrepares(): void;
}

function region(p: PictureData, x: number, y: number): Uint8Array {
  const data = p.data as Uint8Array;
  const out = new Uint8Array(p.width * p.height);
  const px = (i: number) => (data[i * 4]! << 16) | (data[i * 4 + 1]! << 8) | data[i * 4 + 2]!;
  const start = Math.floor(y) * p.width + Math.floor(x);
  const colour = px(start);
  const stack = [start];
  out[start] = 1;
  while (stack.length) {
    const i = stack.pop()!;
    const cx = i % p.width, cy = (i - cx) / p.width;
    for (const [nx, ny] of [[cx - 1, cy], [cx + 1, cy], [cx, cy - 1], [cx, cy + 1]] as const) {
      if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height) continue;
      const j = ny * p.width + nx;
      if (!out[j] && px(j) === colour) {
        out[j] = 1;
        stack.push(j);
      }
    }
  }
  return out;
}

export function fakeModel(): FakeModel {
  let jobs = 0;
  const pictures = new Map<number, PictureData>();
  let held: (() => void)[] = [];
  const model: FakeModel = {
    prepared: [], masks: [], cancelled: [], released: 0, maskFailures: [], prepareFailure: null, holdPrepares: false,
    finishPrepares() {
      const run = held;
      held = [];
      for (const go of run) go();
    },
    selectPrepare(picture) {
      const job = ++jobs;
      model.prepared.push(picture);
      const done = new Promise<void>((resolve, reject) => {
        const go = () => {
          if (model.cancelled.includes(job)) reject(new AiToolError('cancelled', 'cancelled'));
          else if (model.prepareFailure) reject(new AiToolError(model.prepareFailure as 'unavailable', 'Smart Select (picture) is missing'));
          else {
            pictures.set(job, picture);
            resolve();
          }
        };
        if (model.holdPrepares) held.push(go);
        else queueMicrotask(go);
      });
      return { job, done };
    },
    async selectMask(job, prompt) {
      model.masks.push(prompt);
      const failure = model.maskFailures.shift();
      if (failure) throw new AiToolError(failure as 'invalid', failure);
      const p = pictures.get(job);
      if (!p) throw new AiToolError('invalid', 'that picture is not prepared');
      const mask = new Uint8Array(p.width * p.height);
      for (const point of prompt.points) {
        const r = region(p, point.x, point.y);
        for (let i = 0; i < r.length; i++) if (r[i]) mask[i] = point.keep ? 255 : 0;
      }
      return { mask: { width: p.width, height: p.height, data: mask }, score: 0.9 };
    },
    cancel(job) {
      model.cancelled.push(job);
    },
    release() {
      model.released++;
      pictures.clear();
    },
  };
  return model;
}

/** Lets queued promise work run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
