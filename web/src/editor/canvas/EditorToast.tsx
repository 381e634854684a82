/**
 * The editor's own toast, for hosts that show none: one at a time in a polite
 * live region, with an information icon, the message, an optional action and
 * Close. The notice that an opened chart came with notes uses the same look.
 */
import { useEffect, useState } from 'react';
import type { EditorController } from './controller';
import { openNotesPatch, type PanelForm } from '../layout';
import { useUiState } from '../react-bindings';
import './editor-toast.css';

export function EditorToast({ ctl, form }: { ctl: EditorController; form: PanelForm }) {
  const toast = useUiState(ctl.store, (s) => s.toast);
  const [notesNotice, setNotesNotice] = useState(false);
  // Asked once per opened chart: the host remembers that the notice was shown for it.
  useEffect(() => {
    if (ctl.doc.pattern.meta.notes.trim() !== '' && ctl.props.claimNotesHint?.()) setNotesNotice(true);
  }, [ctl]);
  const t = ctl.t.bind(ctl);
  const shown = toast
    ? { message: toast.message, action: toast.action, close: () => ctl.store.set({ toast: null }) }
    : notesNotice
      ? {
        message: t('editor.notes.cameWith'),
        action: { label: t('editor.notes.show'), run: () => ctl.store.set(openNotesPatch(form)) },
        close: () => setNotesNotice(false),
      }
      : null;
  return (
    <div className="ql-editor__toasts" aria-live="polite">
      {shown && (
        <div className="ql-editor__toast">
          <span className="ql-editor__toast-icon" aria-hidden="true">ⓘ</span>
          <span>{shown.message}</span>
          {shown.action && (
            <button type="button" onClick={() => { shown.action!.run(); shown.close(); }}>{shown.action.label}</button>
          )}
          <button type="button" onClick={shown.close}>{t('editor.toast.close')}</button>
        </div>
      )}
    </div>
  );
}
