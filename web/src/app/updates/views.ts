// What the banner and the dialog show, worked out apart from the markup.
import type { Lookup } from '../../strings';
import type { UpdateState } from './controller';

export const UPDATE_DIALOG = 'update';

export function isBusy(state: UpdateState): boolean {
  return state.recovering || state.phase === 'checking' || state.phase === 'downloading' || state.phase === 'installing';
}

export function isInstallRunning(state: UpdateState): boolean {
  return state.phase === 'downloading' || state.phase === 'installing';
}

export function failureMessage(state: UpdateState, t: Lookup): string {
  return t(`update.failure.${state.failureCategory ?? 'other'}`);
}

/** A release date as a long local date; an unreadable one gives "". */
export function longDate(date: string | null, locale?: string): string {
  if (!date) return '';
  const when = new Date(date);
  if (Number.isNaN(when.getTime())) return '';
  return when.toLocaleDateString(locale, { year: 'numeric', month: 'long', day: 'numeric' });
}

/** The dialog's status line for the phase, or null for none. */
export function statusLine(state: UpdateState, t: Lookup, current: string, appName: string): string | null {
  switch (state.phase) {
    case 'checking':
      return t('update.dialog.checking');
    case 'upToDate':
      return t('update.dialog.upToDate', { version: current });
    case 'downloading':
      return state.progress === null
        ? t('update.dialog.downloadingUnknown')
        : t('update.dialog.downloading', { percent: `${Math.round(state.progress * 100)}%` });
    case 'installing':
      return t('update.dialog.installing', { appName });
    case 'failed':
      return failureMessage(state, t);
    default:
      return null;
  }
}

export type DialogButtons = 'failed' | 'offer' | 'check';

export function dialogButtons(state: UpdateState): DialogButtons {
  if (state.phase === 'failed') return 'failed';
  if (state.update && state.phase !== 'installing') return 'offer';
  return 'check';
}
