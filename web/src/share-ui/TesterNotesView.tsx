// The editor's view of tester notes: the open or resolved notes, newest
// first, each with where it is pinned, who wrote it, its replies and its
// actions. Everything a tester wrote is shown as plain text.
import { useEffect, useId, useState, useSyncExternalStore } from 'react';
import type { Lookup } from '../strings';
import { notePlace, notesPill, REPLY_LIMIT, type EditorNote, type EditorShareRecord } from '../share';
import './share.css';

export interface TesterNotesViewProps {
  record: EditorShareRecord;
  t: Lookup;
  /** The chart's grid rows, and the written rows (0 without them). */
  gridRows: number;
  gridCols: number;
  rowCount: number;
  /** Moves the editor's cursor to a square. */
  showCell(row: number, col: number): void;
  /** Opens the instructions panel at a row and closes this view. */
  showRow(index: number): void;
}

export function useShareRecord(record: EditorShareRecord) {
  return useSyncExternalStore(
    (listener) => record.subscribe(listener),
    () => record.getSnapshot(),
  );
}

/** The side panel's button that opens the tester notes, while a test runs. */
export function TesterNotesPill({ record, t, onOpen }: { record: EditorShareRecord; t: Lookup; onOpen(): void }) {
  const share = useShareRecord(record);
  if (!share.test) return null;
  const label = notesPill(share.test);
  return (
    <button type="button" className="ql-button ql-share-pill" onClick={onOpen}>
      {t(label.key, label.vars)}
    </button>
  );
}

function NoteItem({ note, props }: { note: EditorNote; props: TesterNotesViewProps }) {
  const { record, t } = props;
  const [replying, setReplying] = useState(false);
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);
  const replyId = useId();
  const place = notePlace(note, props.gridRows);
  const when = new Date(note.at);
  const date = Number.isNaN(when.getTime()) ? '' : when.toLocaleDateString();
  const parts = [t(place.key, place.vars), note.who, date].filter((p) => p !== '');

  const showMe = () => {
    if (note.cell) {
      const [row, col] = note.cell;
      if (row < props.gridRows && col < props.gridCols) props.showCell(row, col);
      return;
    }
    if (note.rowIndex !== null && note.rowIndex < props.rowCount) props.showRow(note.rowIndex);
  };
  const send = async () => {
    setSending(true);
    const ok = await record.reply(note.id, text.trim().slice(0, REPLY_LIMIT));
    setSending(false);
    if (ok) {
      setText('');
      setReplying(false);
    }
  };

  return (
    <li className={`ql-share-note${note.isNew ? ' ql-share-note--new' : ''}`}>
      <p className="ql-share-note__place">{parts.join(' · ')}</p>
      <p className="ql-share-note__tags">
        {note.kind && <span className="ql-share-tag">{t(`share.notes.kind.${note.kind}`)}</span>}
        {note.rowChanged && <span className="ql-share-tag ql-share-tag--warning">{t('share.notes.rowChanged')}</span>}
      </p>
      <p className="ql-share-note__body">{note.body}</p>
      {note.replies.map((reply, i) => (
        <p key={i} className="ql-share-note__reply">
          {t('share.notes.you')}: {reply.body}
        </p>
      ))}
      <div className="ql-share-row">
        <button type="button" className="ql-button" onClick={showMe}>
          {t('share.notes.showMe')}
        </button>
        <button type="button" className="ql-button" aria-expanded={replying} aria-controls={replyId} onClick={() => setReplying(!replying)}>
          {t('share.notes.reply')}
        </button>
        <button type="button" className="ql-button" onClick={() => void record.setResolved(note.id, note.status === 'open')}>
          {t(note.status === 'open' ? 'share.notes.resolve' : 'share.notes.reopen')}
        </button>
      </div>
      {replying && (
        <div id={replyId} className="ql-share-field">
          <textarea
            maxLength={REPLY_LIMIT}
            aria-label={t('share.notes.reply')}
            placeholder={t('share.notes.replyPlaceholder')}
            value={text}
            autoFocus
            onChange={(e) => setText(e.target.value)}
          />
          <div className="ql-share-row">
            <button type="button" className="ql-button" onClick={() => setReplying(false)}>
              {t('action.cancel')}
            </button>
            <button type="button" className="ql-button ql-button--primary" disabled={sending || text.trim() === ''} onClick={() => void send()}>
              {t('share.notes.send')}
            </button>
          </div>
        </div>
      )}
    </li>
  );
}

export function TesterNotesView(props: TesterNotesViewProps) {
  const { record, t } = props;
  const share = useShareRecord(record);
  const [status, setStatus] = useState<'open' | 'resolved'>('open');
  const test = share.test;
  const newCount = test?.newCount ?? 0;
  // While the view shows, new notes count as seen.
  useEffect(() => {
    if (newCount > 0) record.markSeen();
  }, [record, newCount]);
  if (!test) return null;
  const notes = test.notes
    .filter((n) => n.status === status)
    .sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
  return (
    <section className="ql-share-notes" aria-label={t('share.notes.title')}>
      <h2>{t('share.notes.title')}</h2>
      <p>{t('share.notes.summary', { title: test.title, count: test.testers })}</p>
      <div role="radiogroup" className="ql-share-row" aria-label={t('share.notes.title')}>
        {(['open', 'resolved'] as const).map((s) => (
          <button key={s} type="button" role="radio" aria-checked={status === s} className="ql-button" onClick={() => setStatus(s)}>
            {t(s === 'open' ? 'share.notes.open' : 'share.notes.resolved')}
          </button>
        ))}
      </div>
      {notes.length === 0 ? (
        <p className="ql-share-notice">{t(status === 'open' ? 'share.notes.none' : 'share.notes.noneResolved')}</p>
      ) : (
        <ul className="ql-share-notelist">
          {notes.map((note) => (
            <NoteItem key={note.id} note={note} props={props} />
          ))}
        </ul>
      )}
      <div className="ql-share-row">
        <button type="button" className="ql-button" onClick={() => void record.sendUpdate()}>
          {t('share.send.update')}
        </button>
        <button type="button" className="ql-button" onClick={() => record.manageTesters()}>
          {t('share.send.title')}
        </button>
      </div>
    </section>
  );
}

/** The badge of a written row with open tester notes. */
export function RowNotesBadge({ count, t }: { count: number; t: Lookup }) {
  if (count <= 0) return null;
  return <span className="ql-share-badge">{t('share.notes.badge', { count })}</span>;
}
