// The report dialog: what the user writes and chooses to attach, exactly what
// would be sent, and the three ways out: send it, save it to a file, or copy it
// for an e-mail. Nothing typed is lost when sending fails.
import { useEffect, useId, useMemo, useRef, useState, useSyncExternalStore, type ChangeEvent } from 'react';
import { useCore } from '../core-record/core-context';
import { scrubLine } from '../log';
import { PRODUCT_NAME } from '../strings';
import { DialogFrame, type DialogViewProps } from '../overlays';
import type { ReportDeps } from './deps';
import { buildReport, type ReportChart, type ReportInput, type ReportScreenshot, type ReportType } from './build';
import { crashText, type CrashRecord } from './crash-record';
import { isPlausibleEmail, MAX_EMAIL_CHARS } from './email';
import { BUILT_IN_LIMITS } from './limits';
import { logLinesWithin } from './log-lines';
import type { SendOutcome } from './send';
import { windowPicture, type PictureResult } from './window-picture';
import { clientFacts } from './facts';
import './report.css';

const TYPES: readonly ReportType[] = ['bug', 'feature', 'idea'];
const MB = 1_048_576;
const mb = (bytes: number) => (bytes / MB).toFixed(1);

type Phase = 'form' | 'sending' | 'sent' | 'saved' | 'copied' | 'queued';
type Failure = Exclude<SendOutcome['kind'], 'sent'>;

export interface ReportDialogRecord {
  kind: 'report';
  type?: ReportType;
  prefill?: string;
  /** The crash record, for a crash report. */
  crash?: CrashRecord;
}

/** The longest description the form takes: the service's limit less room for the error, never below 100. */
export function descriptionLimit(maxMessageChars: number, errorChars: number | null): number {
  return Math.max(100, maxMessageChars - (errorChars === null ? 0 : errorChars + 16));
}

function useOutboxCount(deps: ReportDeps): number {
  return useSyncExternalStore(
    (l) => deps.outbox.subscribe(l),
    () => deps.outbox.list().length,
  );
}

