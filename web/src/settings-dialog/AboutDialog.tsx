// The about box: the version and the facts a supporter may ask for.
import { useMemo } from 'react';
import { useCore, useStore } from '../core-record/core-context';
import { Mark } from '../brand/Mark';
import { DialogFrame, type DialogViewProps } from '../overlays';
import { stripMnemonic } from '../strings';
import { markVariant, resolveTheme } from '../theme';
import { versionLabel } from './version-label';

export function AboutDialog({ close, version }: DialogViewProps & { version: string }) {
  const core = useCore();
  const { t } = core;
  const settings = useStore(core.settings);
  const diagnostics = useStore(core.diagnostics);
  const dark = useMemo(() => window.matchMedia?.('(prefers-color-scheme: dark)').matches ?? false, []);
  const variant = markVariant(resolveTheme(settings.appearance, dark).theme);
  const none = t('about.none');
  const checkUpdates = core.registry.get('help.checkUpdates');
  return (
    <DialogFrame
      kind="about"
      fit
      closeOnBackdrop
      title={stripMnemonic(t('cmd.about')).text}
      onClose={close}
      buttons={
        <>
          {core.services.platform.runtime === 'desktop' && checkUpdates && (
            <button
              type="button"
              className="ql-button"
              onClick={() => {
                close();
                void core.registry.execute('help.checkUpdates');
              }}
            >
              {stripMnemonic(t('cmd.checkUpdates')).text}
            </button>
          )}
          <button type="button" className="ql-button ql-button--primary" onClick={close}>
            {t('about.close')}
          </button>
        </>
      }
    >
      <div className="ql-about">
        <Mark variant={variant} size={56} />
        <dl className="ql-about__facts">
          <dt>{t('about.version')}</dt>
          <dd title={version}>{version ? versionLabel(version, t) : none}</dd>
          <dt>{t('about.channel')}</dt>
          <dd>{t(settings.updateChannel === 'beta' ? 'about.channel.beta' : 'about.channel.stable')}</dd>
          <dt>{t('about.runtime')}</dt>
          <dd>{t(core.services.platform.runtime === 'desktop' ? 'about.runtime.desktop' : 'about.runtime.browser')}</dd>
          <dt>{t('about.platform')}</dt>
          <dd>{core.platform}</dd>
          <dt>{t('about.openedFiles')}</dt>
          <dd className="ql-about__files">
            {diagnostics.openedFiles.length ? diagnostics.openedFiles.map((p) => <div key={p}>{p}</div>) : none}
          </dd>
          <dt>{t('about.lastLink')}</dt>
          <dd>{diagnostics.lastLink ?? none}</dd>
        </dl>
        <p className="ql-about__fonts">{t('about.fonts')}</p>
      </div>
    </DialogFrame>
  );
}
