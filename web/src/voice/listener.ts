// Voice commands: opens a listen session, filters what was heard and turns
// it into reader actions.
import { isListenReason, type ListenCommand, type ListenEvent, type ListenPane, type ListenReason } from '../services/voice';
import type { ReadAloudSettings } from '../settings/types';
import type { ReaderPhase } from './reader';
import { Subscribers } from './subscribers';

export const COMMAND_IDS = ['next', 'back', 'repeat', 'pause', 'resume', 'stopListening'] as const;
export type CommandId = (typeof COMMAND_IDS)[number];

export const MISS_WINDOW_MS = 30_000;
export const MISSES_FOR_HINT = 3;
export const HOLD_TAIL_MS = 800;

export type ListenerPhase = 'off' | 'starting' | 'listening' | 'failed';

export interface ListenerState {
  phase: ListenerPhase;
  failure: ListenReason | null;
  heard: { id: CommandId; at: number } | null;
  notice: 'miss' | 'quiet' | null;
  holding: boolean;
}

export interface ListenHandle {
  stop(): void;
  flush?(): Promise<void>;
}

export interface ListenerDeps {
  listen: {
    start(lang: string, commands: ListenCommand[], onEvent: (event: ListenEvent) => void): Promise<ListenHandle>;
    openSettings(pane: ListenPane): void;
  };
  reader: {
    readonly on: boolean;
    getState(): { phase: ReaderPhase };
    voiceBusy(): boolean;
    echoes(phrase: string): boolean;
    next(): void;
    back(): void;
    repeat(): void;
    togglePause(): void;
  };
  prefs: () => ReadAloudSettings;
  /** The interface text by key; the phrases come from "readAloud.listen.words.<id>". */
  phrases: (key: string) => string | undefined;
  lang: string;
  quietMinutes: number;
  onListening: (stop: (() => void) | null) => void;
  now?: () => number;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (id: unknown) => void;
}

/** The commands to listen for, each with its phrases; a command without any is left out. */
export function listenCommands(text: (key: string) => string | undefined): ListenCommand[] {
  const out: ListenCommand[] = [];
  for (const id of COMMAND_IDS) {
    const phrases = (text(`readAloud.listen.words.${id}`) ?? '')
      .split('|')
      .map((p) => p.trim().toLowerCase())
      .filter((p) => p !== '');
    if (phrases.length > 0) out.push({ id, phrases });
  }
  return out;
}

const INITIAL: ListenerState = Object.freeze({ phase: 'off', failure: null, heard: null, notice: null, holding: false }) as ListenerState;

const isCommand = (id: string): id is CommandId => (COMMAND_IDS as readonly string[]).includes(id);

export class VoiceCommandListener {
  private state: ListenerState = INITIAL;
  private readonly subscribers = new Subscribers();
  private misses: number[] = [];
  private missHintShown = false;
  private quietTimer: unknown = null;
  private tailTimer: unknown = null;
  private generation = 0;
  private handle: ListenHandle | null = null;
  private readonly now: () => number;
  private readonly setTimer: (fn: () => void, ms: number) => unknown;
  private readonly clearTimer: (id: unknown) => void;
  private readonly stopListening = () => this.stop();

  constructor(private readonly deps: ListenerDeps) {
    this.now = deps.now ?? (() => Date.now());
    this.setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
    this.clearTimer = deps.clearTimer ?? ((id) => clearTimeout(id as ReturnType<typeof setTimeout>));
  }

  getState(): ListenerState {
    return this.state;
  }

  subscribe(listener: () => void): () => void {
    return this.subscribers.add(listener);
  }

  get micOpen(): boolean {
    return this.state.phase === 'starting' || this.state.phase === 'listening';
  }

  get holdMode(): boolean {
    return this.deps.prefs().listenMode === 'hold';
  }

  toggle(): void {
    if (this.micOpen) this.stop();
    else void this.start();
  }

  async start(): Promise<void> {
    if (this.micOpen || !this.deps.reader.on) return;
    const generation = ++this.generation;
    this.cancelTail();
    this.set({ phase: 'starting', failure: null, notice: null });
    let handle: ListenHandle;
    try {
      handle = await this.deps.listen.start(this.deps.lang, listenCommands(this.deps.phrases), (event) => {
        if (generation === this.generation) this.onEvent(event);
      });
    } catch (failure) {
      if (generation === this.generation) this.set({ phase: 'failed', failure: isListenReason(failure) ? failure : 'unavailable' });
      return;
    }
    if (generation !== this.generation) {
      handle.stop();
      return;
    }
    this.handle = handle;
    this.set({ phase: 'listening' });
    this.armQuiet();
  }

