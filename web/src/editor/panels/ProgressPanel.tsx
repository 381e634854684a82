/**
 * The progress view of the side panel: the chart's rows from the written
 * instructions with the done ones checked, the current row in full, a meter,
 * and the buttons that move the place. Tracking holds the chart while open.
 */
import { WorkIt } from './WorkIt';
import { useEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import { complete, percent, place, type ProgressRecord } from '../../progress';
import type { EditorController } from '../canvas/controller';
import { PROGRESS_VIEW_ATTRIBUTE, spaceMarksDone } from '../commands/progress-commands';
import { progressSessionOf, type ProgressSession } from '../progress-session';
import type { InstructionRows, InstructionsOutcome } from './instructions-view';
import { spanHolding, spanAround, type RowSpan } from './row-window';
import { progressRowSource } from '../read-aloud';
import { useRowViewReading } from './row-view-reading';
import './progress.css';

interface PanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
  enabled: (id: string) => boolean;
}

/** Re-renders on every change of the session (rows written again, the record moved). */
function useSession(session: ProgressSession): number {
  const tick = useRef(0);
  return useSyncExternalStore(
    (listener) => session.subscribe(() => {
      tick.current++;
      listener();
    }),
    () => tick.current,
  );
}

function OutcomeText({ ctl, outcome }: { ctl: EditorController; outcome: InstructionsOutcome | null }) {
  switch (outcome?.kind) {
    case 'noRows':
      return <p>{ctl.t('progress.none.crossStitch')}</p>;
    case 'notYet':
    case 'shaping':
      return <p>{ctl.t('progress.notYet')}</p>;
    case 'empty':
      return <p>{ctl.t('progress.empty')}</p>;
    case 'rows':
      return <p>{ctl.t('progress.tooMany')}</p>;
    default:
      return <p>{ctl.t('progress.failed')}</p>;
  }
}

/** The meter's line: the place, the total and the percent; charts worked in columns name the column. */
export function meterText(ctl: EditorController, rows: InstructionRows, record: ProgressRecord): string {
  const at = place(record) ?? 0;
  const row = rows.plan.rows[at];
  const byColumns = rows.plan.rows.length > 0 && rows.plan.rows.every((r) => r.chartCol !== undefined);
  if (byColumns && row) return ctl.t('progress.meter.columns', { line: at + 1, total: record.total, col: row.chartCol! + 1 });
  return ctl.t('progress.meter', { line: at + 1, total: record.total, percent: percent(record) });
}

function RowList({ ctl, session, rows, record }: { ctl: EditorController; session: ProgressSession; rows: InstructionRows; record: ProgressRecord }) {
  const count = rows.count;
  // The record may reach past rows written a moment ago; the list stays inside its rows.
  const current = Math.min(place(record) ?? -1, count - 1);
  const [focusAt, setFocus] = useState(Math.max(0, current));
  const focus = Math.min(focusAt, count - 1);
  const [span, setSpan] = useState<RowSpan>(() => spanAround(focus, count));
  const shown = spanHolding(span, focus, count);
  useEffect(() => {
    if (shown.start !== span.start || shown.end !== span.end) setSpan(shown);
  });
  useEffect(() => setFocus(Math.max(0, current)), [current]);
  const list = useRef<HTMLOListElement>(null);
  useEffect(() => {
    list.current?.querySelector<HTMLElement>(`[data-row-index="${focus}"]`)?.scrollIntoView?.({ block: 'nearest' });
  }, [focus]);
  const done = new Set(record.done);
  const onKey = (e: KeyboardEvent<HTMLOListElement>) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      e.stopPropagation();
      setFocus((f) => Math.max(0, Math.min(count - 1, f + (e.key === 'ArrowDown' ? 1 : -1))));
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      e.stopPropagation();
      session.goTo(focus);
    }
  };
  return (
    <ol
      ref={list}
      className="ql-progress__rows"
      role="listbox"
      tabIndex={0}
      aria-label={ctl.t('progress.rows')}
      aria-activedescendant={`ql-progress-row-${focus}`}
      onKeyDown={onKey}
    >
      {rows.plan.rows.slice(shown.start, shown.end).map((_, k) => {
        const i = shown.start + k;
        const isDone = done.has(i);
        return (
          <li
            key={i}
            id={`ql-progress-row-${i}`}
            role="option"
            aria-selected={i === current}
            data-row-index={i}
            className={`ql-progress__row${i === current ? ' ql-progress__row--current' : ''}${i === focus ? ' ql-progress__row--focus' : ''}${isDone ? ' ql-progress__row--done' : ''}`}
            onClick={() => {
              setFocus(i);
              session.goTo(i);
            }}
          >
            {isDone && (
              <span className="ql-progress__check">
                <span aria-hidden="true">✓</span>
                <span className="ql-visually-hidden">{ctl.t('progress.completed')}</span>
              </span>
            )}
            <span>{rows.line(i)}</span>
          </li>
        );
      })}
    </ol>
  );
}

