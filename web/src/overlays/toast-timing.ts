// How long a toast stays: its own duration, else 8 s with an action and 5 s without.
import type { Toast } from './store';

export const TOAST_WITH_ACTION_MS = 8000;
export const TOAST_PLAIN_MS = 5000;

export function toastDuration(toast: Pick<Toast, 'action' | 'durationMs'>): number {
  if (typeof toast.durationMs === 'number' && Number.isFinite(toast.durationMs) && toast.durationMs > 0) return toast.durationMs;
  return toast.action ? TOAST_WITH_ACTION_MS : TOAST_PLAIN_MS;
}

/** The gap from the window's bottom edge that keeps a toast above the bars at the bottom. */
export function toastBottomOffset(windowHeight: number, floorTops: readonly number[], spacing: number): number {
  if (!floorTops.length) return spacing;
  return Math.max(0, windowHeight - Math.min(...floorTops)) + spacing;
}
