/**
 * The written-instructions view of the side panel: the chart as rows of
 * written instructions, regenerated a moment after the chart changes, with
 * the current row marked on the chart and the keys to step and copy.
 */
import { WorkIt } from './WorkIt';
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { Pattern } from '../../core';
import type { InstructionPiece, RowPlan } from '../../instructions';
import type { EditorController } from '../canvas/controller';
import { ROW_LIST_ATTRIBUTE, stepInstructionRow } from '../commands/instructions-commands';
import { renamePiece } from '../no-stitch-pieces';
import { progressSessionOf } from '../progress-session';
import { useUiState } from '../react-bindings';
import { InstructionSettings } from './InstructionSettings';
import { instructionsRowSource } from '../read-aloud';
import { readingKey, useRowViewReading } from './row-view-reading';
import { SPACE_TAPS_ATTRIBUTE } from '../../voice-ui';
import { metaLine } from './instructions-meta';
import { useShareRows } from './share-rows';
import { RowNotesBadge } from '../../share-ui/TesterNotesView';
import { grown, spanAround, spanHolding, type RowSpan } from './row-window';
import {
  currentIndex,
  hiddenLayerCount,
  instructionsOutcome,
  plainRowsEdit,
  type InstructionRows,
  type InstructionsOutcome,
} from './instructions-view';

/** How long after the last change the rows are written again. */
export const REGENERATE_DELAY_MS = 250;
/** How long "Updated" stays for assistive technology. */
const UPDATED_MS = 2000;
/** The list settles after a selection; scrolling it is tried again after these delays. */
const SCROLL_RETRIES_MS = [50, 120];

interface PanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
  enabled: (id: string) => boolean;
}

/** The outcome, worked out on open and again a moment after each change made outside a transaction. */
function useOutcome(ctl: EditorController): { outcome: InstructionsOutcome; updated: boolean } {
  const userDefault = ctl.props.instructionFormatDefault;
  const [outcome, setOutcome] = useState(() => instructionsOutcome(ctl.doc, userDefault));
  const [updated, setUpdated] = useState(false);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    let clear: ReturnType<typeof setTimeout> | null = null;
    setOutcome(instructionsOutcome(ctl.doc, userDefault));
    const stop = ctl.doc.subscribe(() => {
      if (timer) clearTimeout(timer);
      timer = null;
      if (ctl.doc.inTransaction) return;
      timer = setTimeout(() => {
        timer = null;
        if (ctl.doc.inTransaction) return;
        setOutcome(instructionsOutcome(ctl.doc, userDefault));
        setUpdated(true);
        if (clear) clearTimeout(clear);
        clear = setTimeout(() => setUpdated(false), UPDATED_MS);
      }, REGENERATE_DELAY_MS);
    });
    return () => {
      stop();
      if (timer) clearTimeout(timer);
      if (clear) clearTimeout(clear);
    };
  }, [ctl, userDefault]);
  return { outcome, updated };
}

function OutcomeText({ ctl, outcome }: { ctl: EditorController; outcome: Exclude<InstructionsOutcome, { kind: 'rows' }> }) {
  const t = (k: string) => ctl.t(k);
  switch (outcome.kind) {
    case 'noRows':
      if (outcome.craft === 'diamondPainting') return <p>{t('instr.none.diamondPainting')}</p>;
      if (outcome.craft === 'mosaicOverlay' || outcome.craft === 'mosaicInset') {
        return (
          <>
            <p>{t('instr.none.mosaic')}</p>
            <p>{t('instr.none.mosaicConventions')}</p>
          </>
        );
      }
      return <p>{t('instr.none.crossStitch')}</p>;
    case 'empty':
      return (
        <>
          <p>{t('instr.empty')}</p>
          {outcome.plainRowsAllowed && (
            <button type="button" disabled={!ctl.canEdit()} onClick={() => ctl.perform(plainRowsEdit(), 'Write plain rows')}>
              {t('instr.plainRows')}
            </button>
          )}
        </>
      );
    case 'notYet':
      return <p>{t('instr.notYet')}</p>;
    case 'shaping':
      return <p>{outcome.message}</p>;
    default:
      return <p>{t('instr.failed')}</p>;
  }
}

function pieceRows(rows: readonly RowPlan[], index: number): { from: number; to: number } | null {
  const mine = rows.filter((r) => r.piece === index);
  return mine.length ? { from: mine[0]!.number, to: mine[mine.length - 1]!.number } : null;
}

function rowsText(ctl: EditorController, span: { from: number; to: number }): string {
  return span.from === span.to ? ctl.t('instr.working.row', { from: span.from }) : ctl.t('instr.working.rows', { from: span.from, to: span.to });
}

