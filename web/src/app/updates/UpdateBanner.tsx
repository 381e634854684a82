// The strip in the window's banner area that offers a found release or
// reports a failed update.
import { useEffect } from 'react';
import { Download } from 'lucide-react';
import './updates.css';
import { versionLabel } from '../../settings-dialog/version-label';
import { useCurrentVersion, useUpdates } from './use-updates';
import { failureMessage, isInstallRunning, UPDATE_DIALOG } from './views';

function DismissButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button type="button" className="ql-button ql-banner__dismiss" aria-label={label} onClick={onClick}>
      <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
        <path d="M2 2l8 8M10 2l-8 8" stroke="currentColor" strokeWidth="1.6" />
      </svg>
    </button>
  );
}

export function UpdateBanner() {
  const { core, controller, state } = useUpdates();
  const { t } = core;
  const current = useCurrentVersion(core);

  useEffect(() => {
    const stop = controller.start();
    const onFocus = () => controller.onFocus();
    window.addEventListener('focus', onFocus);
    const unsubscribe = core.settings.subscribe(() => controller.syncChannel());
    return () => {
      unsubscribe();
      window.removeEventListener('focus', onFocus);
      stop();
    };
  }, [core, controller]);

  if (!controller.showBanner) return null;
  const openDialog = () => core.overlays.openDialog({ kind: UPDATE_DIALOG });

  if (state.phase === 'failed') {
    return (
      <section className="ql-banner ql-banner--warning ql-update-banner" role="region" aria-label={t('update.region')}>
        <div className="ql-banner__text">
          <strong className="ql-banner__title">{t('update.failure.title')}</strong>
          <span>{failureMessage(state, t)}</span>
        </div>
        <button type="button" className="ql-button ql-button--link" onClick={openDialog}>
          {t('update.failure.details')}
        </button>
        <button type="button" className="ql-button ql-button--primary" disabled={state.recovering} onClick={() => void controller.retry()}>
          {t('update.failure.retry')}
        </button>
        {!state.recovering && <DismissButton label={t('banner.dismiss')} onClick={() => controller.dismiss()} />}
      </section>
    );
  }

  const offer = state.update!;
  const working = isInstallRunning(state);
  const version = versionLabel(offer.version, t);
  const title = current
    ? t('update.banner.title', { version, current: versionLabel(current, t) })
    : t('update.banner.titleNoCurrent', { version });
  return (
    <section className="ql-banner ql-banner--info ql-update-banner" role="region" aria-label={t('update.region')}>
      <div className="ql-banner__text">
        <strong className="ql-banner__title">{title}</strong>
        <span role="status">{t(working ? 'update.banner.working' : 'update.banner.body')}</span>
      </div>
      <button type="button" className="ql-button ql-button--link" disabled={working} onClick={openDialog}>
        {t('update.banner.whatChanged')}
      </button>
      <button type="button" className="ql-button ql-button--primary" disabled={working} onClick={() => void controller.install()}>
        <Download size={14} aria-hidden="true" />
        {t('update.banner.install')}
      </button>
      {!working && <DismissButton label={t('banner.dismiss')} onClick={() => controller.dismiss()} />}
    </section>
  );
}
