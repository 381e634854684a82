// When the recovery dialog opens: in crash mode for charts no earlier start
// offered (at start, and while running when a session seen alive at start
// stops), and in list mode from the start screen.
import { useEffect, useSyncExternalStore } from 'react';
import { candidateId } from '../recovery';
import type { RecoveryUiHost } from './context';
import { RECOVERY_DIALOG, type RecoveryDialogRecord } from './RecoveryDialog';

/** Opens the crash dialog for the candidates not yet offered; each is offered once. */
export function offerRecovery(core: RecoveryUiHost): void {
  const parts = core.recovery;
  if (!parts) return;
  const fresh = parts.journal.getPending().filter((c) => !c.announced && !parts.offered.has(candidateId(c)));
  if (fresh.length === 0) return;
  for (const c of fresh) parts.offered.add(candidateId(c));
  const open = core.overlays.get().dialogs.find((d) => d.kind === RECOVERY_DIALOG) as RecoveryDialogRecord | undefined;
  // An open list already shows every pending chart.
  if (open?.mode !== 'list') {
    const earlier = open?.mode === 'crash' && Array.isArray(open.ids) ? open.ids : [];
    core.overlays.openDialog({ kind: RECOVERY_DIALOG, mode: 'crash', ids: [...earlier, ...fresh.map(candidateId)] });
  }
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

/** Offers the crash dialog once the root view is up, and again for sessions that stop later. */
export function useRecoveryOffer(core: RecoveryUiHost, ready: boolean): void {
  useEffect(() => {
    if (!ready) return;
    offerRecovery(core);
    return core.recovery?.journal.subscribe(() => offerRecovery(core));
  }, [core, ready]);
}
