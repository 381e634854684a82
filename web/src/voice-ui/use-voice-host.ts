// A row view's voice host for React: made once per view, told when the
// current row, the rows or the settings change, and stopped when the view
// may no longer read.
import { useEffect, useRef, useState } from 'react';
import type { RowSource } from '../voice/reader';
import { isReadAloudServices, VoiceHost, type VoiceHostOptions } from './voice-host';

export interface VoiceHostInput {
  /** The editor's `readAloud` input; without it there is no reader. */
  services: unknown;
  key: string;
  text: (key: string) => string | undefined;
  /** The view's rows as they are now; read through on every use. */
  source: RowSource;
  /** Changes identity whenever the rows are written again. */
  rows: unknown;
  /** The view may read: it has rows and its tab is active. */
  allowed: boolean;
  acceptsTap?: VoiceHostOptions['acceptsTap'];
  /** Called once the host exists (the toggle command waits for it). */
  onReady?: (host: VoiceHost) => (() => void) | void;
}

/** A source whose every read goes to the latest one the view gave. */
function liveSource(ref: { current: RowSource }): RowSource {
  return {
    get count() {
      return ref.current.count;
    },
    get current() {
      return ref.current.current;
    },
    goTo: (i) => ref.current.goTo(i),
    get next() {
      const own = ref.current.next;
      return own ? () => own.call(ref.current) : undefined;
    },
    spoken: (i, colors) => ref.current.spoken(i, colors),
    get lastLine() {
      return ref.current.lastLine;
    },
    endOfLine: (line) => ref.current.endOfLine(line),
    get sample() {
      return ref.current.sample;
    },
  };
}

export function useVoiceHost(input: VoiceHostInput): VoiceHost | null {
  const sourceRef = useRef(input.source);
  sourceRef.current = input.source;
  const inputRef = useRef(input);
  inputRef.current = input;
  const services = isReadAloudServices(input.services) ? input.services : null;
  const [host, setHost] = useState<VoiceHost | null>(null);
  const present = services !== null;
  useEffect(() => {
    if (!present) return;
    const svc = () => (isReadAloudServices(inputRef.current.services) ? inputRef.current.services : services!);
    const made = new VoiceHost({
      // The services object may be made anew on each render: read the latest.
      services: {
        speech: { voices: () => svc().speech.voices(), speak: (t, o) => svc().speech.speak(t, o), stop: () => svc().speech.stop() },
        prefs: () => svc().prefs(),
        onPrefs: (p) => svc().onPrefs(p),
        get os() {
          return svc().os;
        },
        listen: services!.listen ? { start: (l, c, e) => svc().listen!.start(l, c, e), openSettings: (p) => svc().listen?.openSettings(p) } : undefined,
        voice: services!.voice,
        onListening: (k, stop) => svc().onListening(k, stop),
      },
      source: liveSource(sourceRef),
      text: (k) => inputRef.current.text(k),
      key: input.key,
      acceptsTap: (target) => inputRef.current.acceptsTap?.(target) ?? true,
    });
    setHost(made);
    const done = inputRef.current.onReady?.(made);
    return () => {
      done?.();
      made.dispose();
      setHost(null);
    };
    // The host lives as long as the view, its services present.
  }, [present, input.key]);
  const current = input.source.current;
  useEffect(() => {
    if (host?.reader.on && current !== null) host.reader.onCurrentChanged(current);
  }, [host, current]);
  useEffect(() => {
    host?.reader.onRowsChanged();
  }, [host, input.rows]);
  const prefs = services?.prefs();
  useEffect(() => {
    host?.reader.prefsChanged();
  }, [host, prefs]);
  useEffect(() => {
    if (host && !input.allowed && host.reader.on) host.reader.stop();
  }, [host, input.allowed]);
  return host;
}
