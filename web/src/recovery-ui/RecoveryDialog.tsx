// The recovery dialog: once after a crash ("closed unexpectedly") with the
// charts of that crash, later as the list of recovered work. Five charts a
// page, newest first; one restore or discard at a time.
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { Grid3x3 } from 'lucide-react';
import { useRecoveryUi } from './context';
import { craftInfo, isCraft } from '../core/crafts';
import { DialogFrame } from '../overlays/DialogFrame';
import type { DialogViewProps } from '../overlays/dialog-views';
import { candidateId, type Candidate, type RecoveryJournal } from '../recovery';
import { clockTime, relativeAge } from './format';
import './recovery.css';

export const RECOVERY_DIALOG = 'recovery';
export const ROWS_PER_PAGE = 5;

export interface RecoveryDialogRecord {
  kind: typeof RECOVERY_DIALOG;
  mode: 'crash' | 'list';
  /** The candidates a crash dialog was opened with. */
  ids?: string[];
}

const EMPTY: readonly Candidate[] = [];

function usePending(journal: RecoveryJournal | null): readonly Candidate[] {
  return useSyncExternalStore(journal?.subscribe ?? (() => () => undefined), journal?.getPending ?? (() => EMPTY));
}

function Thumbnail({ journal, candidate }: { journal: RecoveryJournal; candidate: Candidate }) {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    let made: string | null = null;
    void journal.readThumbnail(candidate).then((bytes) => {
      if (!live || !bytes || typeof URL.createObjectURL !== 'function') return;
      made = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }));
      setUrl(made);
    });
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [journal, candidate]);
  return url ? (
    <img className="ql-recovery__thumb" src={url} alt="" />
  ) : (
    <span className="ql-recovery__thumb ql-recovery__thumb--icon" aria-hidden="true">
      <Grid3x3 size={28} />
    </span>
  );
}

export function RecoveryDialog({ dialog, close }: DialogViewProps) {
  const core = useRecoveryUi();
  const { t } = core;
  const journal = core.recovery?.journal ?? null;
  const pending = usePending(journal);
  const crash = dialog.mode === 'crash';
  const shown = useMemo(() => {
    if (!crash) return pending;
    const ids = new Set(Array.isArray(dialog.ids) ? (dialog.ids as string[]) : []);
    return pending.filter((c) => ids.has(candidateId(c)));
  }, [pending, crash, dialog.ids]);
  const [page, setPage] = useState(0);
  const [busy, setBusy] = useState(false);
  const now = Date.now();

  useEffect(() => {
    if (shown.length === 0) close();
  }, [shown.length, close]);

  const pages = Math.max(1, Math.ceil(shown.length / ROWS_PER_PAGE));
  const current = Math.min(page, pages - 1);
  const rows = shown.slice(current * ROWS_PER_PAGE, (current + 1) * ROWS_PER_PAGE);

  const run = async (step: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await step();
    } catch {
      core.overlays.showToast({ message: t('recovery.restoreFailed') });
    } finally {
      setBusy(false);
    }
  };
  const restore = (list: readonly Candidate[]) =>
    run(async () => {
      await core.documents.reopenRecovered(list);
      const left = new Set((journal?.getPending() ?? []).map(candidateId));
      if (list.some((c) => left.has(candidateId(c)))) core.overlays.showToast({ message: t('recovery.restoreFailed') });
    });
  const discard = (c: Candidate) => run(async () => void (await journal?.resolve([c])));

  const detail = (c: Candidate) => {
    const time = relativeAge(c.lastChangeAt ?? c.endedAt, now);
    if (typeof c.pieces === 'number') return t('recovery.row.pieces', { count: c.pieces, time });
    const craft = isCraft(c.craft) ? craftInfo(c.craft).name : (c.craft ?? '');
    return t('recovery.row.craft', { craft, time });
  };

  const sendReport = () => {
    const newest = Math.max(...shown.map((c) => c.lastChangeAt ?? c.endedAt));
    const text = t('recovery.reportText', { time: clockTime(newest) });
    close();
    // The problem report opens with the text already written.
    core.overlays.openDialog({ kind: 'report', type: 'bug', prefill: text });
  };

  const next = Math.min(ROWS_PER_PAGE, shown.length - (current + 1) * ROWS_PER_PAGE);
  return (
    <DialogFrame
      kind={RECOVERY_DIALOG}
      title={t(crash ? 'recovery.dialog.crashTitle' : 'recovery.dialog.listTitle')}
      description={t(crash ? 'recovery.dialog.crashBody' : 'recovery.dialog.listBody')}
      onClose={close}
      startButtons={
        pages > 1 ? (
          next > 0 ? (
            <button type="button" className="ql-button" disabled={busy} onClick={() => setPage(current + 1)}>
              {t('recovery.showMore', { count: next })}
            </button>
          ) : (
            <button type="button" className="ql-button" disabled={busy} onClick={() => setPage(0)}>
              {t('recovery.backToNewest')}
            </button>
          )
        ) : undefined
      }
      buttons={
        <>
          {crash && (
            <button type="button" className="ql-button" disabled={busy} onClick={sendReport}>
              {t('recovery.sendReport')}
            </button>
          )}
          <button type="button" className="ql-button ql-button--primary" data-autofocus disabled={busy} onClick={() => void restore(shown)}>
            {t('recovery.restoreAll')}
          </button>
        </>
      }
    >
      <ul className="ql-recovery__list" aria-label={t('recovery.list')} aria-busy={busy || undefined}>
        {rows.map((c) => (
          <li key={candidateId(c)} className="ql-recovery__row">
            {journal && <Thumbnail journal={journal} candidate={c} />}
            <span className="ql-recovery__text">
              <span className="ql-recovery__name">{c.name}</span>
              <span className="ql-recovery__detail">{detail(c)}</span>
            </span>
            <button
              type="button"
              className="ql-button"
              disabled={busy}
              aria-label={t('recovery.row.restoreNamed', { name: c.name })}
              onClick={() => void restore([c])}
            >
              {t('recovery.row.restore')}
            </button>
            <button
              type="button"
              className="ql-button"
              disabled={busy}
              aria-label={t('recovery.row.discardNamed', { name: c.name })}
              onClick={() => void discard(c)}
            >
              {t('recovery.row.discard')}
            </button>
          </li>
        ))}
      </ul>
    </DialogFrame>
  );
}
