/**
 * The chart notes view: the notes of the chart in one field, every input
 * written at once as a chart edit. Typing without a pause of more than a
 * second (and without leaving the field) is one undo step.
 */
import { useEffect, useRef, useState } from 'react';
import { setMeta } from '../../core';
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision } from '../react-bindings';

export const NOTES_MAX = 262144;
/** Inputs closer together than this share one undo step. */
export const NOTES_MERGE_MS = 1000;
export const NOTES_LABEL = 'Changed chart details';

/** Hands out merge keys: the same one while inputs follow each other quickly in one stay in the field. */
export class NotesMergeKeys {
  private serial = 0;
  private last = -Infinity;

  constructor(private readonly now: () => number = Date.now) {}

  /** The key of an input made now. */
  next(): string {
    const t = this.now();
    if (t - this.last > NOTES_MERGE_MS) this.serial++;
    this.last = t;
    return `notes-${this.serial}`;
  }

  /** The field lost the focus: the next input starts a new step. */
  breakGroup(): void {
    this.last = -Infinity;
  }
}

/** Writes the notes as a chart edit; false when refused (read-only, too long). */
export function writeNotes(ctl: EditorController, text: string, mergeKey: string): boolean {
  if (text.length > NOTES_MAX || text === ctl.doc.pattern.meta.notes) return false;
  return ctl.perform(setMeta({ notes: text }), NOTES_LABEL, { mergeKey, allowWhileTracking: true });
}

export function NotesPanel({ ctl, onClose }: { ctl: EditorController; onClose: () => void }) {
  useDocumentRevision(ctl.doc);
  const notes = ctl.doc.pattern.meta.notes;
  const readOnly = ctl.props.readOnly || ctl.doc.readOnly;
  const keys = useRef(new NotesMergeKeys());
  const [tooLong, setTooLong] = useState(false);
  const field = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    field.current?.focus();
  }, []);
  return (
    <section className="ql-notes" aria-labelledby="ql-notes-title">
      <div className="ql-notes__head">
        <h2 id="ql-notes-title" className="ql-panel__title">{ctl.t('notes.title')}</h2>
        <button type="button" onClick={onClose}>{ctl.t('notes.close')}</button>
      </div>
      <p>{ctl.t('notes.lead')}</p>
      <label className="ql-notes__label" htmlFor="ql-notes-field">{ctl.t('notes.field')}</label>
      <textarea
        id="ql-notes-field"
        ref={field}
        className="ql-notes__field"
        value={notes}
        readOnly={readOnly}
        aria-describedby="ql-notes-hint"
        aria-invalid={tooLong || undefined}
        rows={12}
        onChange={(e) => {
          const text = e.target.value;
          if (text.length > NOTES_MAX) {
            setTooLong(true);
            return;
          }
          setTooLong(false);
          writeNotes(ctl, text, keys.current.next());
        }}
        onBlur={() => keys.current.breakGroup()}
      />
      {tooLong && <p role="alert" className="ql-notes__error">{ctl.t('notes.tooLong', { max: NOTES_MAX.toLocaleString('en-US') })}</p>}
      <p id="ql-notes-hint" className="ql-notes__hint">{ctl.t(readOnly ? 'notes.readOnly' : 'notes.saved')}</p>
    </section>
  );
}
