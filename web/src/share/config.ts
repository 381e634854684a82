/** The sharing switches of the remote configuration, read defensively. */
import type { ShareConfig } from './store';

const OFF: ShareConfig = {
  enabled: false,
  testerLinks: false,
  phoneFollow: false,
  maxLinksPerPattern: 30,
  testerLinkDays: { default: 60, max: 180 },
  syncSeconds: 30,
};

const whole = (v: unknown, min: number, max: number, fallback: number) =>
  typeof v === 'number' && Number.isInteger(v) && v >= min && v <= max ? v : fallback;

export function shareConfigOf(block: unknown): ShareConfig {
  if (typeof block !== 'object' || block === null) return OFF;
  const b = block as Record<string, unknown>;
  const days = (typeof b.testerLinkDays === 'object' && b.testerLinkDays !== null ? b.testerLinkDays : {}) as Record<string, unknown>;
  const max = whole(days.max, 1, 365, OFF.testerLinkDays.max);
  return {
    enabled: b.enabled === true,
    testerLinks: b.testerLinks !== false,
    phoneFollow: b.phoneFollow !== false,
    maxLinksPerPattern: whole(b.maxLinksPerPattern, 1, 200, OFF.maxLinksPerPattern),
    testerLinkDays: { default: Math.min(max, whole(days.default, 1, 365, OFF.testerLinkDays.default)), max },
    syncSeconds: whole(b.syncSeconds, 1, 3600, OFF.syncSeconds),
  };
}

/** Seconds between syncs: the configured interval, never below 10. */
export const syncIntervalMs = (config: Pick<ShareConfig, 'syncSeconds'>): number => Math.max(10, config.syncSeconds) * 1000;
