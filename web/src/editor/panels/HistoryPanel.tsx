/** The side panel's undo history: every step of the chart, and a press goes back (or forward) to it. */
import type { EditorController } from '../canvas/controller';
import { historyRows } from './history-list';
import { useDocumentRevision } from '../react-bindings';

export function HistoryPanel({ ctl }: { ctl: EditorController }) {
  useDocumentRevision(ctl.doc);
  const view = ctl.doc.history;
  const rows = historyRows(view);
  const disabled = !ctl.canEdit() || ctl.doc.inTransaction;
  return (
    <section className="ql-history" aria-labelledby="ql-history-title">
      <h2 id="ql-history-title" className="ql-panel__title">{ctl.t('history.title')}</h2>
      {view.entries.length === 0 && <p className="ql-history__empty">{ctl.t('history.empty')}</p>}
      <ol className="ql-history__list" aria-label={ctl.t('history.title')}>
        {rows.map((row) => (
          <li key={row.position}>
            <button
              type="button"
              className={`ql-history__entry${row.undone ? ' ql-history__entry--undone' : ''}`}
              aria-current={row.current ? 'step' : undefined}
              aria-description={row.undone ? ctl.t('history.undone') : undefined}
              disabled={disabled}
              onClick={() => ctl.goToHistory(row.position)}
            >
              <span className="ql-history__tick" aria-hidden="true">{row.current ? '✓' : ''}</span>
              {row.label ?? ctl.t('history.opened')}
            </button>
          </li>
        ))}
      </ol>
    </section>
  );
}
