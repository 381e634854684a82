// What the microphone is doing: a failure with its way out, the quiet
// stop, or listening with what was heard, the command list and the privacy line.
import type { ReactElement } from 'react';
import type { CommandId, ListenerState } from '../voice';
import { failureText, settingsPaneFor, type Translate } from './texts';
import type { VoiceHost } from './voice-host';

export function ListeningStatus({ host, state, heard, t }: { host: VoiceHost; state: ListenerState; heard: CommandId | null; t: Translate }): ReactElement | null {
  const listener = host.listener;
  if (!listener) return null;
  const { os, voice, listen } = host.services;
  if (state.failure) {
    const pane = settingsPaneFor(state.failure, os);
    return (
      <div className="ql-reading__listen" role="status">
        <p>{failureText(t, state.failure, os)}</p>
        {pane && listen && <button type="button" onClick={() => listen.openSettings(pane)}>{t('readAloud.listen.openSettings')}</button>}
        {state.failure !== 'notOffline' && <button type="button" onClick={() => listener.retry()}>{t('readAloud.listen.checkAgain')}</button>}
      </div>
    );
  }
  const open = state.phase === 'starting' || state.phase === 'listening';
  if (!open) {
    return state.notice === 'quiet' ? (
      <p className="ql-reading__listen" role="status">{t('readAloud.listen.quiet', { minutes: voice.quietMinutes })}</p>
    ) : null;
  }
  const first = heard
    ? t('readAloud.listen.heard', { command: t(`readAloud.listen.name.${heard}`) })
    : t(state.phase === 'starting' ? 'readAloud.listen.starting' : 'readAloud.listen.on');
  return (
    <div className="ql-reading__listen" role="status">
      <p className="ql-reading__listening">{first}</p>
      <p>{t(state.notice === 'miss' ? 'readAloud.listen.miss' : 'readAloud.listen.commands')}</p>
      {host.showsPrivacyLine && <p className="ql-reading__privacy">{t('readAloud.listen.privacy')}</p>}
    </div>
  );
}