/** A row's entry: its head and runs, the count check, and the lines that go with it. */
function RowEntry({ ctl, rows, index, current, select, done, notes = 0 }: { ctl: EditorController; rows: InstructionRows; index: number; current: boolean; select: (i: number) => void; done: boolean; notes?: number }) {
  const row = rows.plan.rows[index]!;
  const f = rows.formatter;
  const custom = rows.format.preset === 'custom';
  const parts = custom ? null : f.parts(row);
  return (
    <li
      id={`ql-instr-row-${index}`}
      role="option"
      aria-selected={current}
      className={`ql-instr__row${current ? ' ql-instr__row--current' : ''}`}
      data-row-index={index}
      aria-posinset={index + 1}
      aria-setsize={rows.plan.rows.length}
      onClick={() => select(index)}
    >
      {custom ? (
        <span className="ql-instr__line">{rows.line(index)}</span>
      ) : (
        <>
          <span className="ql-instr__head">{f.prefix(row).trim()}</span> <span className="ql-instr__runs">{parts!.runs}</span>
          {parts!.before.concat(parts!.after).map((line, i) => (
            <span key={i} className="ql-instr__note">{line}</span>
          ))}
        </>
      )}
      <span className="ql-instr__check" title={ctl.t('instr.row.checked')}>
        ✓ {ctl.t('instr.row.total', { total: row.total, expected: row.expectedTotal })}
      </span>
      {done && <span className="ql-instr__done">✓ {ctl.t('progress.badge.done')}</span>}
      <RowNotesBadge count={notes} t={(key, vars) => ctl.t(key, vars)} />
      {(row.colorChanges ?? 0) > 0 && <span className="ql-instr__note">{ctl.t('instr.row.colorChanges', { count: row.colorChanges! })}</span>}
      {row.returnRuns && (
        <span className="ql-instr__note">
          {ctl.t('instr.row.returnPass', { direction: f.directionWord(row.returnDirection ?? 'rightToLeft'), runs: f.runList(row.returnRuns).join(rows.format.runSeparator) })}
        </span>
      )}
      {row.cornerMarker && <span className="ql-instr__note">{ctl.t('instr.row.corner')}</span>}
    </li>
  );
}

function PieceCard({ ctl, piece, rows }: { ctl: EditorController; piece: InstructionPiece; rows: InstructionRows }) {
  return (
    <li className="ql-instr__piece" role="presentation">
      <span>{rows.formatter.pieceHeading(piece)}</span>
      <PieceName ctl={ctl} piece={piece} />
    </li>
  );
}

/** A piece's name, renamable up to 60 characters. */
function PieceName({ ctl, piece }: { ctl: EditorController; piece: InstructionPiece }) {
  const [text, setText] = useState(piece.name);
  useEffect(() => setText(piece.name), [piece.name]);
  return (
    <input
      className="ql-instr__pieceName"
      aria-label={ctl.t('instr.piece.rename', { tag: piece.tag })}
      value={text}
      maxLength={60}
      disabled={!ctl.canEdit()}
      onChange={(e) => setText(e.target.value.slice(0, 60))}
      onBlur={() => renamePiece(ctl, piece, text)}
    />
  );
}

/** The rows this chart has marked done (progress tracking), kept up to date. */
function useDoneRows(ctl: EditorController): ReadonlySet<number> {
  const session = progressSessionOf(ctl);
  const [done, setDone] = useState<ReadonlySet<number>>(() => session?.doneRows() ?? new Set());
  useEffect(() => {
    if (!session) return;
    setDone(session.doneRows());
    return session.subscribe(() => setDone(session.doneRows()));
  }, [session]);
  return done;
}

