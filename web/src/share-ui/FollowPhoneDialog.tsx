// "Follow on my phone": puts the chart up for following, shows the link as a
// QR code, watches for the phone to open it and closes itself soon after.
import { useEffect, useRef, useState } from 'react';
import { useCore } from '../core-record/core-context';
import { DialogFrame, type DialogViewProps } from '../overlays';
import { fail, type ShareStore } from '../share';
import { QrPicture } from './QrPicture';
import { activeChart, chartOfTab, copyLink, shareStoreFor, trySnapshot } from './sharing';
import { problemText, useRunner, useShareVersion } from './use-share';
import './share.css';

export const LINK_POLL_MS = 3000;
export const CLOSE_AFTER_OPENED_MS = 2000;

export interface FollowPhoneProps extends DialogViewProps {
  store?: ShareStore;
  timers?: { setTimeout(fn: () => void, ms: number): unknown; clearTimeout(handle: unknown): void };
}

const windowTimers = {
  setTimeout: (fn: () => void, ms: number): unknown => window.setTimeout(fn, ms),
  clearTimeout: (handle: unknown) => window.clearTimeout(handle as number),
};

export function FollowPhoneDialog({ close, store: given, timers = windowTimers }: FollowPhoneProps) {
  const core = useCore();
  const { t } = core;
  const store = given ?? shareStoreFor(core);
  useShareVersion(store);
  const [tabId] = useState(() => activeChart(core)?.tabId ?? null);
  const chart = chartOfTab(core, tabId);
  const c = chart?.clientId ?? null;
  const follow = c ? store.follow(c) : null;
  const link = follow?.link ?? null;
  const runner = useRunner();
  const [ready, setReady] = useState(false);
  const openedAtStart = useRef<boolean | null>(null);

  // On opening: a snapshot titled with the chart's name, then the follow link.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void runner
      .run('prepare', async () => {
        if (!chart || !c) return fail('bad');
        const snapshot = trySnapshot(core, chart, { title: chart.name });
        if (!snapshot) return fail('bad');
        return store.startFollow(c, snapshot, chart.subject);
      })
      .then((result) => {
        if (result?.ok) openedAtStart.current = result.value.firstUsedAt !== null;
        setReady(true);
      });
  }, [core, chart, c, store, runner]);

  const opened = link?.firstUsedAt != null;
  // Ask every 3 s whether the phone opened the link; close 2 s after it did.
  useEffect(() => {
    if (!ready || !c || !link || link.revokedAt !== null) return;
    if (opened) {
      if (openedAtStart.current === false) {
        const handle = timers.setTimeout(close, CLOSE_AFTER_OPENED_MS);
        return () => timers.clearTimeout(handle);
      }
      return;
    }
    let handle: unknown = null;
    let stopped = false;
    const poll = () => {
      handle = timers.setTimeout(() => {
        void store.refreshFollowLink(c).then(() => {
          if (!stopped) poll();
        });
      }, LINK_POLL_MS);
    };
    poll();
    return () => {
      stopped = true;
      timers.clearTimeout(handle);
    };
  }, [ready, c, link, opened, store, timers, close]);

  const problem = runner.problem;
  return (
    <DialogFrame
      kind="followPhone"
      title={t('share.phone.title')}
      onClose={close}
      buttons={
        <>
          {follow && (
            <button
              type="button"
              className="ql-button"
              disabled={runner.busy !== null}
              onClick={() =>
                void runner.run('stop', async () => {
                  const result = c ? await store.stopFollow(c) : fail('bad');
                  if (result.ok) close();
                  return result;
                })
              }
            >
              {runner.busy === 'stop' && <span className="ql-share-spinner" aria-hidden="true" />}
              {t('share.phone.stop')}
            </button>
          )}
          <button type="button" className="ql-button ql-button--primary" data-autofocus onClick={close}>
            {t('share.send.done')}
          </button>
        </>
      }
    >
      {problem && (
        <div className="ql-share-banner ql-share-banner--warning" role="alert">
          {problem.kind === 'offline' ? t('share.phone.offline') : problemText(core, problem)}
        </div>
      )}
      {!ready && (
        <p className="ql-share-preparing" role="status">
          <span className="ql-share-spinner" aria-hidden="true" />
          {t('share.phone.preparing')}
        </p>
      )}
      {ready && link && (
        <>
          {opened ? (
            <div className="ql-share-banner ql-share-banner--success" role="status">
              {t('share.phone.connected')}
            </div>
          ) : (
            <p>{t('share.phone.scan')}</p>
          )}
          <QrPicture text={link.url} label={t('share.phone.qrLabel')} />
          <p>{t('share.phone.explain')}</p>
          <p className="ql-share-notice">{t('share.phone.honest')}</p>
          <button type="button" className="ql-button" onClick={() => void copyLink(core, link.url)}>
            {t('share.send.copyLink')}
          </button>
        </>
      )}
    </DialogFrame>
  );
}
