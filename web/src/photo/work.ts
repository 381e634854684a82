/**
 * The shape of the photo conversion's long work: generators that yield a
 * progress record where one is due and null at each pause point, so a driver
 * can give the event loop its turn and see a cancel between blocks.
 */

export type PhotoStage = 'sample' | 'background' | 'palette' | 'assign' | 'cleanup' | 'finish';

export interface PhotoProgress {
  stage: PhotoStage;
  fraction: number;
  /** A step's end where the run gives the event loop its turn at once (portraits); not reported. */
  pause?: true;
}

/** A step of the conversion: yields progress or a pause (null), returns its answer. */
export type Work<T> = Generator<PhotoProgress | null, T, void>;

/** Runs a step to its end without pauses (tests and callers that need no slicing). */
export function finish<T>(work: Generator<unknown, T, void>): T {
  for (;;) {
    const next = work.next();
    if (next.done) return next.value;
  }
}

export const progress = (stage: PhotoStage, fraction: number): PhotoProgress => ({ stage, fraction });

/** The end of a step at which the session pauses whatever is left of its slice. */
export const stepPause = (): PhotoProgress => ({ stage: 'sample', fraction: 0, pause: true });
