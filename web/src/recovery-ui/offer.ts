// When the recovery dialog opens: once in crash mode at start for charts no
// earlier start offered, and in list mode from the start screen.
import { useEffect, useSyncExternalStore } from 'react';
import type { RecoveryUiHost } from './context';
import { candidateId } from '../recovery';
import { RECOVERY_DIALOG } from './RecoveryDialog';

/** Opens the crash dialog for the candidates not yet offered, once per session. */
export function offerRecovery(core: RecoveryUiHost): void {
  const parts = core.recovery;
  if (!parts || parts.offered) return;
  parts.offered = true;
  const fresh = parts.journal.getPending().filter((c) => !c.announced);
  if (fresh.length === 0) return;
  core.overlays.openDialog({ kind: RECOVERY_DIALOG, mode: 'crash', ids: fresh.map(candidateId) });
  void parts.journal.markAnnounced(fresh).catch(() => undefined);
}

export function openRecoveredList(core: RecoveryUiHost): void {
  if ((core.recovery?.journal.getPending().length ?? 0) === 0) return;
  core.overlays.openDialog({ kind: RECOVERY_DIALOG, mode: 'list' });
}

const none = () => () => undefined;
const zero = () => 0;

/**
 * The start screen's "Recovered work ({count})" entry: the number of charts
 * waiting (0: show nothing) and what pressing it does.
 */
export function useRecoveredWork(core: RecoveryUiHost): { count: number; label: string; open: () => void } {
  const journal = core.recovery?.journal ?? null;
  const count = useSyncExternalStore(journal?.subscribe ?? none, journal ? () => journal.getPending().length : zero);
  return { count, label: core.t('recovery.startEntry', { count }), open: () => openRecoveredList(core) };
}

/** Offers the crash dialog once the root view is up. */
export function useRecoveryOffer(core: RecoveryUiHost, ready: boolean): void {
  useEffect(() => {
    if (ready) offerRecovery(core);
  }, [core, ready]);
}
