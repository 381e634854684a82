// The read-aloud reader: owns the row being read, decides what to say and
// drives the speech service. Hosts give it their rows and report changes.
import type { SpokenRow } from '../instructions/spoken';
import type { SpeakAnswer, Voice } from '../services/voice';
import type { ReadAloudSettings } from '../settings/types';
import { Subscribers } from './subscribers';

export type ReaderPhase = 'off' | 'loading' | 'noVoices' | 'idle' | 'speaking' | 'paused';
export type ReaderNotice = 'voiceGone' | 'changed' | 'blurred' | 'failed';

export interface ReaderState {
  phase: ReaderPhase;
  row: number | null;
  kind: SpokenRow['kind'] | null;
  number: number | null;
  line: string | null;
  step: number;
  steps: number;
  atEnd: boolean;
  isLast: boolean;
  notice: ReaderNotice | null;
  voices: Voice[];
}

/** The rows a host view offers the reader. */
export interface RowSource {
  readonly count: number;
  readonly current: number | null;
  goTo(index: number): void;
  /** The host's own way forward (the progress tracker). */
  next?(): void;
  /** Throws for a row that may not be read. */
  spoken(index: number, colors: ReadAloudSettings['colors']): SpokenRow;
  readonly lastLine: string;
  endOfLine(line: string): string;
  /** Said by "Try it" when no row is current. */
  readonly sample: string;
}

export interface ReaderSpeech {
  voices(): Promise<Voice[]>;
  speak(text: string, options: { voice: string | null; rate: number }): Promise<SpeakAnswer>;
  stop(): void;
}

export interface FocusEvents {
  addEventListener(type: 'blur' | 'focus', listener: () => void): void;
  removeEventListener(type: 'blur' | 'focus', listener: () => void): void;
}

export interface ReaderDeps {
  source: RowSource;
  speech: ReaderSpeech;
  prefs: () => ReadAloudSettings;
  window?: FocusEvents | null;
  now?: () => number;
}

/** How long after a sentence ends the microphone may still hear it. */
export const ECHO_WINDOW_MS = 1200;

const INITIAL: ReaderState = Object.freeze({
  phase: 'off',
  row: null,
  kind: null,
  number: null,
  line: null,
  step: 0,
  steps: 0,
  atEnd: false,
  isLast: false,
  notice: null,
  voices: [],
}) as ReaderState;

const signatureOf = (r: SpokenRow): string => [r.head, ...r.steps, ...r.tail].join('\n');

