// What the photo screen's picture tools (touch-up, picking by clicks, line
// drawing edges, sharpening, object removal) are given by the screen's work.
import type { PictureEngine } from '../photo';
import type { AiService } from '../services/ai';
import type { Timers } from './preview-runner';

/** The image-model requests the tools use; the shell's `ai` service answers them. */
export type PictureAi = Pick<AiService, 'outline' | 'upscale' | 'removeObject' | 'selectPrepare' | 'selectMask' | 'cancel' | 'release'>;

/** "Slow" shows when a model takes longer than this. */
export const SLOW_MS = 300;

export interface ToolHost {
  engine(): PictureEngine | null;
  readonly ai: PictureAi | null;
  /** The current picture's key with its rotation: answers for another key are dropped. */
  key(): string;
  rotation(): number;
  readonly timers: Timers;
  log(event: string, fields?: Record<string, unknown>): void;
  /** A tool's state changed: the screen redraws and may start a run. */
  changed(): void;
  /** A new id for a mask handed to the session. */
  newMaskId(): number;
}

/** The kind of a model failure: "cancelled" is no event, "unavailable" a missing feature. */
export function failureKind(err: unknown): string {
  const kind = (err as { kind?: unknown } | null)?.kind;
  return typeof kind === 'string' ? kind : 'failed';
}

export const shortMessage = (err: unknown): string => (err instanceof Error ? err.message.slice(0, 80) : 'unknown');

/** Calls `onSlow` once the work has run for SLOW_MS; the answer stops the timer. */
export function slowAfter(timers: Timers, onSlow: () => void): () => void {
  const handle = timers.set(onSlow, SLOW_MS);
  return () => timers.clear(handle);
}
