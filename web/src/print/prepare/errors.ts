/**
 * The ways a print preparation ends without documents: cancelled by the
 * dialog, refused with a message the maker can read, or failed unexpectedly.
 */
import { createLookup, type Lookup } from '../../strings';

export const CANCELLED_MESSAGE = 'Print preparation was cancelled.';
export const WORKER_STOPPED = 'The print preparation worker stopped unexpectedly.';
export const UNREADABLE_ANSWER = 'The print preparation worker returned unreadable page data.';
export const LEDE_NOT_TRANSFERABLE = 'The materials wording could not be transferred safely.';

/** The dialog changed its inputs or closed: an abort, never shown as a failure. */
export class PreparationCancelled extends Error {
  override readonly name = 'AbortError';
  constructor() {
    super(CANCELLED_MESSAGE);
  }
}

/** A failure whose message is written for the maker and shown as it is. */
export class PreparationError extends Error {
  override readonly name = 'PreparationError';
  readonly public = true;
}

export const isCancelled = (error: unknown): boolean =>
  error instanceof PreparationCancelled || (error instanceof Error && error.name === 'AbortError');

/** The interface's texts for the preparation's messages, from the table the dialog sent. */
export function preparationTexts(strings: Readonly<Record<string, string>>, locale: string): Lookup {
  return createLookup(strings, { locale });
}

/** Fails with the cancellation when the signal has fired. */
export function throwIfCancelled(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw new PreparationCancelled();
}
