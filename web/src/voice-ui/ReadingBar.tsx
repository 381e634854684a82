// The reading bar: what is being read, the buttons that step through the
// rows, the microphone and its listening status, and "Voice and speed".
import { useState, type ReactElement } from 'react';
import type { CommandId } from '../voice';
import { useHeard, useListenerState, useReaderState } from './state-hooks';
import { MicButton } from './MicButton';
import { ListeningStatus } from './ListeningStatus';
import { VoicePanel } from './VoicePanel';
import { atLastRow, barNotice, barTitle, canStep, nextLabel, type Translate } from './texts';
import type { VoiceHost } from './voice-host';
import './voice-ui.css';

export interface ReadingBarProps {
  host: VoiceHost;
  t: Translate;
  /** The advanced interface mode shows the listen sensitivity. */
  advanced: boolean;
  uiLang?: string;
}

export function ReadingBar({ host, t, advanced, uiLang = 'en' }: ReadingBarProps): ReactElement | null {
  const s = useReaderState(host);
  const ls = useListenerState(host);
  const heard = useHeard(ls);
  const [panelOpen, setPanelOpen] = useState(false);
  const services = host.services;
  const prefs = services.prefs();
  const reader = host.reader;
  if (s.phase === 'off') return null;
  const colorUnit = prefs.unit === 'color';
  const stepping = canStep(s);
  const notice = barNotice(t, s, colorUnit);
  const lit = (ids: CommandId[]) => (heard && ids.includes(heard) ? ' ql-reading__btn--heard' : '');
  const onNext = () => (atLastRow(s, colorUnit) ? reader.stop() : reader.next());
  return (
    <section className="ql-reading" aria-label={t('readAloud.bar')} data-reading-bar="">
      <div className="ql-reading__head">
        <h3 className="ql-reading__title" aria-live="polite">{barTitle(t, s, colorUnit)}</h3>
        <button type="button" className="ql-reading__close" aria-label={t('readAloud.close')} title={t('readAloud.close')} onClick={() => reader.stop()}>
          ×
        </button>
      </div>
      {notice && <p className="ql-reading__notice" role="status">{notice}</p>}
      {s.phase === 'noVoices' ? (
        <div className="ql-reading__novoices">
          <p>{t(`readAloud.noVoices.${services.os}`)}</p>
          <button type="button" onClick={() => reader.checkAgain()}>{t('readAloud.checkAgain')}</button>
        </div>
      ) : (
        <>
          <div className="ql-reading__buttons" role="group" aria-label={t('readAloud.bar')}>
            <button type="button" className={`ql-reading__btn${lit(['back'])}`} disabled={!stepping} onClick={() => reader.back()}>{t('readAloud.back')}</button>
            <button type="button" className={`ql-reading__btn ql-reading__next${lit(['next'])}`} disabled={!stepping} onClick={onNext}>{nextLabel(t, s, colorUnit)}</button>
            {host.listener && <MicButton host={host} t={t} lit={heard === 'stopListening'} />}
            <button type="button" className={`ql-reading__btn${lit(['repeat'])}`} disabled={!stepping} onClick={() => reader.repeat()}>{t('readAloud.repeat')}</button>
            <button
              type="button"
              className={`ql-reading__btn${lit(['pause', 'resume'])}`}
              disabled={s.phase !== 'speaking' && s.phase !== 'paused'}
              onClick={() => reader.togglePause()}
            >
              {t(s.phase === 'paused' ? 'readAloud.resume' : 'readAloud.pause')}
            </button>
          </div>
          <p className="ql-reading__keys">{t('readAloud.keys')}</p>
          {host.listener && <ListeningStatus host={host} state={ls} heard={heard} t={t} />}
        </>
      )}
      <button type="button" className="ql-reading__voice" aria-expanded={panelOpen} onClick={() => setPanelOpen((o) => !o)}>
        {t('readAloud.voiceAndSpeed')}
      </button>
      {panelOpen && <VoicePanel host={host} t={t} advanced={advanced} uiLang={uiLang} voices={s.voices} onClose={() => setPanelOpen(false)} />}
    </section>
  );
}
