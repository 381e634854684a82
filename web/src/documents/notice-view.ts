// What a tab's notice says and which buttons it offers, by kind and reason.
import type { Os } from '../services/shellServices';
import type { Lookup } from '../strings';
import { folderOf } from './file-names';
import type { Notice, Tab } from './tabs';

export type NoticeAction =
  | 'dismiss'
  | 'checkUpdates'
  | 'findIt'
  | 'removeRecent'
  | 'chooseAnother'
  | 'report'
  | 'lastGoodCopy'
  | 'tryAgain'
  | 'saveElsewhere'
  | 'chooseFolder'
  | 'keepMine'
  | 'loadOther';

export interface NoticeView {
  title: string;
  body: string | null;
  /** Shown as an alert: something needs the user's choice. */
  urgent: boolean;
  actions: { action: NoticeAction; label: string; disabled?: boolean }[];
}

export function noticeView(tab: Tab, notice: Notice, t: Lookup, os: Os): NoticeView | null {
  const name = 'name' in tab ? tab.name : '';
  const act = (action: NoticeAction, key: string, disabled = false) => ({ action, label: t(key), ...(disabled ? { disabled } : {}) });
  switch (notice.kind) {
    case 'openFailed': {
      const vars = { name: notice.name, ext: notice.ext || 'quillora' };
      const actions = {
        notChart: [act('dismiss', 'documents.action.ok')],
        newerCraft: [act('checkUpdates', 'documents.action.checkUpdates'), act('dismiss', 'documents.action.close')],
        missing: [act('findIt', 'documents.action.findIt'), act('removeRecent', 'documents.action.removeRecent')],
        noPermission: [act('chooseAnother', 'documents.action.chooseAnother')],
        unexpected: [act('report', 'documents.action.report'), act('dismiss', 'documents.action.close')],
        damaged: [
          ...(notice.backup ? [act('lastGoodCopy', 'documents.action.lastGoodCopy')] : []),
          act('chooseAnother', 'documents.action.chooseAnother'),
        ],
      }[notice.reason];
      return {
        title: t(`documents.openFailed.${notice.reason}`, vars),
        body: notice.reason === 'damaged' ? t('documents.openFailed.damagedBody') : null,
        urgent: true,
        actions,
      };
    }
    case 'readOnly':
      return { title: t(`documents.readOnly.${notice.reason}`, { version: notice.version ?? '' }), body: null, urgent: false, actions: [] };
    case 'conflict': {
      const tracking = tab.kind === 'chart' && tab.trackingLocked;
      const body = [notice.loadFailed, tracking ? t('documents.conflict.tracking') : null].filter(Boolean).join(' ');
      return {
        title: t('documents.conflict.title', { name }),
        body: body || null,
        urgent: true,
        actions: [act('keepMine', 'documents.conflict.keepMine'), act('loadOther', 'documents.conflict.loadOther', tracking)],
      };
    }
    case 'folderBlocked': {
      const gone = notice.problem === 'locationGone' || notice.problem === 'notFound';
      const title = gone
        ? t('documents.folder.gone', { folder: notice.folder })
        : os === 'macos'
          ? t('documents.folder.macos')
          : t('documents.folder.refused', { folder: notice.folder });
      return { title, body: t('documents.folder.body'), urgent: true, actions: [act('chooseFolder', 'documents.folder.choose')] };
    }
    case 'saveFailed': {
      const tryAgain = act('tryAgain', 'documents.action.tryAgain');
      const elsewhere = act('saveElsewhere', 'documents.action.saveElsewhere');
      const byApp = notice.refusedBy === 'app';
      if (notice.error === 'diskFull') return { title: t('documents.saveFailed.diskFull'), body: null, urgent: true, actions: [tryAgain, elsewhere] };
      if (notice.error === 'locationGone' || notice.error === 'notFound') {
        return { title: t('documents.saveFailed.gone', { name }), body: null, urgent: true, actions: [tryAgain, elsewhere] };
      }
      if (notice.error === 'noPermission') {
        const folder = tab.kind === 'chart' && tab.path ? folderOf(tab.path) : null;
        if (!folder) {
          return { title: t('documents.saveFailed.noPermission'), body: null, urgent: true, actions: byApp ? [elsewhere, tryAgain] : [elsewhere] };
        }
        const body = byApp
          ? t('documents.saveFailed.byApp')
          : t(os === 'macos' ? 'documents.saveFailed.byMacos' : os === 'linux' ? 'documents.saveFailed.byLinux' : 'documents.saveFailed.bySystem');
        return { title: t('documents.saveFailed.noPermissionIn', { name, folder }), body, urgent: true, actions: byApp ? [tryAgain, elsewhere] : [elsewhere] };
      }
      return { title: t('documents.saveFailed.other'), body: null, urgent: true, actions: [tryAgain, elsewhere] };
    }
    case 'broughtIn': {
      // A chart just brought in from a photo or PDF: what came in, and what did not.
      const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
      const vars = { file: typeof notice.fileName === 'string' ? notice.fileName : '', cols: count(notice.cols), rows: count(notice.rows), colors: count(notice.colors), checked: count(notice.checked) };
      const title = t(vars.checked > 0 ? 'chartPhoto.result.summary' : 'chartPhoto.result.summaryNoChecks', vars);
      return { title, body: t('chartPhoto.result.caution'), urgent: false, actions: [act('dismiss', 'action.ok')] };
    }
    default:
      return null;
  }
}
