// The microphone button: held to talk in hold mode (pointer, Space or
// Enter), else a click opens or closes the microphone.
import type { KeyboardEvent, PointerEvent, ReactElement } from 'react';
import { useListenerState } from './state-hooks';
import { micLabel, type Translate } from './texts';
import type { VoiceHost } from './voice-host';

const HOLD_KEYS = new Set([' ', 'Enter']);

export function MicButton({ host, t, lit }: { host: VoiceHost; t: Translate; lit: boolean }): ReactElement | null {
  const listener = host.listener;
  const state = useListenerState(host);
  if (!listener) return null;
  const hold = listener.holdMode;
  const open = state.phase === 'starting' || state.phase === 'listening';
  const label = micLabel(t, hold, open);
  const className = `ql-reading__btn ql-reading__mic${open ? ' ql-reading__mic--open' : ''}${lit ? ' ql-reading__btn--heard' : ''}`;
  if (!hold) {
    return (
      <button type="button" className={className} aria-pressed={open} onClick={() => listener.toggle()}>
        {label}
      </button>
    );
  }
  const end = () => listener.holdEnd();
  return (
    <button
      type="button"
      className={className}
      aria-pressed={state.holding}
      onPointerDown={(e: PointerEvent<HTMLButtonElement>) => {
        if (!e.isPrimary || e.button !== 0) return;
        e.preventDefault();
        e.currentTarget.setPointerCapture?.(e.pointerId);
        listener.holdStart();
      }}
      onPointerUp={end}
      onPointerCancel={end}
      onLostPointerCapture={end}
      onKeyDown={(e: KeyboardEvent<HTMLButtonElement>) => {
        if (!HOLD_KEYS.has(e.key)) return;
        e.preventDefault();
        e.stopPropagation();
        if (!e.repeat) listener.holdStart();
      }}
      onKeyUp={(e: KeyboardEvent<HTMLButtonElement>) => {
        if (!HOLD_KEYS.has(e.key)) return;
        e.preventDefault();
        e.stopPropagation();
        end();
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      {label}
    </button>
  );
}
