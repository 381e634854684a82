// The remote configuration's banners in the header: a warning when this
// version is below the maker's minimum (its action checks for updates), the
// maintenance notice while one is active, and the messages in force for the
// user's update channel. Each can be dismissed until the page reloads.
import { useState, useSyncExternalStore } from 'react';
import { makerWebHost } from '../remote-config/build-settings';
import { useCore, useStore } from '../core-record/core-context';

interface Banner {
  id: string;
  kind: 'info' | 'warning';
  title?: string;
  body: string;
  action?: { label: string; run: () => void };
}

export function ConfigBanners({ appVersion }: { appVersion: string }) {
  const core = useCore();
  const { remoteConfig, t } = core;
  const snapshot = useSyncExternalStore(
    (listener) => remoteConfig.subscribe(listener),
    () => remoteConfig.getSnapshot(),
  );
  const settings = useStore(core.settings);
  const [dismissed, setDismissed] = useState<ReadonlySet<string>>(() => new Set());
  void snapshot;

  const banners: Banner[] = [];
  if (remoteConfig.belowMinimumVersion(appVersion)) {
    banners.push({
      id: 'minimum-version',
      kind: 'warning',
      body: t('banner.minimumVersion'),
      action: { label: t('banner.checkUpdates'), run: () => void core.registry.execute('help.checkUpdates') },
    });
  }
  const { maintenance } = remoteConfig.config().flags;
  if (maintenance.active && maintenance.message.trim() !== '') {
    banners.push({ id: 'maintenance', kind: 'warning', body: maintenance.message });
  }
  for (const m of remoteConfig.messages(settings.updateChannel)) {
    const link = m.link;
    banners.push({
      id: `message:${m.id}`,
      kind: m.severity === 'warning' ? 'warning' : 'info',
      title: m.title,
      body: m.body,
      ...(link
        ? { action: { label: link.label, run: () => void core.services.shell.openUrl(`https://${makerWebHost()}${link.path}`).catch(() => undefined) } }
        : {}),
    });
  }
  const shown = banners.filter((b) => !dismissed.has(b.id));
  if (shown.length === 0) return null;
  return (
    <div className="ql-banners">
      {shown.map((b) => (
        <div key={b.id} className={`ql-banner ql-banner--${b.kind}`} role={b.kind === 'warning' ? 'alert' : 'status'}>
          <div className="ql-banner__text">
            {b.title && <strong className="ql-banner__title">{b.title}</strong>}
            <span>{b.body}</span>
          </div>
          {b.action && (
            <button type="button" className="ql-button" onClick={b.action.run}>
              {b.action.label}
            </button>
          )}
          <button
            type="button"
            className="ql-button ql-banner__dismiss"
            aria-label={t('banner.dismiss')}
            onClick={() => setDismissed((d) => new Set(d).add(b.id))}
          >
            <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
              <path d="M2 2l8 8M10 2l-8 8" stroke="currentColor" strokeWidth="1.6" />
            </svg>
          </button>
        </div>
      ))}
    </div>
  );
}