function RowList({ ctl, rows, run, enabled }: PanelProps & { rows: InstructionRows }) {
  const s = useUiState(ctl.store);
  const listRef = useRef<HTMLOListElement>(null);
  const current = currentIndex(rows, s.instructionsRow);
  const done = useDoneRows(ctl);
  const plan = rows.plan;
  const pattern: Pattern = ctl.doc.pattern;
  const hidden = hiddenLayerCount(pattern);
  const count = plan.rows.length;
  const [span, setSpan] = useState<RowSpan>(() => spanAround(current, count));
  const shown = spanHolding(span, current, count);
  useEffect(() => {
    if (shown !== span) setSpan(shown);
  });
  const beforeRef = useRef<HTMLLIElement>(null);
  const afterRef = useRef<HTMLLIElement>(null);
  // Rows put in above the first one shown must not move what the reader sees.
  const anchor = useRef<{ row: HTMLElement; top: number } | null>(null);
  useEffect(() => {
    if (typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        const side = entry.target === beforeRef.current ? 'before' : 'after';
        if (side === 'before') {
          const row = listRef.current?.querySelector<HTMLElement>(`[data-row-index="${shown.start}"]`);
          if (row) anchor.current = { row, top: row.getBoundingClientRect().top };
        }
        setSpan((s) => grown(s, side, count));
      }
    }, { rootMargin: '400px 0px' });
    if (beforeRef.current) observer.observe(beforeRef.current);
    if (afterRef.current) observer.observe(afterRef.current);
    return () => observer.disconnect();
  }, [shown.start, shown.end, count]);
  useLayoutEffect(() => {
    const held = anchor.current;
    anchor.current = null;
    if (!held || !held.row.isConnected) return;
    const moved = held.row.getBoundingClientRect().top - held.top;
    if (moved !== 0) scrollParentOf(held.row)?.scrollBy(0, moved);
  }, [shown.start]);

  const select = (i: number) => {
    const row = plan.rows[i];
    if (!row) return;
    ctl.store.set({ instructionsRow: rows.positions[i]! });
    ctl.setCursor(row.first.col, row.first.row);
  };
  const reading = useRowViewReading(ctl, 'instructions', instructionsRowSource(ctl, rows, current, select), rows);
  const noteBadges = useShareRows(ctl, count, current, select);

  // Keep the current row and its neighbours in view while the list settles.
  useEffect(() => {
    if (current < 0) return;
    const show = () => {
      const list = listRef.current;
      const item = list?.querySelector<HTMLElement>(`[data-row-index="${current}"]`);
      if (!list || !item) return;
      const prev = item.previousElementSibling as HTMLElement | null;
      const next = item.nextElementSibling as HTMLElement | null;
      (prev ?? item).scrollIntoView?.({ block: 'nearest' });
      (next ?? item).scrollIntoView?.({ block: 'nearest' });
    };
    show();
    const timers = SCROLL_RETRIES_MS.map((ms) => setTimeout(show, ms));
    return () => timers.forEach(clearTimeout);
  }, [current]);

  const onKey = (e: KeyboardEvent<HTMLOListElement>) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      stepInstructionRow(ctl, e.key === 'ArrowDown' ? 1 : -1);
      const next = currentIndex(rows, ctl.store.get().instructionsRow);
      const row = plan.rows[next];
      if (row) ctl.setCursor(row.first.col, row.first.row);
    }
  };

  const pieces = plan.pieces ?? [];
  const currentPiece = current >= 0 ? plan.rows[current]!.piece : undefined;
  const working = pieces.length > 1 && currentPiece !== undefined ? pieces[currentPiece] : undefined;
  const workingSpan = working && currentPiece !== undefined ? pieceRows(plan.rows, currentPiece) : null;
  const hasBlanks = plan.warnings.some((w) => w.code === 'emptyCells');
  const firstRowOfPiece = new Map<number, number>();
  plan.rows.forEach((r, i) => {
    if (r.piece !== undefined && !firstRowOfPiece.has(r.piece)) firstRowOfPiece.set(r.piece, i);
  });

  return (
    <section className="ql-instr__list" aria-label={ctl.t('instr.rows')} onKeyDownCapture={(e) => readingKey(reading.host, e)}>
      {reading.bar}
      {hidden > 0 && (
        <p className="ql-instr__hidden">
          {ctl.t('instr.hiddenLayers', { count: hidden })}{' '}
          <button type="button" disabled={!enabled('layers.showAll')} onClick={() => run('layers.showAll')}>{ctl.t('instr.showAllLayers')}</button>
        </p>
      )}
      {pieces.length > 1 && (
        <div className="ql-instr__pieces">
          {working && workingSpan && <p>{ctl.t('instr.working', { name: working.name, rows: rowsText(ctl, workingSpan) })}</p>}
          <label>
            {ctl.t('instr.pieceChooser')}{' '}
            <select
              value={currentPiece ?? ''}
              onChange={(e) => {
                const first = firstRowOfPiece.get(Number(e.target.value));
                if (first !== undefined) select(first);
              }}
            >
              {currentPiece === undefined && <option value="" />}
              {pieces.map((p, i) => (
                <option key={i} value={i}>{`${p.tag} · ${p.name}`}</option>
              ))}
            </select>
          </label>
        </div>
      )}
      {rows.abbreviations().length > 0 && (
        <details className="ql-instr__abbreviations">
          <summary>{ctl.t('instr.abbreviations')}</summary>
          <ul>
            {rows.abbreviations().map((a) => (
              <li key={a.abbr}>{rows.wording.msg('abbreviationLine', { abbr: a.abbr, meaning: a.meaning })}</li>
            ))}
          </ul>
        </details>
      )}
      {rows.yarnKey().length > 0 && (
        <ul className="ql-instr__yarn" aria-label={ctl.t('instr.yarnKey')}>
          {rows.yarnKey().map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ul>
      )}
      {hasBlanks && enabled('noStitch.markBlanks') && (
        <button type="button" onClick={() => run('noStitch.markBlanks')}>{ctl.t('instr.markBlanks')}</button>
      )}
      <ol
        ref={listRef}
        className="ql-instr__rows"
        role="listbox"
        tabIndex={0}
        aria-label={ctl.t('instr.rows')}
        aria-activedescendant={current >= 0 ? `ql-instr-row-${current}` : undefined}
        {...{ [ROW_LIST_ATTRIBUTE]: '', [SPACE_TAPS_ATTRIBUTE]: '' }}
        onKeyDown={onKey}
      >
        {shown.start > 0 && <li ref={beforeRef} role="presentation" aria-hidden="true" className="ql-instr__more-rows" style={{ height: 1 }} />}
        {plan.rows.slice(shown.start, shown.end).map((row, k) => {
          const i = shown.start + k;
          return <RowGroup key={i} ctl={ctl} rows={rows} index={i} current={i === current} select={select} done={done.has(i)} notes={noteBadges.get(i) ?? 0} pieceFirst={pieces.length > 1 && row.piece !== undefined && firstRowOfPiece.get(row.piece) === i} />;
        })}
        {shown.end < count && <li ref={afterRef} role="presentation" aria-hidden="true" className="ql-instr__more-rows" style={{ height: 1 }} />}
      </ol>
      <div className="ql-instr__step">
        <button type="button" onClick={() => stepInstructionRow(ctl, -1)}>{ctl.t('instr.prevRow')}</button>
        <button type="button" onClick={() => stepInstructionRow(ctl, 1)}>{ctl.t('instr.nextRow')}</button>
        <button type="button" disabled={current < 0 || !enabled('progress.trackFromHere')} onClick={() => run('progress.trackFromHere', { row: current })}>
          {ctl.t('progress.trackFromHere')}
        </button>
      </div>
      <p className="ql-instr__closing">{ctl.t(pieces.length > 1 ? 'instr.closingPieces' : 'instr.closing')}</p>
    </section>
  );
}

