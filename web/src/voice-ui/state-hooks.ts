// The reader's and the listener's state for React, and the command just
// heard by voice while its button stays lit.
import { useEffect, useState, useSyncExternalStore } from 'react';
import type { CommandId, ListenerState, ReaderState } from '../voice';
import type { VoiceHost } from './voice-host';

/** How long the button of a command heard by voice stays lit. */
export const HEARD_HIGHLIGHT_MS = 1000;

export function useReaderState(host: VoiceHost): ReaderState {
  return useSyncExternalStore((l) => host.reader.subscribe(l), () => host.reader.getState());
}

const OFF_LISTENER: ListenerState = Object.freeze({ phase: 'off', failure: null, heard: null, notice: null, holding: false }) as ListenerState;

export function useListenerState(host: VoiceHost): ListenerState {
  const listener = host.listener;
  return useSyncExternalStore(
    (l) => (listener ? listener.subscribe(l) : () => undefined),
    () => (listener ? listener.getState() : OFF_LISTENER),
  );
}

/** The command just acted on by voice, while its button stays lit. */
export function useHeard(state: ListenerState, now: () => number = Date.now): CommandId | null {
  const heard = state.heard;
  const [, redraw] = useState(0);
  const left = heard ? heard.at + HEARD_HIGHLIGHT_MS - now() : 0;
  useEffect(() => {
    if (left <= 0) return;
    const timer = setTimeout(() => redraw((n) => n + 1), left);
    return () => clearTimeout(timer);
  }, [heard, left > 0]);
  return heard && left > 0 ? heard.id : null;
}

