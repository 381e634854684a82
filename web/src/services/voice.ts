// Read-aloud through the web view's own voices or the system's synthesizer,
// and spoken commands through the native recognizer.
import type { Transport } from './transport';

/** The only failure values the listen path passes upward. */
export const LISTEN_REASONS = ['micDenied', 'noMic', 'speechDenied', 'languageMissing', 'notOffline', 'reinstall', 'unavailable'] as const;
export type ListenReason = (typeof LISTEN_REASONS)[number];

export const isListenReason = (value: unknown): value is ListenReason =>
  typeof value === 'string' && (LISTEN_REASONS as readonly string[]).includes(value);

/** A voice as the native synthesizer lists it. */
export interface NativeVoice {
  id: string;
  name: string;
  lang: string;
}

/** A voice of the combined speech service: ids are "web:" or "native:" plus the source's own id. */
export interface Voice extends NativeVoice {
  source: 'web' | 'native';
  isDefault: boolean;
}

export type SpeakAnswer = 'done' | 'stopped';

/** The native synthesizer's commands. */
export interface SpeechService {
  voices(): Promise<NativeVoice[]>;
  speak(text: string, voice: string | null, rate: number): Promise<SpeakAnswer>;
  stop(): Promise<void>;
}

export interface ListenCommand {
  id: string;
  phrases: string[];
}

export type ListenConfidence = 'high' | 'medium' | 'low';
export type ListenEvent =
  | { type: 'heard'; id: string; phrase: string; confidence: ListenConfidence }
  | { type: 'missed' }
  | { type: 'ended'; reason: string };

export interface ListenSession {
  engine: string;
  stop(): void;
  flush?(): Promise<void>;
}

export type ListenPane = 'microphone' | 'speechRecognition';

export interface ListenService {
  available(lang: string): Promise<string | null>;
  start(lang: string, commands: ListenCommand[], onEvent: (event: ListenEvent) => void): Promise<ListenSession>;
  openSettings(pane: ListenPane): Promise<void>;
}

export const LISTEN_EVENT = 'listen-event';

export function createSpeechService(t: Transport): SpeechService {
  return {
    async voices() {
      try {
        const answer = await t.invoke<unknown>('speech_voices');
        return Array.isArray(answer) ? (answer as NativeVoice[]) : [];
      } catch {
        return [];
      }
    },
    speak: (text, voice, rate) => t.invoke('speech_speak', { text, voice, rate }),
    async stop() {
      await t.invoke('speech_stop').catch(() => undefined);
    },
  };
}

export function createListenService(t: Transport): ListenService {
  return {
    async available(lang) {
      try {
        const answer = await t.invoke<unknown>('listen_available', { lang });
        return typeof answer === 'string' ? answer : null;
      } catch {
        return null;
      }
    },
    async start(lang, commands, onEvent) {
      // Until the answer names the session, no event can be ours: drop them all.
      let session: number | null = null;
      const unlisten = t.listen<{ session?: unknown; event?: unknown }>(LISTEN_EVENT, (payload) => {
        if (session !== null && payload?.session === session) onEvent(payload.event as ListenEvent);
      });
      let answer: { session: number; engine: string };
      try {
        answer = await t.invoke('listen_start', { lang, commands });
      } catch (failure) {
        unlisten();
        throw typeof failure === 'string' ? failure : 'unavailable';
      }
      session = answer.session;
      let stopped = false;
      return {
        engine: answer.engine,
        stop() {
          if (stopped) return;
          stopped = true;
          unlisten();
          t.invoke('listen_stop', { session: answer.session }).catch(() => undefined);
        },
      };
    },
    async openSettings(pane) {
      await t.invoke('listen_open_settings', { pane }).catch(() => undefined);
    },
  };
}

/** What the editor is given as `listen`: failures narrowed to reason words. */
export interface AppListen {
  start(lang: string, commands: ListenCommand[], onEvent: (event: ListenEvent) => void): Promise<Pick<ListenSession, 'stop' | 'flush'>>;
  openSettings(pane: ListenPane): void;
}

