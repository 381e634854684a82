// What the window shows when the interface cannot start: the crash screen's
// texts and a way out, so the window never stays blank and can always close.
import { createLookup, shellTableLayers } from '../strings';
import { Mark } from '../brand/Mark';

export interface BootFailureProps {
  /** Closes the window; absent when not even the services record could be made. */
  close?: () => void;
}

export function BootFailure({ close }: BootFailureProps) {
  const t = createLookup(shellTableLayers);
  return (
    <div className="ql-crash" role="alert">
      <Mark variant="color" size={64} />
      <h1 className="ql-crash__title">{t('crash.title')}</h1>
      <p>{t('recovery.noGoodCopy')}</p>
      <p>{t('crash.safe')}</p>
      {close && (
        <div className="ql-crash__actions">
          <button type="button" className="ql-button ql-button--primary" onClick={close}>
            {t('bootFailure.close')}
          </button>
        </div>
      )}
    </div>
  );
}
