// How the image-model clients turn native failures into their error types.
import { failureText, isNativeFailure, type ModelErrorKind } from './errors';

const KINDS: readonly string[] = ['unavailable', 'failed', 'cancelled', 'invalid'];
export const MAX_FAILURE_TEXT = 200;

type ErrorClass<E> = new (kind: ModelErrorKind, message: string, options?: { cause?: unknown }) => E;

/** Own errors pass; native records keep a known kind; anything else is "failed". */
export function toModelError<E extends Error>(failure: unknown, ErrorType: ErrorClass<E>): E {
  if (failure instanceof ErrorType) return failure;
  if (isNativeFailure(failure) && KINDS.includes(failure.kind)) {
    const kind = failure.kind as ModelErrorKind;
    return new ErrorType(kind, failure.message ?? kind, { cause: failure });
  }
  return new ErrorType('failed', failureText(failure).slice(0, MAX_FAILURE_TEXT), { cause: failure });
}

export interface PictureData {
  width: number;
  height: number;
  data: ArrayBufferView | ArrayBuffer;
}

export function pictureHeaders(job: number, picture: { width: number; height: number }) {
  return {
    'x-ql-width': String(picture.width),
    'x-ql-height': String(picture.height),
    'x-ql-job': String(job),
  };
}

/** A job's handle: its number at once, its answer when it ends. */
export interface Job<T> {
  job: number;
  done: Promise<T>;
}
