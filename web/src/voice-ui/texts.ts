// Which interface text the bar shows for a reader or listener state: kept
// apart from the components so the choices can be checked without a page.
import type { ListenReason } from '../services/voice';
import type { ReaderState } from '../voice';
import type { VoiceOs } from './voice-host';

export type Translate = (key: string, vars?: Record<string, string | number>) => string;

/** The text for a key, or undefined when the table has none. */
export const textOrNone = (t: Translate) => (key: string): string | undefined => {
  const value = t(key);
  return value === key ? undefined : value;
};

export function barTitle(t: Translate, s: ReaderState, colorUnit: boolean): string {
  if (s.phase === 'loading') return t('readAloud.loading');
  if (s.phase === 'noVoices' || s.row === null) return t('readAloud.title');
  const kind = s.kind ?? 'row';
  const n = s.number ?? s.row + 1;
  if (s.phase === 'paused') return t(`readAloud.paused.${kind}`, { n });
  if (colorUnit && s.steps > 0) return t('readAloud.colorStep', { line: s.line ?? '', n: Math.min(s.step + 1, s.steps), total: s.steps });
  return t(`readAloud.reading.${kind}`, { n });
}

const STEPPING = new Set(['idle', 'speaking', 'paused']);

/** The last row has been read to its end: Next says "Done". */
export const atLastRow = (s: ReaderState, colorUnit: boolean): boolean => s.isLast && (!colorUnit || s.atEnd) && STEPPING.has(s.phase);

export const canStep = (s: ReaderState): boolean => STEPPING.has(s.phase);

export function barNotice(t: Translate, s: ReaderState, colorUnit: boolean): string | null {
  switch (s.notice) {
    case 'voiceGone':
      return t('readAloud.notice.voiceGone');
    case 'changed':
      return t('readAloud.notice.changed', { line: s.line ?? '' });
    case 'blurred':
      return t('readAloud.notice.blurred');
    case 'failed':
      return t('readAloud.notice.failed');
    default:
      return atLastRow(s, colorUnit) ? t('readAloud.notice.lastRow') : null;
  }
}

export function nextLabel(t: Translate, s: ReaderState, colorUnit: boolean): string {
  if (atLastRow(s, colorUnit)) return t('readAloud.done');
  return t(colorUnit && !s.atEnd ? 'readAloud.nextColor' : 'readAloud.nextRow');
}

/** The failure's text, the system's own variant first. */
export function failureText(t: Translate, reason: ListenReason, os: VoiceOs): string {
  const has = textOrNone(t);
  const base = reason === 'micDenied' ? 'readAloud.listen.denied' : `readAloud.listen.${reason}`;
  return has(`${base}.${os}`) ?? has(`readAloud.listen.${reason}`) ?? t('readAloud.listen.unavailable');
}

/** The privacy pane a failure can send the user to; Linux has none to open. */
export function settingsPaneFor(reason: ListenReason, os: VoiceOs): 'microphone' | 'speechRecognition' | null {
  if (os === 'linux') return null;
  if (reason === 'micDenied') return 'microphone';
  if (reason === 'speechDenied') return 'speechRecognition';
  return null;
}

export function micLabel(t: Translate, holdMode: boolean, open: boolean): string {
  if (holdMode) return t('readAloud.mic.hold');
  return t(open ? 'readAloud.mic.stop' : 'readAloud.mic.listen');
}

/** A voice as the list shows it: its name and its language's name in the interface language. */
export function voiceLabel(t: Translate, voice: { name: string; lang: string }, uiLang: string): string {
  if (!voice.lang) return voice.name;
  let language = voice.lang;
  try {
    language = new Intl.DisplayNames([uiLang], { type: 'language' }).of(voice.lang) ?? voice.lang;
  } catch {
    // A language tag the runtime cannot name stays as it is.
  }
  return t('readAloud.voiceName', { name: voice.name, language });
}