export function appListen(service: ListenService | undefined): AppListen | undefined {
  if (!service) return undefined;
  return {
    async start(lang, commands, onEvent) {
      let handle: ListenSession;
      try {
        handle = await service.start(lang, commands, onEvent);
      } catch (failure) {
        throw isListenReason(failure) ? failure : 'unavailable';
      }
      const flush = handle.flush;
      return flush ? { stop: () => handle.stop(), flush: () => flush.call(handle) } : { stop: () => handle.stop() };
    },
    openSettings(pane) {
      void service.openSettings(pane).catch(() => undefined);
    },
  };
}

/** Every open microphone by editor tab, behind the status bar's "Listening" button. */
export interface MicRegistry {
  set(key: string, stop: (() => void) | null): void;
  stop(): void;
  readonly on: boolean;
  subscribe(listener: () => void): () => void;
  snapshot(): boolean;
}

export function createMicRegistry(): MicRegistry {
  const open = new Map<string, () => void>();
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const l of [...listeners]) l();
  };
  return {
    set(key, stop) {
      if (stop) open.set(key, stop);
      else if (!open.delete(key)) return;
      notify();
    },
    stop() {
      for (const stop of [...open.values()]) stop();
    },
    get on() {
      return open.size > 0;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    snapshot: () => open.size > 0,
  };
}

/** The parts of the web view's speech synthesis the speech service uses. */
export interface WebVoice {
  voiceURI: string;
  name: string;
  lang: string;
  localService: boolean;
  default: boolean;
}
export interface WebUtterance {
  text: string;
  voice: WebVoice | null;
  lang: string;
  rate: number;
  onend: ((event: unknown) => void) | null;
  onerror: ((event: { error?: string }) => void) | null;
}
export interface WebSpeech {
  getVoices(): WebVoice[];
  speak(utterance: WebUtterance): void;
  cancel(): void;
  addEventListener?(type: 'voiceschanged', listener: () => void): void;
  removeEventListener?(type: 'voiceschanged', listener: () => void): void;
}

export interface CombinedSpeechOptions {
  web: WebSpeech | null;
  /** Makes an utterance; absent when the page cannot. */
  utterance: ((text: string) => WebUtterance) | null;
  native: SpeechService | null;
  /** The page's document language, else the browser's. */
  language: string | null | undefined;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (id: unknown) => void;
}

export interface CombinedSpeech {
  voices(): Promise<Voice[]>;
  speak(text: string, options?: { voice?: string | null; rate?: number }): Promise<SpeakAnswer>;
  stop(): void;
}

export const VOICES_WAIT_MS = 1500;

export const speechRate = (rate: unknown): number =>
  typeof rate === 'number' && Number.isFinite(rate) ? Math.min(2, Math.max(0.5, rate)) : 1;

export const speechLanguage = (lang: string | null | undefined): string => (lang || 'en').split('-')[0]!.toLowerCase();

