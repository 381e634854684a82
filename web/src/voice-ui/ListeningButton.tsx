// The status bar's "Listening" button: shown while any microphone of the
// window is open; a click closes every one of them.
import { useSyncExternalStore, type ReactElement } from 'react';
import type { MicRegistry } from '../services';

export function ListeningButton({ mics, t }: { mics: MicRegistry; t: (key: string) => string }): ReactElement | null {
  const on = useSyncExternalStore((l) => mics.subscribe(l), () => mics.snapshot());
  if (!on) return null;
  return (
    <button type="button" className="ql-statusbar__listening" title={t('status.listening.title')} onClick={() => mics.stop()}>
      <span aria-hidden="true">● </span>
      {t('status.listening')}
    </button>
  );
}
