/** Edge-cleaning settings of a photo run, each field read on its own. */
import { flag, numberIn } from '../settings-fields';

export interface EdgeSettings {
  minContrast: number;
  maxOffLine: number;
  reach: number;
  flatness: number;
  minDistinct: number;
  rareShare: number;
  rareDeltaE: number;
  bands: boolean;
  notches: boolean;
}

export const EDGE_DEFAULTS: Readonly<EdgeSettings> = Object.freeze({
  minContrast: 0.08, maxOffLine: 0.15, reach: 1, flatness: 0.3, minDistinct: 1, rareShare: 0.001, rareDeltaE: 6, bands: true, notches: true,
});

/** The run's `cleanEdges` record with defaults for what is missing or invalid; null when edge cleaning is off. */
export function readEdgeSettings(raw: unknown): EdgeSettings | null {
  if (raw === false) return null;
  const d = EDGE_DEFAULTS;
  const reach = numberIn(raw, 'reach', 1, 3, d.reach);
  return {
    minContrast: numberIn(raw, 'minContrast', 0.01, 1, d.minContrast),
    maxOffLine: numberIn(raw, 'maxOffLine', 0, 1, d.maxOffLine),
    reach: Math.min(3, Math.max(1, Math.round(reach))),
    flatness: numberIn(raw, 'flatness', 0, 1, d.flatness),
    minDistinct: numberIn(raw, 'minDistinct', 0, 10, d.minDistinct),
    rareShare: numberIn(raw, 'rareShare', 0, 0.05, d.rareShare),
    rareDeltaE: numberIn(raw, 'rareDeltaE', 0, 20, d.rareDeltaE),
    bands: flag(raw, 'bands', d.bands),
    notches: flag(raw, 'notches', d.notches),
  };
}
