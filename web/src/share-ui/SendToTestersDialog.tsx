// "Send to testers": starting a pattern test, then managing its testers'
// links, sending updates and ending it. Every operation shows a spinner on its
// button and, when it fails, the problem in a banner; the dialog stays open.
import { useEffect, useRef, useState } from 'react';
import { useCore, useStore } from '../core-record/core-context';
import { DialogFrame, type DialogViewProps } from '../overlays';
import { fail, type ShareStore } from '../share';
import { linkDays, utcDate } from './dates';
import { activeChart, chartOfTab, copyLink, shareStoreFor, trySnapshot } from './sharing';
import { problemText, useRunner, useShareVersion } from './use-share';
import './share.css';

const NO_ROW_CRAFTS: readonly string[] = ['crossStitch', 'diamondPainting'];

function Spinner({ on }: { on: boolean }) {
  return on ? <span className="ql-share-spinner" aria-hidden="true" /> : null;
}

export interface SendToTestersProps extends DialogViewProps {
  store?: ShareStore;
  now?: () => number;
}

export function SendToTestersDialog({ close, store: given, now = Date.now }: SendToTestersProps) {
  const core = useCore();
  const { t } = core;
  const store = given ?? shareStoreFor(core);
  useShareVersion(store);
  const settings = useStore(core.settings);
  const [tabId] = useState(() => activeChart(core)?.tabId ?? null);
  const chart = chartOfTab(core, tabId);
  const c = chart?.clientId ?? null;
  const test = c ? store.test(c) : null;
  const config = store.config;
  const runner = useRunner();
  const busy = runner.busy !== null;

  const [startedAt] = useState(now);
  const earliest = utcDate(startedAt, 1);
  const latest = utcDate(startedAt, config.testerLinkDays.max);
  const [name, setName] = useState(() => (test?.title || chart?.name || '').slice(0, 120));
  const [testers, setTesters] = useState<string[]>(['']);
  const [until, setUntil] = useState(() => utcDate(startedAt, config.testerLinkDays.default));
  const [showName, setShowName] = useState(false);
  const [note, setNote] = useState('');
  const [newTester, setNewTester] = useState('');
  const businessName = settings.brand.businessName.trim();

  // Opening the dialog on a running test fetches its notes.
  const fetched = useRef(false);
  useEffect(() => {
    if (fetched.current || !c || !store.test(c)) return;
    fetched.current = true;
    void store.refreshNotes(c);
  }, [store, c]);

  // The form's buttons go once the test runs: the focus moves to "Done" rather than being lost.
  const doneRef = useRef<HTMLButtonElement | null>(null);
  const running = test !== null;
  const wasRunning = useRef(running);
  useEffect(() => {
    if (running && !wasRunning.current) doneRef.current?.focus();
    wasRunning.current = running;
  }, [running]);

  const days = () => linkDays(until, now(), config.testerLinkDays.max);
  const copy = (url: string) => copyLink(core, url);

  const start = () =>
    void runner.run('start', async () => {
      if (!chart || !c) return fail('bad');
      const snapshot = trySnapshot(core, chart, {
        title: name.trim() || chart.name,
        designer: showName && businessName ? businessName : null,
        note: note.trim() || null,
      });
      if (!snapshot) return fail('bad');
      const labels = testers.map((x) => x.trim()).filter((x) => x !== '');
      return store.startTest(c, snapshot, labels, days());
    });

  const sendUpdate = () =>
    void runner.run('update', async () => {
      if (!chart || !c || !test) return fail('notFound');
      const snapshot = trySnapshot(core, chart, { title: test.title });
      if (!snapshot) return fail('bad');
      const result = await store.sendUpdate(c, snapshot);
      if (result.ok) void core.overlays.showToast({ message: t('share.send.updated'), kind: 'success' });
      return result;
    });

  const end = () => {
    core.overlays.openDialog({
      kind: 'yesNo',
      title: t('share.send.endConfirm.title'),
      detail: t('share.send.endConfirm.body'),
      yes: t('share.send.endConfirm.go'),
      no: t('action.cancel'),
      danger: true,
      resolve: (answer: string) => {
        if (answer !== 'yes' || !c) return;
        void runner.run('end', async () => {
          const result = await store.endTest(c);
          if (result.ok) {
            void core.overlays.showToast({ message: t('share.send.ended'), kind: 'success' });
            close();
          }
          return result;
        });
      },
    });
  };

  const banner = runner.problem ? (
    <div className="ql-share-banner ql-share-banner--danger" role="alert">
      {problemText(core, runner.problem)}
    </div>
  ) : null;
  const honest = <p className="ql-share-notice">{t('share.send.honest')}</p>;

  if (test && c) {
    const working = test.links.filter((l) => l.revokedAt === null);
    return (
      <DialogFrame
        title={t('share.send.title')}
        description={t('share.send.intro')}
        onClose={close}
        buttons={
          <>
            <button type="button" className="ql-button ql-button--danger" disabled={busy} onClick={end}>
              <Spinner on={runner.busy === 'end'} />
              {t('share.send.end')}
            </button>
            <button type="button" className="ql-button" disabled={busy} onClick={sendUpdate}>
              <Spinner on={runner.busy === 'update'} />
              {t('share.send.update')}
            </button>
            <button ref={doneRef} type="button" className="ql-button ql-button--primary" data-autofocus onClick={close}>
              {t('share.send.done')}
            </button>
          </>
        }
      >
        {banner}
        <p className="ql-share-running">{t('share.send.running', { title: test.title, count: working.length })}</p>
        <ul className="ql-share-links" aria-label={t('share.send.testers')}>
          {test.links.map((link) => (
            <li key={link.id} className="ql-share-link">
              <span className="ql-share-link__label">{link.label ?? ''}</span>
              {link.revokedAt !== null ? (
                <span className="ql-share-tag">{t('share.send.removed')}</span>
              ) : (
                <>
                  {link.firstUsedAt !== null && <span className="ql-share-tag">{t('share.send.opened')}</span>}
                  <button type="button" className="ql-button" disabled={busy} onClick={() => void copy(link.url)}>
                    {t('share.send.copyLink')}
                  </button>
                  <button
                    type="button"
                    className="ql-button"
                    disabled={busy}
                    aria-label={`${t('share.send.remove')}: ${link.label ?? ''}`}
                    onClick={() => void runner.run(`remove:${link.id}`, () => store.removeTester(c, link.id))}
                  >
                    <Spinner on={runner.busy === `remove:${link.id}`} />
                    {t('share.send.remove')}
                  </button>
                </>
              )}
            </li>
          ))}
        </ul>
        <div className="ql-share-row">
          <input
            type="text"
            maxLength={60}
            aria-label={t('share.send.newTester')}
            placeholder={t('share.send.testerPlaceholder')}
            value={newTester}
            onChange={(e) => setNewTester(e.target.value)}
          />
          <button
            type="button"
            className="ql-button"
            disabled={busy || newTester.trim() === ''}
            onClick={() =>
              void runner.run('add', async () => {
                const result = await store.addTester(c, newTester.trim(), days());
                if (result.ok) setNewTester('');
                return result;
              })
            }
          >
            <Spinner on={runner.busy === 'add'} />
            {t('share.send.addTester')}
          </button>
        </div>
        {honest}
      </DialogFrame>
    );
  }

  const atMost = testers.length >= config.maxLinksPerPattern;
  const blank = testers.every((x) => x.trim() === '');
  return (
    <DialogFrame
      title={t('share.send.title')}
      description={t('share.send.intro')}
      onClose={close}
      buttons={
        <>
          <button type="button" className="ql-button ql-button--primary" disabled={busy || blank} onClick={start}>
            <Spinner on={runner.busy === 'start'} />
            {t('share.send.start')}
          </button>
          <button type="button" className="ql-button" onClick={close}>
            {t('action.cancel')}
          </button>
        </>
      }
    >
      {banner}
      <label className="ql-share-field">
        {t('share.send.name')}
        <input type="text" maxLength={120} value={name} data-autofocus onChange={(e) => setName(e.target.value)} />
      </label>
      <fieldset className="ql-share-field">
        <legend>{t('share.send.testers')}</legend>
        {testers.map((value, i) => (
          <div key={i} className="ql-share-row">
            <input
              type="text"
              maxLength={60}
              aria-label={t('share.send.testerField', { position: i + 1 })}
              placeholder={t('share.send.testerPlaceholder')}
              value={value}
              onChange={(e) => setTesters(testers.map((x, j) => (j === i ? e.target.value : x)))}
            />
            {testers.length > 1 && (
              <button type="button" className="ql-button" aria-label={t('share.send.remove')} onClick={() => setTesters(testers.filter((_, j) => j !== i))}>
                ×
              </button>
            )}
          </div>
        ))}
        <button type="button" className="ql-button" disabled={atMost} onClick={() => setTesters([...testers, ''])}>
          {t('share.send.addTester')}
        </button>
      </fieldset>
      <label className="ql-share-field">
        {t('share.send.until')}
        <input type="date" min={earliest} max={latest} value={until} onChange={(e) => e.target.value !== '' && setUntil(e.target.value)} />
      </label>
      {honest}
      {chart && NO_ROW_CRAFTS.includes(chart.doc.pattern.craft) && <p className="ql-share-notice">{t('share.send.noRows')}</p>}
      {businessName !== '' && (
        <label className="ql-share-switch">
          <input type="checkbox" role="switch" checked={showName} onChange={(e) => setShowName(e.target.checked)} />
          {t('share.send.showName')}
        </label>
      )}
      <label className="ql-share-field">
        {t('share.send.note')}
        <textarea maxLength={2000} value={note} onChange={(e) => setNote(e.target.value)} />
      </label>
    </DialogFrame>
  );
}
