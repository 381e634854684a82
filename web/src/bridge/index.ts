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

function deliver(name: string, payload: unknown): void {
  for (const fn of [...(listeners.get(name) ?? [])]) {
    try {
      fn(payload);
    } catch (error) {
      console.error(`[quillora] listener of ${name} failed`, error);
    }
  }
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
  deliver(name, payload);
}

declare global {
  interface Window {
    __quilloraEvent?: (name: string, payload: unknown) => void;
  }
}

if (typeof window !== 'undefined') {
  window.__quilloraEvent = deliver;
}
