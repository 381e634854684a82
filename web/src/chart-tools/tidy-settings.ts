/** Tidy settings, their accepted ranges, the three strengths and the remote overrides on top of them. */
export interface TidySettings {
  maxIslandSize: number;
  maxRun: number;
  minNeighbours: number;
  budget: number;
  skeinFraction: number;
  colorMaxDeltaE: number;
  flagRadius: number;
  placeRadius: number;
  mergeDeltaE: number;
}

export type TidyStrength = 'gentle' | 'medium' | 'strong';
export const TIDY_STRENGTHS: readonly TidyStrength[] = ['gentle', 'medium', 'strong'];

export const DEFAULT_TIDY_SETTINGS: Readonly<TidySettings> = Object.freeze({
  maxIslandSize: 1, maxRun: 1, minNeighbours: 2, budget: 0.06, skeinFraction: 0.15, colorMaxDeltaE: 8, flagRadius: 5, placeRadius: 3, mergeDeltaE: 0,
});

const RANGES: Record<keyof TidySettings, [number, number, boolean]> = {
  maxIslandSize: [1, 64, true], maxRun: [1, 8, true], minNeighbours: [0, 7, true], budget: [0, 1, false], skeinFraction: [0, 1, false],
  colorMaxDeltaE: [0, 100, false], flagRadius: [1, 24, true], placeRadius: [1, 24, true], mergeDeltaE: [0, 100, false],
};

const PRESETS: Record<TidyStrength, Partial<TidySettings>> = {
  gentle: {},
  medium: { maxIslandSize: 2, maxRun: 1, mergeDeltaE: 3, budget: 0.08 },
  strong: { maxIslandSize: 3, maxRun: 2, mergeDeltaE: 5, budget: 0.12 },
};

function accepted(field: keyof TidySettings, value: unknown): value is number {
  const [lo, hi, integer] = RANGES[field];
  return typeof value === 'number' && Number.isFinite(value) && value >= lo && value <= hi && (!integer || Number.isInteger(value));
}

/** Lays checked values over a base: a value outside its range (or of the wrong type) leaves the base's value. */
export function checkedTidySettings(base: Readonly<TidySettings>, over: unknown): TidySettings {
  const out = { ...base };
  if (!over || typeof over !== 'object') return out;
  for (const field of Object.keys(RANGES) as (keyof TidySettings)[]) {
    if (!Object.prototype.hasOwnProperty.call(over, field)) continue;
    const v = (over as Record<string, unknown>)[field];
    if (accepted(field, v)) out[field] = v;
  }
  return out;
}

/** A strength's settings, with the remote override record for that strength (when any) laid over it. */
export function tidySettingsFor(strength: TidyStrength, overrides?: unknown): TidySettings {
  const preset = checkedTidySettings(DEFAULT_TIDY_SETTINGS, PRESETS[strength]);
  const over = overrides && typeof overrides === 'object' && Object.prototype.hasOwnProperty.call(overrides, strength)
    ? (overrides as Record<string, unknown>)[strength] : undefined;
  return checkedTidySettings(preset, over);
}

/** The server's tidy records (percentages for budget and skein share) as overrides per strength. */
export function remoteTidyOverrides(enhance: unknown, strengths: unknown): Partial<Record<TidyStrength, Partial<TidySettings>>> {
  const one = (r: unknown): Partial<TidySettings> | undefined => {
    if (!r || typeof r !== 'object') return undefined;
    const rec = r as Record<string, unknown>;
    const out: Record<string, unknown> = {};
    for (const f of ['maxIslandSize', 'maxRun', 'minNeighbours', 'colorMaxDeltaE', 'flagRadius', 'placeRadius', 'mergeDeltaE']) {
      if (Object.prototype.hasOwnProperty.call(rec, f)) out[f] = rec[f];
    }
    if (typeof rec.budgetPercent === 'number') out.budget = rec.budgetPercent / 100;
    if (typeof rec.skeinPercent === 'number') out.skeinFraction = rec.skeinPercent / 100;
    return out as Partial<TidySettings>;
  };
  const s = strengths && typeof strengths === 'object' ? (strengths as Record<string, unknown>) : {};
  const out: Partial<Record<TidyStrength, Partial<TidySettings>>> = {};
  const gentle = one(enhance);
  if (gentle) out.gentle = gentle;
  for (const k of ['medium', 'strong'] as const) {
    const v = Object.prototype.hasOwnProperty.call(s, k) ? one(s[k]) : undefined;
    if (v) out[k] = v;
  }
  return out;
}
