// The interface's own error types for failures of the native side. Every
// client turns the native failure forms ({kind, message} records, plain
// texts) into one of these, keeping the native failure as the cause.

export type FileServiceErrorKind =
  | 'diskFull'
  | 'notFound'
  | 'noPermission'
  | 'other'
  | 'locationGone'
  | (string & {});

/** An error that names what went wrong with a kind word. */
class KindedError<K extends string> extends Error {
  readonly kind: K;
  constructor(kind: K, message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.kind = kind;
  }
}

export class FileServiceError extends KindedError<FileServiceErrorKind> {
  override readonly name = 'FileServiceError';
}

export type ExportKind = 'pdf' | 'png' | 'jpg' | 'mp4' | 'csv' | (string & {});

export class ExportExtensionError extends Error {
  override readonly name = 'ExportExtensionError';
  readonly expected: ExportKind;
  constructor(expected: ExportKind, options?: { cause?: unknown }) {
    super(`The file name must end in .${expected}`, options);
    this.expected = expected;
  }
}

export class FontsOfflineError extends Error {
  override readonly name = 'FontsOfflineError';
  constructor(message = 'offline', options?: { cause?: unknown }) {
    super(message, options);
  }
}

export class ApiOfflineError extends Error {
  override readonly name = 'ApiOfflineError';
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
  }
}

export type ModelErrorKind = 'unavailable' | 'failed' | 'cancelled' | 'invalid';

export class SubjectFinderError extends KindedError<ModelErrorKind> {
  override readonly name = 'SubjectFinderError';
}

export class AiToolError extends KindedError<ModelErrorKind> {
  override readonly name = 'AiToolError';
}

/** A native failure record ({kind, message}) as the channel delivers it. */
export interface NativeFailure {
  kind: string;
  message?: string;
}

export function isNativeFailure(value: unknown): value is NativeFailure {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as { kind?: unknown }).kind === 'string'
  );
}

/** The text of any failure: an error's message, a string, or the value as text. */
export function failureText(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === 'string') return value;
  if (isNativeFailure(value) && typeof value.message === 'string') return value.message;
  try {
    return typeof value === 'object' && value !== null ? JSON.stringify(value) : String(value);
  } catch {
    return String(value);
  }
}