export function createCombinedSpeech(options: CombinedSpeechOptions): CombinedSpeech {
  const { web, utterance, native } = options;
  const setTimer = options.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = options.clearTimer ?? ((id) => clearTimeout(id as ReturnType<typeof setTimeout>));
  const language = speechLanguage(options.language);
  let source: 'web' | 'native' | null = null;
  let webVoices: WebVoice[] = [];
  /** Settles the sentence in progress with "stopped". */
  let finish: (() => void) | null = null;

  const localWebVoices = (): WebVoice[] => (web ? web.getVoices().filter((v) => v.localService) : []);

  function announced(): Promise<void> {
    return new Promise((resolve) => {
      if (!web?.addEventListener) return resolve();
      const done = () => {
        clearTimer(timer);
        web.removeEventListener?.('voiceschanged', done);
        resolve();
      };
      const timer = setTimer(done, VOICES_WAIT_MS);
      web.addEventListener('voiceschanged', done);
    });
  }

  const defaultIndex = (list: readonly { lang: string }[], marked: number): number => {
    if (marked >= 0) return marked;
    const byLang = list.findIndex((v) => v.lang.toLowerCase().startsWith(language));
    return byLang >= 0 ? byLang : 0;
  };

  async function voices(): Promise<Voice[]> {
    let local = localWebVoices();
    if (local.length === 0 && web?.addEventListener) {
      await announced();
      local = localWebVoices();
    }
    if (local.length > 0 && utterance) {
      source = 'web';
      webVoices = local;
      const d = defaultIndex(local, local.findIndex((v) => v.default));
      return local.map((v, i) => ({ id: `web:${v.voiceURI}`, name: v.name, lang: v.lang, source: 'web', isDefault: i === d }));
    }
    const found = native ? await native.voices().catch(() => [] as NativeVoice[]) : [];
    source = found.length > 0 ? 'native' : null;
    const d = defaultIndex(found, -1);
    return found.map((v, i) => ({ id: `native:${v.id}`, name: v.name, lang: v.lang, source: 'native', isDefault: i === d }));
  }

  function finishInProgress(): void {
    const f = finish;
    finish = null;
    f?.();
  }

  function speakWeb(text: string, voiceId: string | null | undefined, rate: number): Promise<SpeakAnswer> {
    if (!web || !utterance) return Promise.reject('no web speech');
    const uri = voiceId?.startsWith('web:') ? voiceId.slice(4) : null;
    const chosen =
      webVoices.find((v) => v.voiceURI === uri) ?? webVoices[defaultIndex(webVoices, webVoices.findIndex((v) => v.default))] ?? null;
    return new Promise<SpeakAnswer>((resolve, reject) => {
      let settled = false;
      const settle = (fn: () => void) => {
        if (settled) return;
        settled = true;
        if (finish === stopNow) finish = null;
        fn();
      };
      const stopNow = () => settle(() => resolve('stopped'));
      finish = stopNow;
      const u = utterance(text);
      if (chosen) {
        u.voice = chosen;
        u.lang = chosen.lang;
      }
      u.rate = rate;
      u.onend = () => settle(() => resolve('done'));
      u.onerror = (event) => {
        const code = event?.error;
        if (code === 'interrupted' || code === 'canceled') settle(() => resolve('stopped'));
        else settle(() => reject(code || 'speech failed'));
      };
      web.speak(u);
    });
  }

  function speakNative(text: string, voiceId: string | null | undefined, rate: number): Promise<SpeakAnswer> {
    if (!native) return Promise.reject('no native speech');
    const id = voiceId?.startsWith('native:') ? voiceId.slice(7) : null;
    let stopNow!: () => void;
    const stopped = new Promise<SpeakAnswer>((resolve) => {
      stopNow = () => resolve('stopped');
    });
    finish = stopNow;
    const call = native.speak(text, id, rate);
    return Promise.race([call, stopped]).finally(() => {
      if (finish === stopNow) finish = null;
    });
  }

  return {
    voices,
    async speak(text, opts = {}) {
      finishInProgress();
      if (source === 'web') web?.cancel();
      if (source === null) await voices();
      const rate = speechRate(opts.rate);
      if (source === 'web') return speakWeb(text, opts.voice, rate);
      if (source === 'native') return speakNative(text, opts.voice, rate);
      throw 'no voices';
    },
    stop() {
      finishInProgress();
      if (source === 'web') web?.cancel();
      else if (source === 'native') void native?.stop().catch(() => undefined);
    },
  };
}

/** The combined speech service over the page's own speech synthesis, when it has one. */
export function pageSpeech(native: SpeechService | null): CombinedSpeech {
  const synth = typeof speechSynthesis === 'undefined' ? null : (speechSynthesis as unknown as WebSpeech);
  const make =
    typeof SpeechSynthesisUtterance === 'undefined' ? null : (text: string) => new SpeechSynthesisUtterance(text) as unknown as WebUtterance;
  const lang = typeof document !== 'undefined' && document.documentElement.lang ? document.documentElement.lang : typeof navigator !== 'undefined' ? navigator.language : null;
  return createCombinedSpeech({ web: synth, utterance: make, native, language: lang });
}
