// What the maker's support service accepts, read defensively from the remote
// configuration: a value outside its range falls back to the built-in one.
import type { RemoteConfigPayload } from '../remote-config';
import { problemReportsEnabled, reportRetentionDays } from '../remote-config/readers';

export interface ReportLimits {
  /** The support service is switched on and the web API is there. */
  usable: boolean;
  maxMessageChars: number;
  /** 0: logs are not accepted online. */
  maxLogBytes: number;
  /** 0: charts are not accepted online. */
  maxChartBytes: number;
  maxScreenshotBytes: number;
  retentionDays: number;
}

export const BUILT_IN_LIMITS = Object.freeze({
  maxMessageChars: 5_000,
  maxLogBytes: 65_536,
  maxChartBytes: 4_000_000,
  maxScreenshotBytes: 1_000_000,
});

/** Charts above this size are never attached, whichever way the report goes. */
export const MAX_ATTACHED_CHART_BYTES = 26_214_400;

function wholeIn(value: unknown, min: number, max: number, fallback: number): number {
  return typeof value === 'number' && Number.isInteger(value) && value >= min && value <= max ? value : fallback;
}

export function reportLimits(config: RemoteConfigPayload, apiAvailable: boolean): ReportLimits {
  const r = (config.flags.support?.appReports ?? {}) as Record<string, unknown>;
  const shot = r.maxScreenshotBytes;
  return {
    usable: problemReportsEnabled(config, apiAvailable),
    maxMessageChars: wholeIn(r.maxMessageChars, 100, 20_000, BUILT_IN_LIMITS.maxMessageChars),
    maxLogBytes: wholeIn(r.maxLogBytes, 0, 262_144, BUILT_IN_LIMITS.maxLogBytes),
    maxChartBytes: wholeIn(r.maxChartBytes, 0, 5_000_000, BUILT_IN_LIMITS.maxChartBytes),
    maxScreenshotBytes:
      typeof shot === 'number' && Number.isFinite(shot) ? Math.min(1_000_000, Math.max(0, Math.floor(shot))) : BUILT_IN_LIMITS.maxScreenshotBytes,
    retentionDays: reportRetentionDays(config),
  };
}
