// One row view's reader and listener: made from the read-aloud services the
// editor is given, kept in step with each other, and watching the window
// for Space taps and the end of a held M key.
import { isTextField } from '../commands';
import type { ReadAloudSettings } from '../settings/types';
import type { ReaderSpeech, RowSource } from '../voice/reader';
import { ReadAloudReader } from '../voice/reader';
import { VoiceCommandListener, type ListenerDeps } from '../voice/listener';
import { SpaceTaps } from './space-tap';

export type VoiceOs = 'macos' | 'windows' | 'linux';

/** What the editor is given to read rows aloud (its `readAloud` input). */
export interface ReadAloudServices {
  speech: ReaderSpeech;
  prefs: () => ReadAloudSettings;
  onPrefs: (patch: Partial<ReadAloudSettings>) => void;
  os: VoiceOs;
  /** Absent where nothing can listen. */
  listen?: ListenerDeps['listen'];
  /** The remote configuration's `voiceCommands` flag. */
  voice: { enabled: boolean; quietMinutes: number };
  /** The application's open-microphone registry, keyed by the host. */
  onListening: (key: string, stop: (() => void) | null) => void;
}

export const isReadAloudServices = (value: unknown): value is ReadAloudServices =>
  typeof value === 'object' && value !== null && typeof (value as ReadAloudServices).prefs === 'function' && typeof (value as ReadAloudServices).speech === 'object';

export interface VoiceHostOptions {
  services: ReadAloudServices;
  source: RowSource;
  /** Interface texts, for the command phrases and the listen language. */
  text: (key: string) => string | undefined;
  /** This host's key in the open-microphone registry. */
  key: string;
  win?: (Pick<Window, 'addEventListener' | 'removeEventListener'>) | null;
  /** The progress tracker takes taps only on its chart and its own view. */
  acceptsTap?: (target: EventTarget | null) => boolean;
}

export class VoiceHost {
  readonly reader: ReadAloudReader;
  readonly listener: VoiceCommandListener | null;
  private readonly detach: (() => void)[] = [];
  /** The privacy line was shown in the session now open. */
  private noticeShown = false;

  constructor(private readonly options: VoiceHostOptions) {
    const { services, source, text } = options;
    const win = options.win === undefined ? (typeof window === 'undefined' ? null : window) : options.win;
    this.reader = new ReadAloudReader({ source, speech: services.speech, prefs: services.prefs, window: win });
    this.listener =
      services.listen && services.voice.enabled
        ? new VoiceCommandListener({
            listen: services.listen,
            reader: this.reader,
            prefs: services.prefs,
            phrases: text,
            lang: text('readAloud.listen.lang') ?? 'en-US',
            quietMinutes: services.voice.quietMinutes,
            onListening: (stop) => services.onListening(options.key, stop),
          })
        : null;
    this.detach.push(this.reader.subscribe(() => this.readerChanged()));
    if (this.listener) this.detach.push(this.listener.subscribe(() => this.listenerChanged()));
    if (win) this.watch(win);
  }

  get services(): ReadAloudServices {
    return this.options.services;
  }

  get listening(): boolean {
    return this.listener?.micOpen ?? false;
  }

  /** Whether the privacy line belongs under the listening status now. */
  get showsPrivacyLine(): boolean {
    return !this.options.services.prefs().listenNoticeSeen;
  }

  dispose(): void {
    for (const d of this.detach.splice(0)) d();
    this.listener?.dispose();
    this.reader.dispose();
  }

  private readerChanged(): void {
    if (!this.reader.on && this.listener && this.listener.getState().phase !== 'off') this.listener.stop();
  }

  private listenerChanged(): void {
    const open = this.listening;
    if (open && this.showsPrivacyLine) this.noticeShown = true;
    if (!open && this.noticeShown) {
      this.noticeShown = false;
      this.options.services.onPrefs({ listenNoticeSeen: true });
    }
  }

  private watch(win: Pick<Window, 'addEventListener' | 'removeEventListener'>): void {
    const taps = new SpaceTaps({ active: () => this.reader.on, onTap: () => this.reader.next(), accepts: this.options.acceptsTap });
    this.detach.push(taps.attach(win));
    const listener = this.listener;
    if (!listener) return;
    const keyup = (e: Event) => {
      const k = e as KeyboardEvent;
      if ((k.key === 'm' || k.key === 'M') && !isTextField(k.target as Element | null)) listener.holdEnd();
    };
    const blur = () => listener.holdEnd();
    win.addEventListener('keyup', keyup, true);
    win.addEventListener('blur', blur);
    this.detach.push(() => {
      win.removeEventListener('keyup', keyup, true);
      win.removeEventListener('blur', blur);
    });
  }
}
