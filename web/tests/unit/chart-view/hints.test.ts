import { describe, expect, it } from 'vitest';
import { claimFirstChartTips, claimNotesHint, FIRST_CHART_TIPS_HINT, tipsMentionMore } from '../../../src/chart-view';
import { SettingsStore } from '../../../src/settings';
import { MemoryStorage } from '../helpers/memory-storage';

const store = () => SettingsStore.load(new MemoryStorage(), 'en-US');

describe('first-chart tips', () => {
  it.each([
    { eligible: true, showHints: true, dismissed: [], due: true },
    { eligible: false, showHints: true, dismissed: [], due: false },
    { eligible: true, showHints: false, dismissed: [], due: false },
    { eligible: true, showHints: true, dismissed: [FIRST_CHART_TIPS_HINT], due: false },
  ])('eligible $eligible, hints $showHints, dismissed $dismissed → $due', async ({ eligible, showHints, dismissed, due }) => {
    const settings = await store();
    settings.update((s) => ({ ...s, showHints, dismissedHints: dismissed }));
    expect(claimFirstChartTips(settings, eligible)).toBe(due);
    expect(settings.get().dismissedHints.includes(FIRST_CHART_TIPS_HINT)).toBe(due || dismissed.length > 0);
    // Claimed once: never due again.
    expect(claimFirstChartTips(settings, eligible)).toBe(false);
  });

  it('mentions instructions and tracking except for cross stitch, diamond painting and mosaics', () => {
    expect(['crossStitch', 'diamondPainting', 'mosaicOverlay', 'mosaicInset'].map((c) => tipsMentionMore(c as never))).toEqual([false, false, false, false]);
    expect(tipsMentionMore('graphghan')).toBe(true);
  });
});

describe('notes hint', () => {
  it('moves the chart’s ids to the end and answers whether none was there before', async () => {
    const settings = await store();
    settings.update((s) => ({ ...s, dismissedHints: ['notes:/a/b.qlc', 'other'] }));
    expect(claimNotesHint(settings, ['id-1', '/a/b.qlc', null])).toBe(false);
    expect(settings.get().dismissedHints).toEqual(['other', 'notes:id-1', 'notes:/a/b.qlc']);
    expect(claimNotesHint(settings, ['id-2', null, ''])).toBe(true);
    expect(claimNotesHint(settings, [null])).toBe(false);
  });
});