/** Lower-cased words, everything but letters, digits, apostrophes and spaces taken as a break. */
export const echoWords = (text: string): string[] => {
  const cleaned = text.toLowerCase().replace(/[^\p{L}\p{Nd}' ]+/gu, ' ').trim();
  return cleaned ? cleaned.split(/\s+/) : [];
};

function holdsRun(words: readonly string[], run: readonly string[]): boolean {
  outer: for (let i = 0; i + run.length <= words.length; i++) {
    for (let j = 0; j < run.length; j++) if (words[i + j] !== run[j]) continue outer;
    return true;
  }
  return false;
}

export class ReadAloudReader {
  private state: ReaderState = INITIAL;
  private readonly subscribers = new Subscribers();
  private token = 0;
  /** Moves on at every stop, so a voice search that outlived its reading is dropped. */
  private life = 0;
  private phrases: string[] = [];
  private phraseAt = 0;
  private said: string | null = null;
  private voice: string | null = null;
  private voiceOut: { text: string; until: number } | null = null;
  private readonly now: () => number;
  private readonly onBlur = () => {
    if (this.on) this.set({ notice: 'blurred' });
  };
  private readonly onFocus = () => {
    if (this.state.notice === 'blurred') this.set({ notice: null });
  };

  constructor(private readonly deps: ReaderDeps) {
    this.now = deps.now ?? (() => Date.now());
  }

  get on(): boolean {
    return this.state.phase !== 'off';
  }

  getState(): ReaderState {
    return this.state;
  }

  subscribe(listener: () => void): () => void {
    return this.subscribers.add(listener);
  }

  start(): void {
    if (this.on) return;
    this.set({ phase: 'loading' });
    this.deps.window?.addEventListener('blur', this.onBlur);
    this.deps.window?.addEventListener('focus', this.onFocus);
    void this.findVoices();
  }

  checkAgain(): void {
    if (!this.on) return;
    this.set({ phase: 'loading', notice: null });
    void this.findVoices();
  }

  stop(): void {
    if (this.on) this.hush();
    this.life++;
    this.deps.window?.removeEventListener('blur', this.onBlur);
    this.deps.window?.removeEventListener('focus', this.onFocus);
    this.said = null;
    this.phrases = [];
    this.phraseAt = 0;
    this.voiceOut = null;
    this.replace(INITIAL);
  }

  dispose(): void {
    this.stop();
    this.subscribers.clear();
  }

  onCurrentChanged(index: number | null): void {
    if (!this.on || index === null || !this.voicesReady()) return;
    const s = this.state;
    if (index === s.row && s.phase !== 'idle') return;
    let form: SpokenRow;
    try {
      form = this.deps.source.spoken(index, this.deps.prefs().colors);
    } catch {
      this.failedRow(index);
      return;
    }
    const signature = signatureOf(form);
    if (index === s.row && signature === this.said) return;
    this.enterRow(index, form, signature);
  }

  next(): void {
    if (!this.ready()) return;
    const s = this.state;
    const row = s.row!;
    if (this.colorUnit() && !s.atEnd) {
      const form = this.formOf(row);
      if (!form) return;
      if (s.step + 1 < form.steps.length) {
        this.set({ step: s.step + 1 });
        this.say([form.steps[s.step + 1]!]);
      } else {
        this.set({ atEnd: true });
        this.say([...form.tail, this.deps.source.endOfLine(form.line), ...(s.isLast ? [this.deps.source.lastLine] : [])]);
      }
      return;
    }
    const source = this.deps.source;
    if (source.next) {
      source.next();
      if (s.isLast) this.say([source.lastLine]);
    } else if (s.isLast) {
      this.say([source.lastLine]);
    } else {
      source.goTo(row + 1);
    }
  }

  back(): void {
    if (!this.ready()) return;
    const s = this.state;
    if (this.colorUnit() && (s.atEnd || s.step > 0)) {
      const form = this.formOf(s.row!);
      if (!form) return;
      const step = s.atEnd ? s.step : s.step - 1;
      this.set({ atEnd: false, step });
      this.say(form.steps.length > 0 ? [form.steps[Math.min(step, form.steps.length - 1)]!] : [form.head]);
      return;
    }
    if (s.row! > 0) this.deps.source.goTo(s.row! - 1);
    else this.repeat();
  }

  repeat(): void {
    if (!this.ready()) return;
    const s = this.state;
    const form = this.formOf(s.row!);
    if (!form) return;
    this.said = signatureOf(form);
    const steps = form.steps.length;
    const step = Math.min(s.step, Math.max(0, steps - 1));
    this.set({ notice: this.keptNotice(), steps, step, line: form.line, kind: form.kind, number: form.number });
    if (!this.colorUnit()) this.say(this.wholeRow(form, s.isLast));
    else if (s.atEnd) this.say([...form.tail, this.deps.source.endOfLine(form.line)]);
    else if (step === 0) this.say(this.openingOf(form));
    else this.say([form.steps[step]!]);
  }

  togglePause(): void {
    if (this.state.phase === 'speaking') {
      this.hush();
      this.set({ phase: 'paused' });
    } else if (this.state.phase === 'paused') {
      void this.say(this.phrases, this.phraseAt);
    }
  }

  tryVoice(): void {
    if (!this.on || !this.voicesReady()) return;
    const row = this.state.row;
    if (row === null) {
      this.say([this.deps.source.sample]);
      return;
    }
    const form = this.formOf(row);
    if (form) this.say([form.head, ...form.steps.slice(0, 2)]);
  }

  prefsChanged(): void {
    if (!this.on) return;
    const wanted = this.deps.prefs().voice;
    const known = wanted !== null && this.state.voices.some((v) => v.id === wanted);
    this.voice = known ? wanted : null;
    if (wanted === null || known) {
      if (this.state.notice === 'voiceGone') this.set({ notice: null });
    } else if (this.state.voices.length > 0) {
      this.set({ notice: 'voiceGone' });
    }
    const row = this.state.row;
    if (row === null) return;
    try {
      this.said = signatureOf(this.deps.source.spoken(row, this.deps.prefs().colors));
    } catch {
      // The row cannot be read: the next look at it reports that.
    }
  }

  onRowsChanged(): void {
    const s = this.state;
    if (!this.on || s.row === null) return;
    const count = this.deps.source.count;
    const still = s.row < count ? this.tryForm(s.row) : null;
    if (still && signatureOf(still) === this.said) {
      this.set({ isLast: s.row === count - 1 });
      return;
    }
    this.hush();
    const row = count === 0 ? null : Math.min(s.row, count - 1);
    const form = row === null ? null : this.tryForm(row);
    const steps = form?.steps.length ?? 0;
    this.said = form ? signatureOf(form) : null;
    this.set({
      phase: 'idle',
      row,
      notice: 'changed',
      steps,
      step: Math.min(s.step, Math.max(0, steps - 1)),
      atEnd: false,
      isLast: row !== null && row === count - 1,
      ...(form ? { line: form.line, kind: form.kind, number: form.number } : {}),
    });
  }

  /** True while a sentence is spoken and for a moment after. */
  voiceBusy(): boolean {
    const out = this.voiceOut;
    return out !== null && (out.until === Infinity || this.now() - out.until <= ECHO_WINDOW_MS);
  }

  /** Whether a heard phrase is only the reader's own voice coming back. */
  echoes(phrase: string): boolean {
    const heard = echoWords(phrase);
    if (heard.length === 0 || !this.voiceBusy()) return false;
    return holdsRun(echoWords(this.voiceOut!.text), heard);
  }

  private voicesReady(): boolean {
    const { phase, voices } = this.state;
    return voices.length > 0 && phase !== 'loading' && phase !== 'noVoices' && phase !== 'off';
  }

  private ready(): boolean {
    return this.on && this.state.row !== null && this.voicesReady();
  }

  private colorUnit(): boolean {
    return this.deps.prefs().unit === 'color';
  }

  private keptNotice(): ReaderNotice | null {
    return this.state.notice === 'voiceGone' ? 'voiceGone' : null;
  }

  private tryForm(index: number): SpokenRow | null {
    try {
      return this.deps.source.spoken(index, this.deps.prefs().colors);
    } catch {
      return null;
    }
  }

  /** The row's spoken form; a row that cannot be read stops the reading with "failed". */
  private formOf(index: number): SpokenRow | null {
    const form = this.tryForm(index);
    if (!form) this.failedRow(index);
    return form;
  }

  private failedRow(index: number): void {
    this.hush();
    this.set({ phase: 'idle', row: index, isLast: index === this.deps.source.count - 1, notice: 'failed' });
  }

  private openingOf(form: SpokenRow): string[] {
    return form.steps.length > 0 ? [form.head, form.steps[0]!] : [form.head, ...form.tail];
  }

  private wholeRow(form: SpokenRow, isLast: boolean): string[] {
    return [form.head, ...form.steps, ...form.tail, ...(isLast ? [this.deps.source.lastLine] : [])];
  }

  private enterRow(index: number, form: SpokenRow, signature: string): void {
    const isLast = index === this.deps.source.count - 1;
    this.said = signature;
    this.set({
      notice: this.keptNotice(),
      row: index,
      kind: form.kind,
      number: form.number,
      line: form.line,
      step: 0,
      steps: form.steps.length,
      atEnd: false,
      isLast,
    });
    this.say(this.colorUnit() ? this.openingOf(form) : this.wholeRow(form, isLast));
  }

  private async findVoices(): Promise<void> {
    const life = this.life;
    let voices: Voice[];
    try {
      voices = await this.deps.speech.voices();
    } catch {
      voices = [];
    }
    if (life !== this.life || !this.on) return;
    if (voices.length === 0) {
      this.set({ phase: 'noVoices', voices: [] });
      return;
    }
    const wanted = this.deps.prefs().voice;
    const known = wanted !== null && voices.some((v) => v.id === wanted);
    this.voice = known ? wanted : null;
    const notice = wanted !== null && !known ? 'voiceGone' : this.state.notice === 'voiceGone' ? null : this.state.notice;
    this.set({ phase: 'idle', voices, notice });
    const { count, current } = this.deps.source;
    if (count === 0) return;
    if (current === null || current < 0 || current >= count) this.deps.source.goTo(0);
    else this.onCurrentChanged(current);
  }

  private hush(): void {
    this.token++;
    this.deps.speech.stop();
  }

  private async say(sentences: string[], from = 0): Promise<void> {
    const token = ++this.token;
    this.phrases = sentences;
    this.phraseAt = from;
    this.set({ phase: 'speaking' });
    const rate = this.deps.prefs().rate;
    for (let i = from; i < sentences.length; i++) {
      if (token !== this.token) return;
      this.phraseAt = i;
      const out = { text: sentences[i]!, until: Infinity };
      this.voiceOut = out;
      let answer: SpeakAnswer;
      try {
        answer = await this.deps.speech.speak(out.text, { voice: this.voice, rate });
      } catch {
        if (this.voiceOut === out) out.until = this.now();
        if (token === this.token && this.on) this.set({ phase: 'idle', notice: 'failed' });
        return;
      }
      if (this.voiceOut === out) out.until = this.now();
      if (answer === 'stopped') {
        if (token === this.token && this.on) this.set({ phase: 'idle' });
        return;
      }
    }
    if (token === this.token && this.on) this.set({ phase: 'idle' });
  }

  private set(patch: Partial<ReaderState>): void {
    this.replace({ ...this.state, ...patch });
  }

  private replace(next: ReaderState): void {
    if (next === this.state) return;
    this.state = next;
    this.subscribers.notify();
  }
}
