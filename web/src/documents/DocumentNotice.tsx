// The notice above the active tab: what went wrong or needs a choice, with
// the buttons that answer it.
import { useSyncExternalStore } from 'react';
import './documents.css';
import type { Os } from '../services/shellServices';
import type { Lookup } from '../strings';
import type { DocumentManager } from './closing';
import { noticeView, type NoticeAction } from './notice-view';
import type { RecentsStore } from './recents';
import type { Tab } from './tabs';

export interface DocumentNoticeProps {
  documents: DocumentManager;
  recents: RecentsStore | null;
  t: Lookup;
  os: Os;
  /** Opens the report-a-problem dialog, where there is one. */
  report?: () => void;
  checkForUpdates?: () => void;
}

function runAction(action: NoticeAction, tab: Tab, p: DocumentNoticeProps): void {
  const { documents } = p;
  const dismiss = () => documents.setNotice(tab.id, null);
  const path = tab.notice?.kind === 'openFailed' ? tab.notice.path : null;
  switch (action) {
    case 'dismiss':
      return dismiss();
    case 'checkUpdates':
      p.checkForUpdates?.();
      return dismiss();
    case 'report':
      p.report?.();
      return dismiss();
    case 'findIt':
    case 'chooseAnother':
      void documents.openWithPicker(tab.id);
      return;
    case 'removeRecent':
      if (path) {
        p.recents?.remove(path);
        void documents.forgetAccess(path);
      }
      return dismiss();
    case 'lastGoodCopy':
      if (path) void documents.openLastGoodCopy(tab.id, path);
      return;
    case 'tryAgain':
      void documents.saveChart(tab.id, { force: true, thumbnail: true });
      return;
    case 'saveElsewhere':
      void documents.saveAs(tab.id);
      return;
    case 'chooseFolder':
      void documents.chooseChartsFolder();
      return;
    case 'keepMine':
    case 'loadOther':
      void documents.resolveConflict(tab.id, action);
      return;
  }
}

export function DocumentNotice(props: DocumentNoticeProps) {
  const { documents, t, os } = props;
  const snapshot = useSyncExternalStore(documents.subscribe, documents.getSnapshot);
  const tab = snapshot.tabs.find((x) => x.id === snapshot.activeId);
  const view = tab?.notice ? noticeView(tab, tab.notice, t, os) : null;
  if (!tab || !view) return null;
  return (
    <section className="ql-notice" role={view.urgent ? 'alert' : 'status'} aria-label={t('documents.notice.label')}>
      <p className="ql-notice__title">{view.title}</p>
      {view.body && <p className="ql-notice__body">{view.body}</p>}
      {view.actions.length > 0 && (
        <div className="ql-notice__actions">
          {view.actions.map((a) => (
            <button key={a.action} type="button" className="ql-button" disabled={a.disabled} onClick={() => runAction(a.action, tab, props)}>
              {a.label}
            </button>
          ))}
        </div>
      )}
    </section>
  );
}
