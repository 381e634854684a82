/**
 * The share record a chart editor receives for its tab: a snapshot of the
 * chart's test and follow, rebuilt only when something it shows changed, and
 * the operations the tester-notes view and the written rows call.
 */
import type { ProgressRecord } from '../progress';
import type { NoteKind, NoteReply } from './answers';
import type { ShareStore } from './store';

export interface EditorNote {
  id: string;
  rowIndex: number | null;
  rowN: number | null;
  cell: [number, number] | null;
  kind: NoteKind | null;
  body: string;
  /** The link's label, else the tester's name, else empty. */
  who: string;
  at: string;
  status: 'open' | 'resolved';
  replies: NoteReply[];
  rowChanged: boolean;
  isNew: boolean;
}

export interface EditorShareSnapshot {
  enabled: boolean;
  test: { title: string; testers: number; newCount: number; checking: boolean; notes: EditorNote[] } | null;
  follow: { current: number | null; done: ReadonlySet<number>; rev: number } | null;
}

export const NO_SHARE: EditorShareSnapshot = Object.freeze({ enabled: false, test: null, follow: null });

export interface EditorShareRecord {
  subscribe(listener: () => void): () => void;
  getSnapshot(): EditorShareSnapshot;
  reply(noteId: string, text: string): Promise<boolean>;
  setResolved(noteId: string, resolved: boolean): Promise<boolean>;
  markSeen(): void;
  sendUpdate(): Promise<boolean>;
  manageTesters(): void;
  followOnPhone(): void;
  setCurrentRow(index: number): void;
}

export interface EditorShareDeps {
  store: ShareStore;
  /** The chart's client pattern id, or null when it cannot be shared. */
  clientId(): string | null;
  /** The chart's progress record. */
  progress(): ProgressRecord | null;
  subscribeProgress(listener: () => void): () => void;
  putProgress(record: ProgressRecord): void;
  sendUpdate(clientId: string): Promise<boolean>;
  runCommand(id: 'share.sendToTesters' | 'share.followOnPhone'): void;
  now?: () => number;
}

export const REPLY_LIMIT = 1000;

export function createEditorShareRecord(deps: EditorShareDeps): EditorShareRecord {
  const { store } = deps;
  let snapshot: EditorShareSnapshot = NO_SHARE;
  let key = '';

  const build = (c: string, record: ProgressRecord | null): EditorShareSnapshot => {
    const test = store.test(c);
    const follow = store.follow(c);
    const seen = new Set(test?.seen ?? []);
    return {
      enabled: true,
      test: test && {
        title: test.title,
        testers: test.links.filter((l) => l.revokedAt === null).length,
        newCount: store.newCount(c),
        checking: store.isChecking(c),
        notes: test.notes.map((n) => ({
          id: n.id,
          rowIndex: n.rowIndex,
          rowN: n.rowN,
          cell: n.cell,
          kind: n.kind,
          body: n.body,
          who: n.linkLabel ?? n.testerName ?? '',
          at: n.createdAt,
          status: n.status,
          replies: n.replies,
          rowChanged: store.rowChanged(c, n),
          isNew: !seen.has(n.id),
        })),
      },
      follow: follow && { current: record?.current ?? null, done: new Set(record?.done ?? []), rev: store.version },
    };
  };

  const getSnapshot = (): EditorShareSnapshot => {
    const c = deps.clientId();
    if (!c || !store.enabled) {
      key = '';
      snapshot = NO_SHARE;
      return snapshot;
    }
    const record = deps.progress();
    const next = `${store.version}|${c}|${record?.updatedAt ?? ''}|${record?.current ?? ''}|${record?.done.length ?? ''}`;
    if (next !== key) {
      key = next;
      snapshot = build(c, record);
    }
    return snapshot;
  };

  const withClient = <T>(fallback: T, run: (c: string) => T): T => {
    const c = deps.clientId();
    return c ? run(c) : fallback;
  };

  return {
    subscribe(listener) {
      const a = store.subscribe(listener);
      const b = deps.subscribeProgress(listener);
      return () => {
        a();
        b();
      };
    },
    getSnapshot,
    reply: (noteId, text) =>
      withClient(Promise.resolve(false), async (c) => {
        const body = text.trim().slice(0, REPLY_LIMIT);
        if (body === '') return false;
        return (await store.reply(c, noteId, body)).ok;
      }),
    setResolved: (noteId, resolved) => withClient(Promise.resolve(false), async (c) => (await store.setResolved(c, noteId, resolved)).ok),
    markSeen: () => withClient(undefined, (c) => store.markSeen(c)),
    sendUpdate: () => withClient(Promise.resolve(false), (c) => deps.sendUpdate(c)),
    manageTesters: () => deps.runCommand('share.sendToTesters'),
    followOnPhone: () => deps.runCommand('share.followOnPhone'),
    setCurrentRow(index) {
      withClient(undefined, (c) => {
        if (!store.follow(c)) return;
        const record = deps.progress();
        if (!record || record.current === index || index < 0 || index >= record.total) return;
        deps.putProgress({ ...record, current: index, updatedAt: (deps.now ?? Date.now)() });
      });
    },
  };
}

/** Open notes pinned to each row index, for the row badges. */
export function openNotesByRow(notes: readonly EditorNote[]): Map<number, number> {
  const counts = new Map<number, number>();
  for (const n of notes) if (n.status === 'open' && n.rowIndex !== null) counts.set(n.rowIndex, (counts.get(n.rowIndex) ?? 0) + 1);
  return counts;
}

export type NotePlace =
  | { key: 'share.notes.onCell'; vars: { stitch: number; row: number } }
  | { key: 'share.notes.onStitch'; vars: { n: number; stitch: number } }
  | { key: 'share.notes.onRow'; vars: { n: number } };

/** Where a note is pinned, in the words of the notes view. */
export function notePlace(note: Pick<EditorNote, 'cell' | 'rowN' | 'rowIndex'>, gridRows: number): NotePlace {
  if (note.cell) {
    const [row, col] = note.cell;
    if (note.rowN === null) return { key: 'share.notes.onCell', vars: { stitch: col + 1, row: gridRows - row } };
    return { key: 'share.notes.onStitch', vars: { n: note.rowN, stitch: col + 1 } };
  }
  return { key: 'share.notes.onRow', vars: { n: note.rowN ?? (note.rowIndex ?? 0) + 1 } };
}

/** The label of the button that opens the tester notes. */
export function notesPill(test: NonNullable<EditorShareSnapshot['test']>): { key: string; vars?: { count: number } } {
  if (test.checking) return { key: 'share.notes.checking' };
  if (test.newCount > 0) return { key: 'share.notes.pillNew', vars: { count: test.newCount } };
  return { key: 'share.notes.pill' };
}
