// "Voice and speed": the voice, the speed, one colour at a time, how
// colours are said and how voice commands listen. Every change is saved
// at once; Escape or "Done" closes the panel.
import { useEffect, useRef, useState, type ReactElement } from 'react';
import type { ReadAloudSettings } from '../settings/types';
import type { Voice } from '../services/voice';
import { positionOf, rateAt, ratePercent, SPEED_MAX, SPEED_MIN } from './speed';
import { voiceLabel, type Translate } from './texts';
import type { VoiceHost } from './voice-host';

export interface VoicePanelProps {
  host: VoiceHost;
  t: Translate;
  advanced: boolean;
  uiLang: string;
  voices: readonly Voice[];
  onClose: () => void;
}

function Choice<V extends string>(props: { name: string; legend: string; value: V; options: readonly [V, string][]; onChange: (v: V) => void; hint?: string | null }) {
  return (
    <fieldset className="ql-voice__choice">
      <legend>{props.legend}</legend>
      {props.options.map(([v, label]) => (
        <label key={v}>
          <input type="radio" name={props.name} value={v} checked={props.value === v} onChange={() => props.onChange(v)} /> {label}
        </label>
      ))}
      {props.hint && <p className="ql-voice__hint">{props.hint}</p>}
    </fieldset>
  );
}

export function VoicePanel({ host, t, advanced, uiLang, voices, onClose }: VoicePanelProps): ReactElement {
  const { services } = host;
  const [prefs, setPrefs] = useState<ReadAloudSettings>(() => services.prefs());
  const first = useRef<HTMLSelectElement>(null);
  useEffect(() => first.current?.focus(), []);
  const change = (patch: Partial<ReadAloudSettings>) => {
    setPrefs((p) => ({ ...p, ...patch }));
    services.onPrefs(patch);
    host.reader.prefsChanged();
  };
  const position = positionOf(prefs.rate);
  const offersCommands = host.listener !== null;
  const voiceValue = prefs.voice !== null && voices.some((v) => v.id === prefs.voice) ? prefs.voice : '';
  return (
    <div
      className="ql-voice"
      role="group"
      aria-label={t('readAloud.voiceAndSpeed')}
      data-keys="local"
      onKeyDown={(e) => {
        if (e.key !== 'Escape') return;
        e.preventDefault();
        e.stopPropagation();
        onClose();
      }}
    >
      <label className="ql-voice__field">
        {t('readAloud.voice')}{' '}
        <select ref={first} value={voiceValue} onChange={(e) => change({ voice: e.target.value === '' ? null : e.target.value })}>
          <option value="">{t('readAloud.defaultVoice')}</option>
          {voices.map((v) => (
            <option key={v.id} value={v.id}>{voiceLabel(t, v, uiLang)}</option>
          ))}
        </select>
      </label>
      <label className="ql-voice__field">
        {t('readAloud.speed')}{' '}
        <input
          type="range"
          min={SPEED_MIN}
          max={SPEED_MAX}
          step={1}
          value={position}
          aria-valuetext={t('readAloud.speedValue', { percent: ratePercent(rateAt(position)) })}
          onChange={(e) => change({ rate: rateAt(Number(e.target.value)) })}
        />{' '}
        <span>{t('readAloud.speedValue', { percent: ratePercent(rateAt(position)) })}</span>
      </label>
      <label className="ql-voice__field">
        <input type="checkbox" checked={prefs.unit === 'color'} onChange={(e) => change({ unit: e.target.checked ? 'color' : 'row' })} /> {t('readAloud.oneColor')}
        <span className="ql-voice__hint">{t('readAloud.oneColorHint')}</span>
      </label>
      <Choice
        name="ql-voice-colors"
        legend={t('readAloud.sayColorsAs')}
        value={prefs.colors}
        options={[['names', t('readAloud.colors.names')], ['letters', t('readAloud.colors.letters')]]}
        onChange={(colors) => change({ colors })}
      />
      {offersCommands && (
        <>
          <Choice
            name="ql-voice-listen"
            legend={t('readAloud.listenMode')}
            value={prefs.listenMode}
            options={[['open', t('readAloud.listenMode.open')], ['hold', t('readAloud.listenMode.hold')]]}
            onChange={(listenMode) => change({ listenMode })}
            hint={prefs.listenMode === 'hold' ? t('readAloud.listenMode.holdHint') : null}
          />
          {advanced && (
            <Choice
              name="ql-voice-sensitivity"
              legend={t('readAloud.sensitivity')}
              value={prefs.listenSensitivity}
              options={[['strict', t('readAloud.sensitivity.strict')], ['relaxed', t('readAloud.sensitivity.relaxed')]]}
              onChange={(listenSensitivity) => change({ listenSensitivity })}
            />
          )}
          <p className="ql-voice__hint">{t('readAloud.englishOnly')}</p>
          <p className="ql-voice__hint">{t('readAloud.microphone')}</p>
          <p className="ql-voice__hint">{t('readAloud.listen.privacy')}</p>
        </>
      )}
      <div className="ql-voice__buttons">
        <button type="button" disabled={voices.length === 0} onClick={() => host.reader.tryVoice()}>{t('readAloud.tryIt')}</button>
        <button type="button" onClick={onClose}>{t('readAloud.panelDone')}</button>
      </div>
      <p className="ql-voice__hint">{t('readAloud.voicesLocal')}</p>
    </div>
  );
}
