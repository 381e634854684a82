// How the clients reach the native side. The real record uses the bridge;
// tests hand the clients a scripted transport with the same shape.
import { Channel, invoke, invokeRaw, listen } from '../bridge';

export type Headers = Record<string, string>;

export interface Transport {
  /** A command with JSON arguments; rejects with the native failure value. */
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  /** A command with a raw body and its small arguments in headers. */
  invokeRaw<T = unknown>(name: string, body: Uint8Array, headers?: Headers): Promise<T>;
  /** Subscribes to a native event; answers the operation that ends it. */
  listen<T = unknown>(event: string, handler: (payload: T) => void): () => void;
  /** An ordered message channel a command argument can carry to the native side. */
  channel<T = unknown>(onMessage: (message: T) => void): MessageChannel;
}

export interface MessageChannel {
  /** The value to pass as the command's argument. */
  readonly arg: unknown;
  close(): void;
}

export const bridgeTransport: Transport = {
  invoke: (name, args = {}) => invoke(name, args),
  invokeRaw: (name, body, headers = {}) => invokeRaw(name, body, headers),
  listen: (event, handler) => listen(event, handler),
  channel(onMessage) {
    const channel = new Channel(onMessage);
    return { arg: channel, close: () => channel.close() };
  },
};

/** The bytes of a typed array or buffer, without copying when possible. */
export function asBytes(data: ArrayBufferView | ArrayBuffer): Uint8Array {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
}

/** A raw answer as bytes; the channel gives a Uint8Array or an ArrayBuffer. */
export function answerBytes(answer: unknown): Uint8Array {
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return asBytes(answer);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error('expected a binary answer');
}