export function ProgressPanel({ ctl, run, enabled }: PanelProps) {
  const session = progressSessionOf(ctl);
  if (!session) return null;
  return <ProgressView ctl={ctl} run={run} enabled={enabled} session={session} />;
}

function ProgressView({ ctl, run, enabled, session }: PanelProps & { session: ProgressSession }) {
  useSession(session);
  const rows = session.instructionRows;
  const tracker = session.tracker;
  const unit = session.unit === 'diagonals' ? 'diagonals' : 'rows';
  const record = tracker?.record ?? null;
  const startOver = () => {
    if (!tracker) return;
    const count = tracker.reset();
    if (count === null) return;
    ctl.toast(ctl.t(`progress.startedOver.${unit}`, { count }), count > 0 ? { label: ctl.t('progress.undo'), run: () => session.undo() } : undefined);
  };
  const at = record ? place(record) : null;
  const finished = record ? complete(record) : false;
  // Space taps count on the chart and in this view only.
  const reading = useRowViewReading(ctl, 'progress', progressRowSource(ctl, session), rows, inTracker);
  return (
    <section
      className="ql-progress"
      aria-labelledby="ql-progress-title"
      {...{ [PROGRESS_VIEW_ATTRIBUTE]: '' }}
      onKeyDown={(ev) => {
        if (spaceMarksDone(ctl, ev)) ev.preventDefault();
      }}
    >
      <div className="ql-progress__head">
        <h2 id="ql-progress-title" className="ql-panel__title">{ctl.t('progress.title')}</h2>
        {rows && <span className="ql-progress__count">{ctl.t(`progress.count.${unit}`, { count: rows.count })}</span>}
        <button type="button" disabled={!enabled('help.center')} onClick={() => run('help.center')}>{ctl.t('progress.help')}</button>
      </div>
      {reading.bar}
      <WorkIt ctl={ctl} />
      {!rows || !tracker || !record ? (
        <OutcomeText ctl={ctl} outcome={session.outcome} />
      ) : (
        <>
          <p className="ql-progress__current" aria-label={ctl.t('progress.current')}>{at === null ? '' : rows.line(at)}</p>
          <div className="ql-progress__meter">
            <span>{meterText(ctl, rows, record)}</span>
            <div
              className="ql-progress__bar"
              role="progressbar"
              aria-label={ctl.t('progress.meter.label')}
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={percent(record)}
            >
              <div style={{ width: `${percent(record)}%` }} />
            </div>
            <button type="button" onClick={startOver}>{ctl.t('progress.startOver')}</button>
          </div>
          <div className="ql-progress__buttons">
            <button type="button" disabled={!tracker.canUndo} onClick={() => session.undo()}>{ctl.t('progress.undo')}</button>
            <button type="button" disabled={!tracker.canRedo} onClick={() => session.redo()}>{ctl.t('progress.redo')}</button>
            <button type="button" onClick={() => session.up()}>{ctl.t('progress.back')}</button>
            <button type="button" className="ql-progress__next" aria-label={finished ? ctl.t('progress.done') : ctl.t(`progress.next.${unit}`)} onClick={() => session.next()}>
              {finished ? <>{ctl.t('progress.done')} <span aria-hidden="true">✓</span></> : ctl.t('progress.next')}
            </button>
          </div>
          <RowList ctl={ctl} session={session} rows={rows} record={record} />
        </>
      )}
    </section>
  );
}

/** The tracker's chart surface and its own view. */
const inTracker = (target: EventTarget | null): boolean =>
  target instanceof Element && target.closest(`.ql-editor__stage, [${PROGRESS_VIEW_ATTRIBUTE}]`) !== null;
