// Asked when closing or quitting finds that the settings cannot be saved: the
// user may close anyway (losing only the unsaved settings) or stay. A folder
// that cannot be written never keeps the window open against the user's will.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import type { Lookup } from '../strings';

export function useLeaveQuestion(t: Lookup): { ask: () => Promise<boolean>; dialog: ReactNode } {
  const [open, setOpen] = useState(false);
  const pending = useRef<{ answer: Promise<boolean>; resolve: (close: boolean) => void } | null>(null);

  const ask = useCallback(() => {
    if (pending.current) return pending.current.answer;
    let resolve!: (close: boolean) => void;
    const answer = new Promise<boolean>((r) => (resolve = r));
    pending.current = { answer, resolve };
    setOpen(true);
    return answer;
  }, []);

  const answer = useCallback((close: boolean) => {
    const p = pending.current;
    pending.current = null;
    setOpen(false);
    p?.resolve(close);
  }, []);

  // An unmounted view cannot answer: leaving is then not held up.
  useEffect(() => () => pending.current?.resolve(true), []);

  const dialog = open ? <LeaveDialog t={t} onAnswer={answer} /> : null;
  return { ask, dialog };
}

function LeaveDialog({ t, onAnswer }: { t: Lookup; onAnswer: (close: boolean) => void }) {
  const stay = useRef<HTMLButtonElement | null>(null);
  useEffect(() => stay.current?.focus(), []);
  return (
    <div className="ql-modal-backdrop">
      <div
        className="ql-crash"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="ql-leave-title"
        aria-describedby="ql-leave-body"
        onKeyDown={(e) => {
          if (e.key === 'Escape') onAnswer(false);
        }}
      >
        <h1 id="ql-leave-title" className="ql-crash__title">{t('leave.settingsUnsaved.title')}</h1>
        <p id="ql-leave-body">{t('leave.settingsUnsaved.body')}</p>
        <div className="ql-crash__actions">
          <button type="button" className="ql-button" onClick={() => onAnswer(true)}>
            {t('leave.settingsUnsaved.closeAnyway')}
          </button>
          <button ref={stay} type="button" className="ql-button ql-button--primary" onClick={() => onAnswer(false)}>
            {t('action.cancel')}
          </button>
        </div>
      </div>
    </div>
  );
}
