/** Kept-details settings of a photo run, each field read on its own. */
import { integerList, numberIn } from '../settings-fields';

export interface KeepSettings {
  weight: number;
  maxProtectedShare: number;
  sharpen: number;
  simplifyCleanup: number[];
  simplifySmooth: number[];
  catchlightMinCells: number;
}

export const KEEP_DEFAULTS: Readonly<KeepSettings> = Object.freeze({
  weight: 6, maxProtectedShare: 0.6, sharpen: 0.5, simplifyCleanup: [0, 1, 2, 4, 6], simplifySmooth: [0, 0, 1, 1, 2], catchlightMinCells: 0.5,
});

/** The run's `keepSettings` with defaults for what is missing or invalid; the two step lists must be of one length. */
export function readKeepSettings(raw: unknown): KeepSettings {
  const d = KEEP_DEFAULTS;
  let cleanup = integerList(raw, 'simplifyCleanup', 2, 8, 0, 16) ?? d.simplifyCleanup.slice();
  let smooth = integerList(raw, 'simplifySmooth', 2, 8, 0, 4) ?? d.simplifySmooth.slice();
  if (cleanup.length !== smooth.length) {
    cleanup = d.simplifyCleanup.slice();
    smooth = d.simplifySmooth.slice();
  }
  return {
    weight: numberIn(raw, 'weight', 1, 50, d.weight),
    maxProtectedShare: numberIn(raw, 'maxProtectedShare', 0.1, 0.95, d.maxProtectedShare),
    sharpen: numberIn(raw, 'sharpen', 0, 2, d.sharpen),
    simplifyCleanup: cleanup,
    simplifySmooth: smooth,
    catchlightMinCells: numberIn(raw, 'catchlightMinCells', 0.1, 3, d.catchlightMinCells),
  };
}

/** The simplify step of a run: rounded and kept within the lists. */
export function simplifyStep(simplify: unknown, steps: number): number {
  const v = typeof simplify === 'number' && Number.isFinite(simplify) ? Math.round(simplify) : 0;
  return Math.min(steps - 1, Math.max(0, v));
}
