// The update dialog: the release on offer with its notes, the progress of a
// download and install, and what went wrong.
import { useEffect, useRef } from 'react';
import './updates.css';
import { WEB_HOST } from '../../help/links';
import { DialogFrame, type DialogViewProps } from '../../overlays';
import { PRODUCT_NAME } from '../../strings';
import { versionLabel } from '../../settings-dialog/version-label';
import { useCurrentVersion, useUpdates } from './use-updates';
import { dialogButtons, isBusy, longDate, statusLine, UPDATE_DIALOG } from './views';

export function UpdateDialog({ close }: DialogViewProps) {
  const { core, controller, state } = useUpdates();
  const { t } = core;
  const currentRaw = useCurrentVersion(core);
  const current = currentRaw ? versionLabel(currentRaw, t) : '';

  useEffect(() => {
    if (controller.getSnapshot().phase === 'idle') void controller.check();
  }, [controller]);

  const busy = isBusy(state);
  const offer = state.update;
  const failed = state.phase === 'failed';
  const status = statusLine(state, t, current, PRODUCT_NAME);
  const date = offer ? longDate(offer.date) : '';
  const buttons = dialogButtons(state);
  const notes = offer?.notes.trim() ? offer.notes : null;

  // The keyboard lands on what the dialog now offers to do.
  const primary = useRef<HTMLButtonElement | null>(null);
  useEffect(() => {
    const button = primary.current;
    if (button && !button.disabled) button.focus({ preventScroll: true });
  }, [buttons]);

  return (
    <DialogFrame
      kind={UPDATE_DIALOG}
      closeOnBackdrop={!busy}
      title={offer ? t('update.dialog.title', { version: versionLabel(offer.version, t) }) : t('update.dialog.title.none')}
      onClose={close}
      buttons={
        buttons === 'failed' ? (
          <>
            <button ref={primary} type="button" className="ql-button ql-button--primary" disabled={state.recovering} onClick={() => void controller.retry()}>
              {t('update.failure.retry')}
            </button>
            <button type="button" className="ql-button" onClick={close}>
              {t('action.close')}
            </button>
          </>
        ) : buttons === 'offer' ? (
          <>
            <button ref={primary} type="button" className="ql-button ql-button--primary" disabled={busy} onClick={() => void controller.install()}>
              {t('update.dialog.install')}
            </button>
            <button type="button" className="ql-button" onClick={close}>
              {t('update.dialog.later')}
            </button>
          </>
        ) : (
          <>
            {state.phase !== 'installing' && (
              <button type="button" className="ql-button" disabled={busy} onClick={() => void controller.check()}>
                {t('update.dialog.checkAgain')}
              </button>
            )}
            <button ref={primary} type="button" className="ql-button ql-button--primary" onClick={close}>
              {t('action.close')}
            </button>
          </>
        )
      }
    >
      <div className="ql-update-dialog">
        {offer && (
          <>
            <p className="ql-update-dialog__current">
              {t('update.dialog.current', { version: current })}
              {date && ` · ${t('update.dialog.published', { date })}`}
            </p>
            <h3 className="ql-update-dialog__heading">{t('update.banner.whatChanged')}</h3>
            <p className="ql-update-dialog__notes">{notes ?? t('update.dialog.noNotes')}</p>
            {!failed && <p className="ql-update-dialog__safety">{t('update.dialog.safety')}</p>}
          </>
        )}
        <p className="ql-update-dialog__status" role="status" aria-live="polite">
          {status ?? ''}
        </p>
        {failed && state.error && <p className="ql-update-dialog__diagnostic">{t('update.failure.diagnostic', { diagnostic: state.error })}</p>}
        {failed && state.error?.startsWith('install/') && <p>{t('update.dialog.failed.hint', { domain: WEB_HOST })}</p>}
      </div>
    </DialogFrame>
  );
}
