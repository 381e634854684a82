// The in-page recognizer: a worker runs the speech recognizer over the
// microphone, with a grammar of the command phrases; this side manages the
// worker, the model and one session at a time, and matches the results.
import { isListenReason, type ListenCommand, type ListenEvent, type ListenPane, type ListenService, type ListenSession } from '../services/voice';
import { grammarOf, matchResult, type HeardWord } from './command-match';

export const IDLE_UNLOAD_MS = 300_000;
export const LOAD_TIMEOUT_MS = 60_000;
export const FLUSH_TIMEOUT_MS = 1_500;

export type PageToWorker =
  | { type: 'load'; wasm: ArrayBuffer; model: ArrayBuffer }
  | { type: 'open'; session: number; sampleRate: number; grammar: string[] }
  | { type: 'audio'; session: number; samples: Float32Array }
  | { type: 'flush'; session: number }
  | { type: 'close'; session: number };

export type WorkerToPage =
  | { type: 'loaded' }
  | { type: 'opened'; session: number }
  | { type: 'flushed'; session: number }
  | { type: 'result'; session: number; text: string; words: HeardWord[] }
  | { type: 'error'; stage: 'load' | 'open' | 'audio'; message: string; session?: number };

export interface RecognizerWorker {
  postMessage(message: PageToWorker, transfer?: Transferable[]): void;
  onmessage: ((event: { data: WorkerToPage }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  terminate(): void;
}

export interface MicHandle {
  readonly sampleRate: number;
  onChunk: ((samples: Float32Array) => void) | null;
  onEnded: (() => void) | null;
  close(): void;
}

export interface RecognizerDeps {
  createWorker(): RecognizerWorker;
  /** The recognizer's WebAssembly bytes. */
  loadWasm(): Promise<ArrayBuffer>;
  /** The speech model's bytes, verified by the native side. */
  loadModel(): Promise<ArrayBuffer>;
  openMic(): Promise<MicHandle>;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (id: unknown) => void;
}

interface Waiting {
  resolve(): void;
  reject(reason: string): void;
}

interface ActiveSession {
  id: number;
  mic: MicHandle;
  commands: ListenCommand[];
  onEvent: (event: ListenEvent) => void;
}

const asReason = (failure: unknown): string => (isListenReason(failure) ? failure : 'unavailable');

export class VoskRecognizer {
  private worker: RecognizerWorker | null = null;
  private ready: Promise<void> | null = null;
  private readonly waiting = new Map<string, Waiting>();
  private sessionId = 0;
  private active: ActiveSession | null = null;
  private idleTimer: unknown = null;
  private readonly setTimer: (fn: () => void, ms: number) => unknown;
  private readonly clearTimer: (id: unknown) => void;

  constructor(private readonly deps: RecognizerDeps) {
    this.setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
    this.clearTimer = deps.clearTimer ?? ((id) => clearTimeout(id as ReturnType<typeof setTimeout>));
  }

  /** Whether the worker and model are in memory (for tests and the idle timer). */
  get loaded(): boolean {
    return this.worker !== null;
  }

  async start(commands: ListenCommand[], onEvent: (event: ListenEvent) => void): Promise<Required<Pick<ListenSession, 'stop' | 'flush'>>> {
    const id = ++this.sessionId;
    this.closeActive();
    this.cancelIdle();
    let mic: MicHandle | null = null;
    try {
      try {
        await this.ensureLoaded();
      } catch (failure) {
        throw asReason(failure);
      }
      if (id !== this.sessionId) throw 'unavailable';
      mic = await this.deps.openMic().catch((failure) => {
        throw asReason(failure);
      });
      if (id !== this.sessionId || !this.worker) throw 'unavailable';
      const opened = this.wait(`open:${id}`);
      this.worker.postMessage({ type: 'open', session: id, sampleRate: mic.sampleRate, grammar: grammarOf(commands) });
      await opened.catch(() => {
        throw 'unavailable';
      });
      if (id !== this.sessionId || !this.worker) throw 'unavailable';
    } catch (failure) {
      mic?.close();
      if (id === this.sessionId && this.ready) this.armIdle();
      throw failure;
    }
    const session: ActiveSession = { id, mic, commands, onEvent };
    this.active = session;
    mic.onChunk = (samples) => {
      if (this.active === session) this.worker?.postMessage({ type: 'audio', session: id, samples }, [samples.buffer]);
    };
    mic.onEnded = () => {
      if (this.active === session) this.endActive('noMic');
    };
    let stopped = false;
    return {
      flush: async () => {
        if (stopped || this.active !== session || !this.worker) return;
        const key = `flush:${id}`;
        const flushed = this.wait(key);
        this.worker.postMessage({ type: 'flush', session: id });
        let timer: unknown = null;
        const late = new Promise<void>((resolve) => {
          timer = this.setTimer(() => {
            this.waiting.delete(key);
            resolve();
          }, FLUSH_TIMEOUT_MS);
        });
        await Promise.race([flushed.catch(() => undefined), late]);
        this.clearTimer(timer);
      },
      stop: () => {
        if (stopped) return;
        stopped = true;
        if (this.active === session) this.closeActive();
      },
    };
  }

  private ensureLoaded(): Promise<void> {
    if (this.ready) return this.ready;
    const load = this.load();
    this.ready = load;
    load.catch(() => {
      if (this.ready === load) this.unload();
    });
    return load;
  }

  private async load(): Promise<void> {
    const [wasmRead, modelRead] = await Promise.allSettled([this.deps.loadWasm(), this.deps.loadModel()]);
    // A missing model is the failure the user can mend (by reinstalling), so it is told first.
    if (modelRead.status === 'rejected') throw modelRead.reason;
    if (wasmRead.status === 'rejected') throw wasmRead.reason;
    const wasm = wasmRead.value;
    const model = modelRead.value;
    const worker = this.deps.createWorker();
    this.worker = worker;
    worker.onmessage = (event) => this.onMessage(event.data);
    worker.onerror = () => {
      for (const [key, w] of [...this.waiting]) {
        this.waiting.delete(key);
        w.reject('unavailable');
      }
      if (this.active) this.endActive('unavailable');
      this.unload();
    };
    const loaded = this.wait('load');
    worker.postMessage({ type: 'load', wasm, model }, [wasm, model]);
    let timer: unknown = null;
    const timeout = new Promise<never>((_, reject) => {
      timer = this.setTimer(() => reject('unavailable'), LOAD_TIMEOUT_MS);
    });
    try {
      await Promise.race([loaded, timeout]);
    } finally {
      this.clearTimer(timer);
      this.waiting.delete('load');
    }
  }

  private unload(): void {
    this.cancelIdle();
    this.worker?.terminate();
    this.worker = null;
    this.ready = null;
  }

  private wait(key: string): Promise<void> {
    return new Promise<void>((resolve, reject) => this.waiting.set(key, { resolve, reject }));
  }

  private settle(key: string, failure?: string): void {
    const w = this.waiting.get(key);
    if (!w) return;
    this.waiting.delete(key);
    if (failure === undefined) w.resolve();
    else w.reject(failure);
  }

  private onMessage(message: WorkerToPage): void {
    if (!message || typeof message !== 'object') return;
    switch (message.type) {
      case 'loaded':
        return this.settle('load');
      case 'opened':
        return this.settle(`open:${message.session}`);
      case 'flushed':
        return this.settle(`flush:${message.session}`);
      case 'error':
        if (message.stage === 'load') return this.settle('load', 'unavailable');
        if (message.stage === 'open' && message.session !== undefined) return this.settle(`open:${message.session}`, 'unavailable');
        if (this.active && this.active.id === message.session) this.endActive('unavailable');
        return;
      case 'result': {
        const session = this.active;
        if (!session || session.id !== message.session) return;
        const event = matchResult(message.text, Array.isArray(message.words) ? message.words : [], session.commands);
        if (event) session.onEvent(event);
        return;
      }
    }
  }

  private closeActive(): void {
    const session = this.active;
    if (!session) return;
    this.active = null;
    session.mic.onChunk = null;
    session.mic.onEnded = null;
    session.mic.close();
    this.worker?.postMessage({ type: 'close', session: session.id });
    this.armIdle();
  }

  private endActive(reason: string): void {
    const session = this.active;
    if (!session) return;
    this.closeActive();
    session.onEvent({ type: 'ended', reason });
  }

  private armIdle(): void {
    this.cancelIdle();
    this.idleTimer = this.setTimer(() => {
      this.idleTimer = null;
      if (!this.active) this.unload();
    }, IDLE_UNLOAD_MS);
  }

  private cancelIdle(): void {
    if (this.idleTimer !== null) this.clearTimer(this.idleTimer);
    this.idleTimer = null;
  }
}

/** The listen service over the in-page recognizer. */
export function inPageListenService(recognizer: VoskRecognizer, openSettings: (pane: ListenPane) => Promise<void>): ListenService {
  return {
    available: async () => 'vosk',
    async start(lang, commands, onEvent) {
      if (!lang.toLowerCase().startsWith('en')) throw 'languageMissing';
      const session = await recognizer.start(commands, onEvent);
      return { engine: 'vosk', flush: session.flush, stop: session.stop };
    },
    openSettings,
  };
}

/** The model loader over `voice_model_read`: a missing or damaged model asks for a reinstall. */
export function modelLoader(read: () => Promise<unknown>): () => Promise<ArrayBuffer> {
  return async () => {
    let bytes: unknown;
    try {
      bytes = await read();
    } catch (failure) {
      throw failure === 'missing' || failure === 'damaged' ? 'reinstall' : 'unavailable';
    }
    if (!(bytes instanceof Uint8Array)) throw 'unavailable';
    return bytes.buffer.byteLength === bytes.byteLength ? (bytes.buffer as ArrayBuffer) : (bytes.slice().buffer as ArrayBuffer);
  };
}
