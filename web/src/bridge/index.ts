// The only web code that talks to the native side. Every command is a
// same-origin POST to /ipc/<name>; events arrive through a function the
// native side calls with the event name and payload as arguments.

export type CommandHeaders = Record<string, string>;

/** What a command answers: parsed JSON, or the raw bytes of a binary answer. */
export type CommandAnswer = unknown;

const IPC_PREFIX = '/ipc/';

async function readAnswer(response: Response): Promise<unknown> {
  const type = response.headers.get('content-type') ?? '';
  if (type.startsWith('application/octet-stream')) {
    return new Uint8Array(await response.arrayBuffer());
  }
  const text = await response.text();
  if (text === '') return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

async function send(name: string, init: RequestInit): Promise<unknown> {
  const response = await fetch(IPC_PREFIX + encodeURIComponent(name), { method: 'POST', ...init });
  const answer = await readAnswer(response);
  // A failure answer rejects with the command's own failure value.
  if (!response.ok) throw answer;
  return answer;
}

/** Calls a command with JSON arguments. Rejects with the command's failure value. */
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return send(name, {
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(args),
  }) as Promise<T>;
}

const CHANNEL_PREFIX = '__quillora_channel__:';
const channels = new Map<number, { receive(index: number, message: unknown): void }>();
let nextChannelId = 1;

/**
 * An ordered message channel from a native command to a page callback. Pass it
 * as a command argument; messages reach `onmessage` in the order sent.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  #next = 0;
  #early = new Map<number, T>();

  constructor(onmessage: (message: T) => void = () => {}) {
    this.id = nextChannelId++;
    this.onmessage = onmessage;
    channels.set(this.id, this as { receive(index: number, message: unknown): void });
  }

  /** @internal Takes message number `index`; delivers every message now in order. */
  receive(index: number, message: T): void {
    if (index < this.#next) return;
    this.#early.set(index, message);
    while (this.#early.has(this.#next)) {
      const m = this.#early.get(this.#next) as T;
      this.#early.delete(this.#next);
      this.#next += 1;
      try {
        this.onmessage(m);
      } catch (error) {
        console.error('[quillora] channel callback failed', error);
      }
    }
  }

  /** Stops delivery; later messages are dropped. */
  close(): void {
    channels.delete(this.id);
  }

  toJSON(): string {
    return CHANNEL_PREFIX + this.id;
  }
}

function deliverChannel(envelope: { id: number; index: number; message: unknown }): void {
  channels.get(envelope.id)?.receive(envelope.index, envelope.message);
}

/** Calls a command with a raw body and its small arguments in request headers. */
export function invokeRaw<T = unknown>(
  name: string,
  body: Uint8Array | ArrayBuffer,
  headers: CommandHeaders = {},
): Promise<T> {
  return send(name, {
    headers: { 'content-type': 'application/octet-stream', ...headers },
    body: body as BodyInit,
  }) as Promise<T>;
}

type Listener = (payload: unknown) => void;
const listeners = new Map<string, Set<Listener>>();

/** Delivers to the listeners of `name`; answers whether the page listens for it at all. */
function deliver(name: string, payload: unknown): boolean {
  const current = [...(listeners.get(name) ?? [])];
  for (const fn of current) {
    try {
      fn(payload);
    } catch (error) {
      console.error(`[quillora] listener of ${name} failed`, error);
    }
  }
  return current.length > 0;
}

/** Listens for an event of the native side (or of emit); returns the unlisten function. */
export function listen<T = unknown>(name: string, callback: (payload: T) => void): () => void {
  let set = listeners.get(name);
  if (!set) {
    set = new Set();
    listeners.set(name, set);
  }
  const fn = callback as Listener;
  set.add(fn);
  return () => {
    set.delete(fn);
  };
}

/** Delivers an event to this page's own listeners. */
export function emit(name: string, payload: unknown): void {
  void deliver(name, payload);
}

/** The bridge as test scripts reach it (builds with test hooks only). */
export interface TestBridge {
  invoke(name: string, args?: Record<string, unknown> | Uint8Array | ArrayBuffer, options?: { headers?: CommandHeaders }): Promise<unknown>;
  listen(name: string, callback: (payload: unknown) => void): () => void;
  Channel: typeof Channel;
}

declare global {
  interface Window {
    __quilloraEvent?: (name: string, payload: unknown) => boolean;
    __quilloraChannel?: (envelope: { id: number; index: number; message: unknown }) => void;
    __quilloraTestBuild?: boolean;
    __quillora?: TestBridge;
  }
}

export function installBridge(target: Window): void {
  target.__quilloraEvent = deliver;
  target.__quilloraChannel = deliverChannel;
  // The shell marks pages of builds with test hooks before any page script runs.
  if (target.__quilloraTestBuild) {
    target.__quillora = {
      invoke: (name, args, options) =>
        args instanceof Uint8Array || args instanceof ArrayBuffer
          ? invokeRaw(name, args, options?.headers)
          : invoke(name, args ?? {}),
      listen,
      Channel,
    };
  }
}

if (typeof window !== 'undefined') installBridge(window);