export function ReportDialog({ dialog, close, deps }: DialogViewProps & { deps: ReportDeps }) {
  const core = useCore();
  const { t } = core;
  const record = dialog as unknown as ReportDialogRecord;
  const crash = record.crash ?? null;
  const kind = crash ? 'crash' : 'problem';
  const scrub = useMemo(() => (text: string) => scrubLine(text, core.scrub), [core.scrub]);
  const errorText = useMemo(() => (crash ? crashText(crash, scrub) : null), [crash, scrub]);
  const [limits] = useState(() => deps.limits());
  const [facts] = useState(() => clientFacts(core.platform, deps.appVersion, core.services.platform.runtime));
  const [logLines] = useState(() =>
    logLinesWithin(core.log.recent(200).map(scrub), limits.maxLogBytes > 0 ? limits.maxLogBytes : BUILT_IN_LIMITS.maxLogBytes),
  );
  const [chart, setChart] = useState<ReportChart | null>(null);
  useEffect(() => {
    let live = true;
    deps.chart().then((c) => live && setChart(c), () => undefined);
    return () => {
      live = false;
    };
  }, [deps]);

  const [type, setType] = useState<ReportType>(crash ? 'bug' : (record.type ?? 'bug'));
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState(record.prefill ?? '');
  const [email, setEmail] = useState('');
  const [includeLog, setIncludeLog] = useState(true);
  const [includeChart, setIncludeChart] = useState(false);
  const [includePhotos, setIncludePhotos] = useState(false);
  const [includeScreenshot, setIncludeScreenshot] = useState(false);
  const [includeError, setIncludeError] = useState(true);
  const [picture, setPicture] = useState<PictureResult | 'taking' | null>(null);
  const [showExactly, setShowExactly] = useState(false);
  const [phase, setPhase] = useState<Phase>('form');
  const [failure, setFailure] = useState<Failure | null>(null);
  const [ticket, setTicket] = useState<string | null>(null);
  const [queuedId, setQueuedId] = useState<string | null>(null);
  const [reminders, setReminders] = useState<string[]>([]);
  const [problems, setProblems] = useState<{ description?: boolean; email?: boolean }>({});
  const descriptionRef = useRef<HTMLTextAreaElement | null>(null);
  const emailRef = useRef<HTMLInputElement | null>(null);
  const waiting = useOutboxCount(deps);
  const ids = { title: useId(), description: useId(), email: useId(), emailProblem: useId(), descriptionProblem: useId() };
  // A field with a problem names it; typing in the field clears it.
  const checkedField = (field: 'description' | 'email', set: (value: string) => void) => ({
    'aria-invalid': problems[field] || undefined,
    'aria-describedby': problems[field] ? ids[`${field}Problem`] : undefined,
    onChange: (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => {
      set(e.currentTarget.value);
      if (problems[field]) setProblems((p) => ({ ...p, [field]: false }));
    },
  });
  const problemLine = (field: 'description' | 'email', key: string) =>
    problems[field] && (
      <p id={ids[`${field}Problem`]} className="ql-report__problem">
        {t(key)}
      </p>
    );

  const bug = type === 'bug';
  const maxDescription = descriptionLimit(limits.maxMessageChars, crash && includeError && errorText ? errorText.length : null);
  const screenshot: ReportScreenshot | null = picture && picture !== 'taking' && picture.kind === 'taken' ? picture.picture : null;
  const input: ReportInput = {
    kind, type, title, description, email, includeLog, includeChart, includePhotos, includeScreenshot,
    error: errorText, includeError,
  };
  // Shown on every keystroke, so the attachments are encoded only when the report goes.
  const extras = () => ({ logLines, chart, screenshot, now: Date.now() });
  const report = buildReport(input, facts, extras(), limits, scrub, { request: false });
  const requestNow = () => buildReport(input, facts, extras(), limits, scrub).request;
  const supportEmail = deps.supportEmail;

  const chooseScreenshot = (on: boolean) => {
    setIncludeScreenshot(on);
    if (!on || picture) return;
    setPicture('taking');
    void windowPicture(window, limits.maxScreenshotBytes).then(setPicture);
  };

  /** Blocks sending until the description and e-mail are right; focuses the first field at fault. */
  const checked = (): boolean => {
    const missing = !crash && description.trim() === '';
    const badEmail = email.trim() !== '' && !isPlausibleEmail(email.trim());
    setProblems({ description: missing, email: badEmail });
    if (missing) descriptionRef.current?.focus();
    else if (badEmail) emailRef.current?.focus();
    return !missing && !badEmail;
  };

  const logAttempt = (via: 'send' | 'save' | 'copy', ok: boolean) =>
    core.log.info('report.prepared', {
      via, kind, type, ok,
      log: bug && includeLog, chart: bug && includeChart && chart !== null, screenshot: screenshot !== null && bug,
    });

  const send = async () => {
    if (!limits.usable || !checked()) return;
    const request = requestNow();
    if (!request) return;
    setPhase('sending');
    const outcome = await deps.send(request);
    logAttempt('send', outcome.kind === 'sent');
    if (outcome.kind === 'sent') {
      setTicket(outcome.ticket);
      setPhase('sent');
      return;
    }
    setPhase('form');
    setFailure(outcome.kind);
    if (outcome.kind === 'badEmail') {
      setProblems({ email: true });
      emailRef.current?.focus();
    }
  };

  const sendWhenOnline = async () => {
    if (!limits.usable || !checked()) return;
    const request = requestNow();
    if (!request) return;
    const id = await deps.outbox.enqueue(request);
    logAttempt('send', false);
    if (crash) {
      setQueuedId(id);
      setPhase('queued');
      return;
    }
    close();
    core.overlays.showToast({
      message: t('report.queue.toast'),
      action: { label: t('report.queue.cancel'), run: () => void deps.outbox.cancel(id) },
    });
  };

  const remindersFor = (written: Set<string>) =>
    report.attachments.filter((a) => !written.has(a.kind)).map((a) => t(a.kind === 'chart' ? 'report.remind.chart' : 'report.remind.screenshot'));

  const save = async () => {
    if (!checked()) return;
    const day = new Date().toISOString().slice(0, 10);
    const written = new Set<string>();
    try {
      const path = await deps.pickFile({ kind: 'txt', title: t('report.save.title'), suggestedName: `${PRODUCT_NAME} report ${day}.txt`, filterName: t('shell.fileFilter.text') });
      if (!path) return;
      await deps.writeFile(path, new TextEncoder().encode(report.text), 'txt');
      for (const a of report.attachments) {
        const chartFile = a.kind === 'chart';
        const where = await deps.pickFile({
          kind: chartFile ? 'chart' : 'png',
          title: t(chartFile ? 'report.save.chart' : 'report.save.screenshot'),
          suggestedName: a.fileName,
          filterName: t(chartFile ? 'documents.picker.charts' : 'shell.fileFilter.png'),
        });
        if (!where) break;
        await deps.writeFile(where, a.bytes, chartFile ? 'chart' : 'png');
        written.add(a.kind);
      }
    } catch {
      logAttempt('save', false);
      core.overlays.showToast({ message: t('error.unexpected'), kind: 'error' });
      return;
    }
    logAttempt('save', true);
    setReminders(remindersFor(written));
    setPhase('saved');
  };

  const copy = async () => {
    if (!checked()) return;
    const ok = await deps.copyText(report.text).catch(() => false);
    logAttempt('copy', ok);
    if (!ok) {
      core.overlays.showToast({ message: t('error.unexpected'), kind: 'error' });
      return;
    }
    setReminders(remindersFor(new Set()));
    setPhase('copied');
  };

  const cancelAllWaiting = () => {
    for (const entry of deps.outbox.list()) void deps.outbox.cancel(entry.id);
  };

  if (phase === 'sent' || phase === 'saved' || phase === 'copied' || phase === 'queued') {
    let heading: string;
    const lines: string[] = [];
    if (phase === 'sent') {
      heading = t(crash || bug ? 'report.sent.title' : 'feedback.sent.title');
      if (ticket) lines.push(t('report.sent.ref', { ref: ticket }));
      lines.push(t(email.trim() ? 'report.sent.withEmail' : 'report.sent.noEmail'));
    } else if (phase === 'queued') {
      heading = t('report.queue.toast');
      lines.push(t('report.queued.body'));
    } else {
      heading = t(phase === 'saved' ? 'report.saved' : 'report.copied', { email: supportEmail });
      lines.push(...reminders);
    }
    return (
      // A frame of its own, so the focus moves to its Close button.
      <DialogFrame
        key="done"
        kind="report"
        fit
        title={heading}
        onClose={close}
        buttons={
          <>
            {phase === 'queued' && queuedId && (
              <button type="button" className="ql-button" onClick={() => void deps.outbox.cancel(queuedId).then(close)}>
                {t('report.queue.cancel')}
              </button>
            )}
            <button type="button" className="ql-button ql-button--primary" data-autofocus onClick={close}>
              {t('report.close')}
            </button>
          </>
        }
      >
        <div className="ql-report__done" role="status">
          {lines.map((line) => (
            <p key={line}>{line}</p>
          ))}
        </div>
      </DialogFrame>
    );
  }

  const usable = limits.usable;
  const offline = failure === 'offline';
  const sending = phase === 'sending';
  const chartSize = chart ? (includePhotos && chart.hasPictures ? chart.bytes : chart.bytesWithoutPictures).length : 0;
  const chartDesc = !includeChart
    ? t('report.sendChart.off')
    : usable && report.chartHeldBack === 'notOnline'
      ? t('report.sendChart.notOnline')
      : usable && report.chartHeldBack === 'tooLarge'
        ? t('report.sendChart.tooLarge', { size: mb(chartSize) })
        : t('report.sendChart.on');
  const description0 = usable ? t(crash ? 'crash.offer' : `feedback.description.${type}`) : t('feedback.noBackend', { email: supportEmail });

  const mainButton = usable ? (
    offline ? (
      <button type="button" className="ql-button ql-button--primary" onClick={() => void sendWhenOnline()}>
        {t('report.sendWhenOnline')}
      </button>
    ) : (
      <button type="button" className="ql-button ql-button--primary" disabled={sending} onClick={() => void send()}>
        {sending ? t('report.sending') : failure ? t('report.tryAgain') : crash ? t('report.crash.send') : t('report.sendTo')}
      </button>
    )
  ) : null;

  return (
    <DialogFrame
      kind="report"
      className="ql-report"
      title={t(crash ? 'report.crash.title' : 'feedback.title')}
      description={description0}
      onClose={close}
      buttons={
        <>
          {mainButton}
          <button type="button" className={usable ? 'ql-button' : 'ql-button ql-button--primary'} disabled={sending} onClick={() => void save()}>
            {t(usable ? 'report.saveShort' : 'report.saveToFile')}
          </button>
          <button type="button" className="ql-button" disabled={sending} onClick={() => void copy()}>
            {t('report.copyForEmail')}
          </button>
          <button type="button" className="ql-button" onClick={close}>
            {t(crash ? 'report.crash.dontSend' : 'report.cancel')}
          </button>
        </>
      }
    >
      <div className="ql-report__form">
        {!crash && (
          <div className="ql-report__types" role="radiogroup" aria-label={t('feedback.type.label')}>
            {TYPES.map((value) => (
              <label key={value} className="ql-segmented__option" data-checked={type === value ? '' : undefined}>
                <input type="radio" name="ql-report-type" checked={type === value} onChange={() => setType(value)} />
                {t(`feedback.type.${value}`)}
              </label>
            ))}
          </div>
        )}
        {waiting > 0 && (
          <div className="ql-report__notice" role="status">
            <strong>{t('report.waiting.title', { count: waiting })}</strong> {t('report.waiting.body')}{' '}
            <button type="button" className="ql-button" onClick={cancelAllWaiting}>
              {t('report.waiting.cancelAll')}
            </button>
          </div>
        )}
        {failure && (
          <div className="ql-report__notice" role="alert" data-kind="warning">
            <strong>{t(offline ? 'report.offline.title' : `report.failed.${failure}.title`)}</strong>{' '}
            {t(offline ? 'report.offline.body' : `report.failed.${failure}.body`, { email: supportEmail })}
          </div>
        )}
        {crash && (
          <label className="ql-report__switch">
            <input type="checkbox" role="switch" checked={includeError} onChange={(e) => setIncludeError(e.currentTarget.checked)} />
            {t('report.crash.includeError')}
          </label>
        )}
        <label htmlFor={ids.title}>{t('feedback.titleField')}</label>
        <input id={ids.title} type="text" maxLength={120} value={title} onChange={(e) => setTitle(e.currentTarget.value)} />
        <label htmlFor={ids.description}>{t(crash ? 'report.description.crash' : `report.description.${type}`)}</label>
        <textarea
          id={ids.description}
          ref={descriptionRef}
          data-autofocus
          rows={5}
          maxLength={maxDescription}
          value={description}
          {...checkedField('description', setDescription)}
        />
        {problemLine('description', 'report.whatRequired')}
        <label htmlFor={ids.email}>{t('feedback.email')}</label>
        <input
          id={ids.email}
          ref={emailRef}
          type="email"
          maxLength={MAX_EMAIL_CHARS}
          value={email}
          {...checkedField('email', setEmail)}
        />
        <small>{t('feedback.email.help')}</small>
        {problemLine('email', 'report.email.invalid')}
        {bug && (
          <fieldset className="ql-report__attachments">
            <label className="ql-report__switch">
              <input type="checkbox" role="switch" checked={includeLog} onChange={(e) => setIncludeLog(e.currentTarget.checked)} />
              {t('report.includeLog')}
            </label>
            <small>{usable && limits.maxLogBytes === 0 ? t('report.includeLog.notOnline') : t('report.includeLog.desc', { count: logLines.length })}</small>
            {chart && (
              <>
                <label className="ql-report__switch">
                  <input type="checkbox" role="switch" checked={includeChart} onChange={(e) => setIncludeChart(e.currentTarget.checked)} />
                  {t('report.sendChart')}
                </label>
                <small>{chartDesc}</small>
                {includeChart && chart.hasPictures && (
                  <label className="ql-report__switch">
                    <input type="checkbox" role="switch" checked={includePhotos} onChange={(e) => setIncludePhotos(e.currentTarget.checked)} />
                    {t('report.sendPictures')}
                  </label>
                )}
              </>
            )}
            <label className="ql-report__switch">
              <input type="checkbox" role="switch" checked={includeScreenshot} onChange={(e) => chooseScreenshot(e.currentTarget.checked)} />
              {t('feedback.screenshot')}
            </label>
            {includeScreenshot && <PictureLine picture={picture} />}
          </fieldset>
        )}
        <button type="button" className="ql-button ql-report__exactly" aria-expanded={showExactly} onClick={() => setShowExactly((v) => !v)}>
          {t(showExactly ? 'report.hideExactly' : 'report.seeExactly')}
        </button>
        {showExactly && (
          <dl className="ql-report__fields">
            {report.fields.map((f) => (
              <div key={f.name}>
                <dt>{t(`report.field.${f.name}`)}</dt>
                <dd>{f.value}</dd>
              </div>
            ))}
          </dl>
        )}
        <p className="ql-report__privacy">
          {t('report.privacyNotice', { days: limits.retentionDays })}{' '}
          <a
            href={deps.privacyAddress}
            onClick={(e) => {
              e.preventDefault();
              void core.services.shell.openUrl(deps.privacyAddress);
            }}
          >
            {t('report.privacyLink')}
          </a>
        </p>
      </div>
    </DialogFrame>
  );
}

function PictureLine({ picture }: { picture: PictureResult | 'taking' | null }) {
  const { t } = useCore();
  const url = useMemo(
    () => (picture && picture !== 'taking' && picture.kind === 'taken' ? URL.createObjectURL(new Blob([picture.picture.bytes as BlobPart], { type: 'image/png' })) : null),
    [picture],
  );
  useEffect(() => () => {
    if (url) URL.revokeObjectURL(url);
  }, [url]);
  if (picture === null || picture === 'taking') return <small role="status">{t('feedback.screenshot.taking')}</small>;
  if (picture.kind === 'failed') return <small role="status">{t('feedback.screenshot.failed')}</small>;
  if (picture.kind === 'tooLarge') return <small role="status">{t('feedback.screenshot.tooLarge', { size: mb(picture.bytes) })}</small>;
  return (
    <a className="ql-report__thumb" href={url ?? undefined} target="_blank" rel="noreferrer" aria-label={t('feedback.screenshot.open')}>
      <img src={url ?? undefined} alt="" width={160} />
    </a>
  );
}
