/**
 * The bar of an open border or motif draft: its warning, its size and how to
 * move it, with "Place it" and "Cancel".
 */
import { useSyncExternalStore } from 'react';
import type { EditorController } from '../canvas/controller';
import { currentDraft, draftIsEmpty, draftRevision, subscribeDraft } from '../drafts';
import { draftBarFacts } from '../draft-bar';
import './lettering-panels.css';

export function DraftBar({ ctl, run, enabled }: { ctl: EditorController; run: (id: string) => void; enabled: (id: string) => boolean }) {
  useSyncExternalStore((listener) => subscribeDraft(ctl, listener), () => draftRevision(ctl));
  const draft = currentDraft(ctl);
  if (!draft || draft.spec.kind === 'text') return null;
  const facts = draftBarFacts(draft, ctl.doc.pattern.grid);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  return (
    <section className="ql-draft-bar" role="region" aria-label={t('objects.draft.label')}>
      {facts.warning && <p className="ql-caption" role="status">{t(facts.warning.key, facts.warning.vars)}</p>}
      {!draftIsEmpty(draft) && (
        <p className="ql-caption">
          <span>{t('objects.draft.size', { cols: draft.stamp.cols, rows: draft.stamp.rows })}</span> <span>{t('objects.draft.hint')}</span>
        </p>
      )}
      <div className="ql-draft-bar__buttons">
        <button type="button" disabled={!enabled('objects.placeDraft')} onClick={() => run('objects.placeDraft')}>{t('objects.draft.place')}</button>
        <button type="button" onClick={() => run('objects.cancelDraft')}>{t('objects.draft.cancel')}</button>
      </div>
    </section>
  );
}
