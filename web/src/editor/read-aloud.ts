/**
 * Reading rows aloud in the editor: the two row views' rows as the reader
 * sees them, and the hub through which the editor's commands find the view
 * that is reading.
 */
import { spokenEndOf, spokenLastRow, spokenRow, spokenWording, type SpokenWording } from '../instructions';
import { place } from '../progress';
import type { RowSource } from '../voice/reader';
import type { VoiceHost } from '../voice-ui';
import type { EditorController } from './canvas/controller';
import type { InstructionRows } from './panels/instructions-view';
import type { ProgressSession } from './progress-session';

export type ReadingView = 'instructions' | 'progress';

/** The interface text of a key, or undefined where the table has none. */
export const textOf = (ctl: EditorController) => (key: string): string | undefined => {
  const value = ctl.t(key);
  return value === key ? undefined : value;
};

function rowsSource(rows: InstructionRows, say: SpokenWording, current: number | null, goTo: (i: number) => void, next?: () => void): RowSource {
  return {
    count: rows.count,
    current,
    goTo,
    ...(next ? { next } : {}),
    spoken: (i, colors) => {
      const row = rows.plan.rows[i];
      if (!row) throw new RangeError(`no row ${i}`);
      return spokenRow(rows.plan, row, { colors, say, wording: rows.wording });
    },
    lastLine: spokenLastRow(say),
    endOfLine: (line) => spokenEndOf(line, say),
    sample: say.say('sample'),
  };
}

/** The instructions panel's rows: its current row is the one marked on the chart. */
export function instructionsRowSource(ctl: EditorController, rows: InstructionRows, current: number, select: (i: number) => void): RowSource {
  return rowsSource(rows, spokenWording(textOf(ctl)), current >= 0 ? current : null, select);
}

/** The progress tracker's rows: its place is the current row, and it moves on its own. */
export function progressRowSource(ctl: EditorController, session: ProgressSession): RowSource | null {
  const rows = session.instructionRows;
  const record = session.tracker?.record;
  if (!rows || !record) return null;
  const at = place(record);
  return rowsSource(rows, spokenWording(textOf(ctl)), at === null ? null : Math.min(at, rows.count - 1), (i) => session.goTo(i), () => session.next());
}

/** Where the editor's commands find the views that can read. */
export class ReadAloudHub {
  private readonly hosts = new Map<ReadingView, VoiceHost>();
  /** The toggle opened the instructions panel: reading starts once it is there. */
  private startWhenMounted = false;

  attach(view: ReadingView, host: VoiceHost): () => void {
    this.hosts.set(view, host);
    if (view === 'instructions' && this.startWhenMounted) {
      this.startWhenMounted = false;
      host.reader.start();
    }
    return () => {
      if (this.hosts.get(view) === host) this.hosts.delete(view);
    };
  }

  host(view: ReadingView): VoiceHost | null {
    return this.hosts.get(view) ?? null;
  }

  /** The view that is reading now, the instructions panel first. */
  reading(): VoiceHost | null {
    for (const view of ['instructions', 'progress'] as const) {
      const host = this.hosts.get(view);
      if (host?.reader.on) return host;
    }
    return null;
  }

  /** The view whose microphone a command means: the reading one, else the instructions panel's. */
  listening(): VoiceHost | null {
    return this.reading() ?? this.hosts.get('instructions') ?? this.hosts.get('progress') ?? null;
  }

  startOnMount(): void {
    this.startWhenMounted = true;
  }
}

const hubs = new WeakMap<EditorController, ReadAloudHub>();

export function readAloudHubOf(ctl: EditorController): ReadAloudHub {
  let hub = hubs.get(ctl);
  if (!hub) {
    hub = new ReadAloudHub();
    hubs.set(ctl, hub);
  }
  return hub;
}
