// The hints a chart view claims: the first-chart tips (shown once, ever) and
// the editor's notes hint for one chart. Claiming writes the dismissed hints
// at once, so a second window or a reload never shows the same hint again.
import type { CraftId } from '../core';
import type { Settings } from '../settings';

export const FIRST_CHART_TIPS_HINT = 'first-chart-tips';

interface HintSettings {
  get(): Settings;
  update(change: (current: Settings) => Settings): void;
}

/** Crafts whose first steps say nothing about written rows or progress tracking. */
const TIPS_WITHOUT_MORE: ReadonlySet<CraftId> = new Set<CraftId>(['crossStitch', 'diamondPainting', 'mosaicOverlay', 'mosaicInset']);

export function tipsMentionMore(craft: CraftId): boolean {
  return !TIPS_WITHOUT_MORE.has(craft);
}

export function firstChartTipsDue(eligible: boolean, settings: Pick<Settings, 'showHints' | 'dismissedHints'>): boolean {
  return eligible && settings.showHints && !settings.dismissedHints.includes(FIRST_CHART_TIPS_HINT);
}

/** Marks the first-chart tips as seen; answers whether they were still due. */
export function claimFirstChartTips(settings: HintSettings, eligible: boolean): boolean {
  if (!firstChartTipsDue(eligible, settings.get())) return false;
  settings.update((s) => ({ ...s, dismissedHints: [...s.dismissedHints, FIRST_CHART_TIPS_HINT] }));
  return true;
}

/**
 * The notes hint of one chart is known by its id, its path and the path its
 * notes came from. Claiming moves those ids to the end of the dismissed hints
 * (the newest are kept when the list is trimmed) and answers whether none of
 * them was there before.
 */
export function claimNotesHint(settings: HintSettings, keys: readonly (string | null | undefined)[]): boolean {
  const ids = [...new Set(keys.filter((k): k is string => typeof k === 'string' && k !== '').map((k) => `notes:${k}`))];
  if (!ids.length) return false;
  const before = settings.get().dismissedHints;
  const fresh = !ids.some((id) => before.includes(id));
  settings.update((s) => ({ ...s, dismissedHints: [...s.dismissedHints.filter((h) => !ids.includes(h)), ...ids] }));
  return fresh;
}
