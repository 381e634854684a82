// Combining as the window does it: its sources from the open tabs, recent
// charts and charts folder, the new tab, and the notice that follows.
import type { Core } from '../core-record/core';
import type { SetTab } from '../documents/garment-sets';
import { WIZARD_ENTRIES } from './entries';
import { combineSet, COMBINE_NOTICE_MS, type CombineAnswer, type CombineSources, type FoundSet } from './combine';

type CombineCore = Pick<Core, 'documents' | 'services' | 'recents' | 'log' | 't' | 'overlays'>;

/** The garment's name as the pattern maker starts its chart names. */
export function garmentNameOf(t: Core['t'], garmentId: string): string {
  const entry = WIZARD_ENTRIES.find((e) => e.engineId === garmentId);
  return entry ? t(`pm.garment.${entry.cardId}.name`) : garmentId;
}

export function combineSourcesOf(core: CombineCore): CombineSources {
  return {
    tabs: () => core.documents.getSnapshot().tabs as unknown as readonly (SetTab & { readOnly?: string | null })[],
    files: core.services.files,
    recents: core.recents,
    readChart: (bytes) => core.documents.readChartBytes(bytes),
    fileKey: (path) => core.documents.fileKey(path),
    garmentName: (id) => garmentNameOf(core.t, id),
    log: core.log,
  };
}

/** The success notice: what was made, what was left out, and that the old files stay. */
export function combineNotice(t: Core['t'], set: FoundSet, answer: Extract<CombineAnswer, { ok: true }>): string {
  const parts = [t('pm.combine.done', { title: set.title, count: answer.pieces })];
  if (answer.older > 0) parts.push(t('pm.combine.older', { count: answer.older }));
  if (answer.missing.length > 0) parts.push(t('pm.combine.missing', { names: answer.missing.map((id) => set.names[id] ?? id).join(', ') }));
  parts.push(t('pm.combine.untouched', { count: answer.pieces + answer.older }));
  return parts.join(' ');
}

/** Combines a found set and tells how it went; answers whether a new tab opened. */
export async function combineAndTell(core: CombineCore, set: FoundSet): Promise<boolean> {
  let answer: CombineAnswer;
  try {
    answer = await combineSet(set, {
      newId: () => crypto.randomUUID(),
      createChart: (request) => core.documents.createChart(request),
      log: core.log,
    });
  } catch (e) {
    core.log.warn('pm.combine.failed', { error: String(e instanceof Error ? e.message : e).slice(0, 80) });
    core.overlays.showToast({ message: core.t('pm.combine.failed'), kind: 'error' });
    return false;
  }
  if (answer.ok) {
    core.overlays.showToast({ message: combineNotice(core.t, set, answer), kind: 'success', durationMs: COMBINE_NOTICE_MS });
    return true;
  }
  core.overlays.showToast({ message: core.t(answer.reason === 'newer' ? 'pm.combine.newer' : 'pm.combine.failed'), kind: 'error' });
  return false;
}