  stop(notice: 'quiet' | null = null): void {
    this.generation++;
    this.cancelQuiet();
    this.cancelTail();
    const handle = this.handle;
    this.handle = null;
    this.set({ phase: 'off', holding: false, notice, failure: null });
    handle?.stop();
  }

  retry(): void {
    this.set({ phase: 'off', failure: null });
    if (!this.holdMode) void this.start();
  }

  dismissNotice(): void {
    if (this.state.notice !== null) this.set({ notice: null });
  }

  dispose(): void {
    this.stop();
    this.subscribers.clear();
  }

  holdStart(): void {
    if (!this.holdMode || this.state.holding) return;
    this.cancelTail();
    this.set({ holding: true });
    if (!this.micOpen) void this.start();
  }

  holdEnd(): void {
    if (!this.state.holding) return;
    this.set({ holding: false });
    this.cancelTail();
    this.tailTimer = this.setTimer(() => {
      this.tailTimer = null;
      void this.endHold();
    }, HOLD_TAIL_MS);
  }

  private async endHold(): Promise<void> {
    if (this.state.holding) return;
    const handle = this.handle;
    if (handle?.flush) await handle.flush().catch(() => undefined);
    if (!this.state.holding && this.handle === handle) this.stop();
  }

  private onEvent(event: ListenEvent): void {
    if (event.type === 'ended') {
      this.cancelQuiet();
      const handle = this.handle;
      this.handle = null;
      handle?.stop();
      this.set({ phase: 'failed', failure: isListenReason(event.reason) ? event.reason : 'unavailable', holding: false });
      return;
    }
    const busy = this.deps.reader.voiceBusy();
    if (event.type === 'missed') {
      if (!busy) this.miss();
      return;
    }
    if (event.type !== 'heard') return;
    const lenient = busy && (event.id === 'pause' || event.id === 'stopListening');
    const needHigh = !lenient && (this.deps.prefs().listenSensitivity === 'strict' || busy);
    const sure = event.confidence === 'high' || (event.confidence === 'medium' && !needHigh);
    if (!sure) {
      if (!busy) this.miss();
      return;
    }
    if (!isCommand(event.id)) return;
    if (this.deps.reader.echoes(event.phrase)) return;
    this.act(event.id);
  }

  private miss(): void {
    const now = this.now();
    this.misses = [...this.misses.filter((t) => now - t < MISS_WINDOW_MS), now];
    if (this.misses.length >= MISSES_FOR_HINT && !this.missHintShown) {
      this.missHintShown = true;
      this.set({ notice: 'miss' });
    }
  }

  private act(id: CommandId): void {
    this.misses = [];
    this.missHintShown = false;
    this.set({ heard: { id, at: this.now() }, notice: null });
    this.armQuiet();
    const reader = this.deps.reader;
    const phase = reader.getState().phase;
    switch (id) {
      case 'next':
        return reader.next();
      case 'back':
        return reader.back();
      case 'repeat':
        return reader.repeat();
      case 'pause':
        if (phase === 'speaking') reader.togglePause();
        return;
      case 'resume':
        if (phase === 'paused') reader.togglePause();
        else if (phase === 'idle') reader.repeat();
        return;
      case 'stopListening':
        return this.stop();
    }
  }

  private armQuiet(): void {
    this.cancelQuiet();
    if (this.holdMode) return;
    this.quietTimer = this.setTimer(() => {
      this.quietTimer = null;
      if (this.state.phase === 'listening') this.stop('quiet');
    }, this.deps.quietMinutes * 60_000);
  }

  private cancelQuiet(): void {
    if (this.quietTimer !== null) this.clearTimer(this.quietTimer);
    this.quietTimer = null;
  }

  private cancelTail(): void {
    if (this.tailTimer !== null) this.clearTimer(this.tailTimer);
    this.tailTimer = null;
  }

  private set(patch: Partial<ListenerState>): void {
    const wasOpen = this.micOpen;
    this.state = { ...this.state, ...patch };
    const open = this.micOpen;
    if (open !== wasOpen) this.deps.onListening(open ? this.stopListening : null);
    this.subscribers.notify();
  }
}
