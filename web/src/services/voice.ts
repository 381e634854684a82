// Read-aloud through the system's speech synthesizer, and spoken commands.
import type { Transport } from './transport';

export interface Voice {
  id: string;
  name: string;
  lang: string;
}

export interface SpeechService {
  voices(): Promise<Voice[]>;
  speak(text: string, voice: string, rate: number): Promise<'done' | 'stopped'>;
  stop(): Promise<void>;
}

export interface ListenCommand {
  id: string;
  phrases: string[];
}

export interface ListenSession {
  engine: string;
  stop(): void;
}

export type ListenPane = 'microphone' | 'speechRecognition';

export interface ListenService {
  available(lang: string): Promise<string | null>;
  start(lang: string, commands: ListenCommand[], onEvent: (event: unknown) => void): Promise<ListenSession>;
  openSettings(pane: ListenPane): Promise<void>;
}

export const LISTEN_EVENT = 'listen-event';

export function createSpeechService(t: Transport): SpeechService {
  return {
    async voices() {
      try {
        const answer = await t.invoke<unknown>('speech_voices');
        return Array.isArray(answer) ? (answer as Voice[]) : [];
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
        if (session !== null && payload?.session === session) onEvent(payload.event);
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
