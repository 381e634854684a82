// Background removal: `subject_find` with progress events per job.
import { SubjectFinderError } from './errors';
import { readQlm1, type SubjectAnswer } from './frames';
import { pictureHeaders, toModelError, type Job, type PictureData } from './modelErrors';
import { answerBytes, asBytes, type Transport } from './transport';

export const SUBJECT_PROGRESS_EVENT = 'subject-progress';

export type SubjectProgress = (stage: string, fraction: number) => void;

export interface SubjectService {
  find(picture: PictureData, options?: { onProgress?: SubjectProgress }): Job<SubjectAnswer>;
  cancel(job: number): void;
  release(): void;
}

export function createSubjectService(t: Transport): SubjectService {
  let lastJob = 0;
  let subscribed = false;
  const progress = new Map<number, SubjectProgress>();

  const subscribe = () => {
    if (subscribed) return;
    subscribed = true;
    try {
      t.listen<{ job?: unknown; stage?: unknown; fraction?: unknown }>(SUBJECT_PROGRESS_EVENT, (p) => {
        const handler = typeof p?.job === 'number' ? progress.get(p.job) : undefined;
        handler?.(String(p.stage), Number(p.fraction));
      });
    } catch {
      // Progress is a courtesy; the job itself goes on without it.
    }
  };

  return {
    find(picture, options = {}) {
      const job = ++lastJob;
      if (options.onProgress) {
        subscribe();
        progress.set(job, options.onProgress);
      }
      const done = (async () => {
        try {
          const answer = await t.invokeRaw('subject_find', asBytes(picture.data), pictureHeaders(job, picture));
          progress.delete(job);
          return readQlm1(answerBytes(answer));
        } catch (failure) {
          progress.delete(job);
          throw toModelError(failure, SubjectFinderError);
        }
      })();
      return { job, done };
    },
    cancel(job) {
      progress.delete(job);
      t.invoke('subject_cancel', { job }).catch(() => undefined);
    },
    release() {
      progress.clear();
      t.invoke('subject_release').catch(() => undefined);
    },
  };
}
