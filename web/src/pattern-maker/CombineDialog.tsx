// "Combine garment pieces": every garment saved one file per piece, newest
// first, each with a button that makes one new garment file of it.
import { useEffect, useRef, useState } from 'react';
import { useCore } from '../core-record/core-context';
import { DialogFrame, type DialogViewProps } from '../overlays';
import { COMBINE_DIALOG, findSeparateSets, type FoundSet } from './combine';
import { combineAndTell, combineSourcesOf } from './combine-run';
import './pattern-maker.css';

export { COMBINE_DIALOG };

const mediumDate = (at: number) => new Date(at).toLocaleDateString(undefined, { dateStyle: 'medium' });

export function CombineDialog({ close }: DialogViewProps) {
  const core = useCore();
  const t = core.t;
  const [sets, setSets] = useState<FoundSet[] | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const first = useRef<HTMLButtonElement>(null);
  // The list comes after the dialog opened: the keyboard lands on its first Combine.
  useEffect(() => {
    if (sets && sets.length > 0) first.current?.focus();
  }, [sets]);

  useEffect(() => {
    let live = true;
    findSeparateSets(combineSourcesOf(core))
      .then((found) => live && setSets(found))
      .catch(() => live && setSets([]));
    return () => {
      live = false;
    };
  }, [core]);

  const combine = async (set: FoundSet) => {
    // One combine at a time.
    if (busy) return;
    setBusy(set.ref.key);
    const ok = await combineAndTell(core, set);
    setBusy(null);
    if (ok) close();
  };

  const meta = (set: FoundSet) => {
    const parts = [t('pm.combine.dialog.meta', { count: set.pieces.length, date: mediumDate(set.changedAt) })];
    if (set.olderCopies.length > 0) parts.push(t('pm.combine.dialog.older', { count: set.olderCopies.length }));
    if (set.missing.length > 0) parts.push(t('pm.combine.dialog.missing', { count: set.missing.length }));
    return parts.join(' · ');
  };

  return (
    <DialogFrame
      kind={COMBINE_DIALOG}
      title={t('pm.combine.dialog.title')}
      description={t('pm.combine.dialog.body')}
      onClose={close}
      buttons={<button type="button" className="ql-button" onClick={close}>{t('pm.combine.dialog.close')}</button>}
    >
      {sets === null ? (
        <p role="status">{t('pm.combine.dialog.searching')}</p>
      ) : sets.length === 0 ? (
        <p>{t('pm.combine.dialog.none')}</p>
      ) : (
        <ul className="ql-pm-combine" aria-label={t('pm.combine.dialog.title')}>
          {sets.map((set, i) => (
            <li key={set.ref.key} className="ql-pm-combine__row">
              <div>
                <strong>{set.title}</strong>
                <p className="ql-pm-muted">{meta(set)}</p>
                <p>{set.pieces.map((p) => set.names[p.pieceId] ?? p.pieceId).join(', ')}</p>
              </div>
              <button type="button" className="ql-button" ref={i === 0 ? first : undefined} disabled={busy !== null} onClick={() => void combine(set)}>
                {t('pm.combine.action')}
              </button>
            </li>
          ))}
        </ul>
      )}
    </DialogFrame>
  );
}