function RowGroup(props: { ctl: EditorController; rows: InstructionRows; index: number; current: boolean; select: (i: number) => void; pieceFirst: boolean; done: boolean; notes?: number }) {
  const row = props.rows.plan.rows[props.index]!;
  const piece = props.pieceFirst && row.piece !== undefined ? props.rows.plan.pieces?.[row.piece] : undefined;
  return (
    <>
      {piece && <PieceCard ctl={props.ctl} piece={piece} rows={props.rows} />}
      <RowEntry {...props} />
    </>
  );
}

function MoreOptions({ ctl, run, enabled }: PanelProps) {
  return (
    <details className="ql-instr__more">
      <summary aria-label={ctl.t('instr.more')}>⋯</summary>
      <button type="button" disabled={!enabled('instructions.copyAll')} onClick={() => run('instructions.copyAll')}>{ctl.t('instr.copyAll')}</button>
      <button type="button" disabled={!enabled('instructions.copyMarkdown')} onClick={() => run('instructions.copyMarkdown')}>{ctl.t('instr.copyMarkdown')}</button>
    </details>
  );
}

export function InstructionsPanel(props: PanelProps) {
  const { ctl } = props;
  const { outcome, updated } = useOutcome(ctl);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const rows = outcome.kind === 'rows' ? outcome.rows : null;
  const meta = rows ? metaLine(ctl, rows) : null;
  return (
    <section className="ql-instr" aria-labelledby="ql-instr-title">
      <h2 id="ql-instr-title" className="ql-panel__title">{ctl.t('instr.title')}</h2>
      <WorkIt ctl={ctl} />
      <p className="ql-visually-hidden" role="status" aria-live="polite">{updated ? ctl.t('instr.updated') : ''}</p>
      {meta && <p className="ql-instr__meta">{meta}</p>}
      <div className="ql-instr__actions">
        <button type="button" disabled={!props.enabled('help.center')} onClick={() => props.run('help.center')}>{ctl.t('instr.help')}</button>
        {rows && (
          <button type="button" aria-expanded={settingsOpen} onClick={() => setSettingsOpen((o) => !o)}>
            {ctl.t('instr.change')}
          </button>
        )}
        {rows && <MoreOptions {...props} />}
      </div>
      {rows && settingsOpen && <InstructionSettings ctl={ctl} rows={rows} onClose={() => setSettingsOpen(false)} />}
      {rows ? <RowList {...props} rows={rows} /> : <OutcomeText ctl={ctl} outcome={outcome as Exclude<InstructionsOutcome, { kind: 'rows' }>} />}
    </section>
  );
}

/** The nearest ancestor that scrolls up and down. */
function scrollParentOf(el: HTMLElement): HTMLElement | null {
  for (let at = el.parentElement; at; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && at.scrollHeight > at.clientHeight) return at;
  }
  return null;
}
