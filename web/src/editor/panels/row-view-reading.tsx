/**
 * A row view's reading aloud: its voice host, the reading bar it shows, and
 * the panel keys of the instructions panel while reading.
 */
import type { KeyboardEvent as ReactKeyboardEvent, ReactElement } from 'react';
import { isTextField } from '../../commands';
import type { RowSource } from '../../voice/reader';
import { ReadingBar, useVoiceHost, type VoiceHost } from '../../voice-ui';
import type { EditorController } from '../canvas/controller';
import { readAloudHubOf, textOf, type ReadingView } from '../read-aloud';

const NO_ROWS: RowSource = {
  count: 0,
  current: null,
  goTo: () => undefined,
  spoken: () => {
    throw new RangeError('no rows');
  },
  lastLine: '',
  endOfLine: () => '',
  sample: '',
};

export interface RowViewReading {
  host: VoiceHost | null;
  bar: ReactElement | null;
}

export function useRowViewReading(
  ctl: EditorController,
  view: ReadingView,
  source: RowSource | null,
  rows: unknown,
  acceptsTap?: (target: EventTarget | null) => boolean,
): RowViewReading {
  const host = useVoiceHost({
    services: ctl.props.readAloud,
    key: view,
    text: textOf(ctl),
    source: source ?? NO_ROWS,
    rows,
    allowed: source !== null && source.count > 0 && ctl.props.active !== false,
    acceptsTap,
    onReady: (made) => readAloudHubOf(ctl).attach(view, made),
  });
  const bar = host ? <ReadingBar host={host} t={(k, v) => ctl.t(k, v)} advanced={ctl.props.uiMode === 'advanced'} /> : null;
  return { host, bar };
}

const NEXT = new Set(['n', 'N', 'PageDown', 'ArrowRight', 'ArrowDown']);
const BACK = new Set(['b', 'B', 'PageUp', 'ArrowLeft', 'ArrowUp']);

/** The instructions panel's keys while reading; answers whether the key was taken. */
export function readingKey(host: VoiceHost | null, e: ReactKeyboardEvent): boolean {
  const reader = host?.reader;
  if (!reader?.on || e.ctrlKey || e.metaKey || e.altKey) return false;
  const target = e.target as Element | null;
  if (isTextField(target) || target?.closest?.('select, [data-keys="local"]')) return false;
  let act: (() => void) | null = null;
  if (NEXT.has(e.key)) act = () => reader.next();
  else if (BACK.has(e.key)) act = () => reader.back();
  else if (e.key === 'r' || e.key === 'R') act = () => reader.repeat();
  else if (e.key === 'p' || e.key === 'P') act = () => reader.togglePause();
  else if (e.key === 'Escape') act = () => reader.stop();
  if (!act) return false;
  e.preventDefault();
  e.stopPropagation();
  act();
  return true;
}
