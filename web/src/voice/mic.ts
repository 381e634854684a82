// Microphone capture for the in-page recognizer: one channel through the
// "quillora-mic-tap" worklet, at 16 kHz when the page can have it.
import type { MicHandle } from './recognizer';
import { TAP_NAME } from './mic-tap';

export interface MicTrack {
  stop(): void;
  addEventListener(type: 'ended', listener: () => void): void;
}
export interface MicStream {
  getTracks(): MicTrack[];
}
export interface MicNode {
  connect(node: MicNode): void;
  disconnect(): void;
  port?: { onmessage: ((event: { data: Float32Array }) => void) | null };
}
export interface MicContext {
  readonly sampleRate: number;
  readonly state: string;
  audioWorklet: { addModule(url: string): Promise<void> };
  createMediaStreamSource(stream: MicStream): MicNode;
  resume(): Promise<void>;
  close(): Promise<void>;
}

export interface MicDeps {
  getUserMedia: ((constraints: unknown) => Promise<MicStream>) | null;
  createContext(options?: { sampleRate: number }): MicContext;
  createTap(context: MicContext): MicNode;
  workletUrl: string;
}

const DENIED = new Set(['NotAllowedError', 'SecurityError', 'NotReadableError']);
const NO_MIC = new Set(['NotFoundError', 'OverconstrainedError']);

export const micFailure = (error: unknown): 'micDenied' | 'noMic' | 'unavailable' => {
  const name = (error as { name?: unknown } | null)?.name;
  return typeof name !== 'string' ? 'unavailable' : DENIED.has(name) ? 'micDenied' : NO_MIC.has(name) ? 'noMic' : 'unavailable';
};

export async function openMic(deps: MicDeps): Promise<MicHandle> {
  if (!deps.getUserMedia) throw 'unavailable';
  let stream: MicStream;
  try {
    stream = await deps.getUserMedia({
      audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      video: false,
    });
  } catch (error) {
    throw micFailure(error);
  }
  const tracks = stream.getTracks();
  let context: MicContext | null = null;
  let source: MicNode;
  let tap: MicNode;
  try {
    try {
      context = deps.createContext({ sampleRate: 16000 });
    } catch {
      context = deps.createContext();
    }
    await context.audioWorklet.addModule(deps.workletUrl);
    source = context.createMediaStreamSource(stream);
    tap = deps.createTap(context);
    source.connect(tap);
    if (context.state === 'suspended') await context.resume();
  } catch {
    for (const t of tracks) t.stop();
    await context?.close().catch(() => undefined);
    throw 'unavailable';
  }
  const ctx = context;
  let closed = false;
  const handle: MicHandle = {
    sampleRate: ctx.sampleRate,
    onChunk: null,
    onEnded: null,
    close() {
      if (closed) return;
      closed = true;
      if (tap.port) tap.port.onmessage = null;
      source.disconnect();
      tap.disconnect();
      for (const t of tracks) t.stop();
      void ctx.close().catch(() => undefined);
    },
  };
  if (tap.port) tap.port.onmessage = (event) => handle.onChunk?.(event.data);
  for (const t of tracks) t.addEventListener('ended', () => !closed && handle.onEnded?.());
  return handle;
}
