// @vitest-environment jsdom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { insertRows, noStitchMark, setCraft } from '../../../src/core';
import { ProgressPanel } from '../../../src/editor/panels/ProgressPanel';
import { outcomeNow } from '../../../src/editor/panels/instructions-view';
import { NotesMergeKeys, writeNotes } from '../../../src/editor/panels/NotesPanel';
import { progressCommands } from '../../../src/editor/commands/progress-commands';
import { ProgressSession } from '../../../src/editor/progress-session';
import { ProgressStore } from '../../../src/progress';
import { columnTag } from '../../../src/editor/canvas/surroundings';
import { linkPieceTags, PIECE_TAGS_DELAY_MS, pieceTagOf } from '../../../src/editor/canvas/piece-tags';
import { chart, rig, type Rig } from './harness';
import { panelHost } from './panel-host';

const panels = panelHost();

interface Tracking extends Rig {
  store: ProgressStore;
  session: ProgressSession;
  overlays: unknown[];
  el: HTMLElement;
  run(id: string, args?: Record<string, unknown>): void;
}

/** A knitted chart of `rows` rows with two colours, tracked under the key "/c.qlc", its progress view shown. */
function tracking(rows = 3, craft: 'knitStranded' | 'tapestry' = 'knitStranded'): Tracking {
  const pattern = chart({ craft, cols: 4, rows });
  pattern.cells.fill(1);
  pattern.cells[0] = 2;
  const store = new ProgressStore(null);
  const r = rig({ pattern, props: { progressStore: store, progressSubject: { key: '/c.qlc', name: 'c' }, instructionFormatDefault: undefined } });
  const session = new ProgressSession(r.ctl);
  r.ctl.setProps({ ...r.ctl.props, progress: session });
  const overlays: unknown[] = [];
  (r.renderer as unknown as { setProgress: (p: unknown) => void }).setProgress = (p) => overlays.push(p);
  session.connect();
  const commands = progressCommands(r.ctl, { isCanvasFocused: () => true });
  const run = (id: string, args?: Record<string, unknown>) => commands.find((c) => c.id === id)!.run(args);
  act(() => run('progress.toggle'));
  const el = panels.show(<ProgressPanel ctl={r.ctl} run={() => {}} enabled={() => true} />);
  return { ...r, store, session, overlays, el, run };
}

const buttonNamed = (el: HTMLElement, name: string) => [...el.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent) === name);

describe('tracking progress on a chart', () => {
  it('marks rows by the keys, shows them on the chart and turns Next into Done on the last row', () => {
    const p = tracking(3);
    expect(p.ctl.trackingHolds()).toBe(true);
    act(() => {
      p.run('progress.next');
      p.run('progress.next');
    });
    expect(p.store.get('/c.qlc')).toMatchObject({ done: [0, 1], current: 2 });
    expect(p.overlays.at(-1)).toMatchObject({ unit: 'rows', current: expect.any(Number) });
    expect(p.el.textContent).toContain('3 of 3 · 67%');
    act(() => p.run('progress.next'));
    expect(buttonNamed(p.el, 'Done')).toBeDefined();
    expect(p.el.querySelectorAll('[role="option"] .ql-progress__check')).toHaveLength(3);
    act(() => p.run('progress.back'));
    expect(p.store.get('/c.qlc')?.done).toEqual([0, 1]);
    act(() => p.run('progress.first'));
    expect(p.store.get('/c.qlc')?.current).toBe(0);
    act(() => p.run('progress.last'));
    expect(p.store.get('/c.qlc')?.current).toBe(2);
    // Undo and Redo act on progress while tracking holds the chart.
    act(() => p.ctl.undo());
    expect(p.store.get('/c.qlc')?.done).toEqual([0, 1, 2]);
    act(() => p.ctl.redo());
    expect(p.store.get('/c.qlc')?.done).toEqual([0, 1]);
  });

  it('goes to the tapped row, and refuses edits with the tracking message', () => {
    const p = tracking(4);
    const row = (i: number) => p.session.instructionRows!.plan.rows[i]!;
    act(() => p.session.tap({ col: 1, row: row(2).chartRow! }));
    expect(p.store.get('/c.qlc')?.current).toBe(2);
    act(() => {
      p.ctl.perform(insertRows(0), 'Insert rows');
    });
    expect(p.toasts.map((t) => t.message)).toContain('Track progress is on — leave it to edit');
    expect(p.doc.pattern.grid.rows).toBe(4);
  });

  it('starts over with the count of unmarked rows and an Undo', () => {
    const p = tracking(3);
    act(() => {
      p.run('progress.next');
      p.run('progress.next');
    });
    act(() => buttonNamed(p.el, 'Start over')!.click());
    const toast = p.toasts.at(-1)!;
    expect(toast.message).toBe('Started over — 2 rows unmarked');
    expect(p.store.get('/c.qlc')).toBeNull();
    act(() => toast.action!.run());
    expect(p.store.get('/c.qlc')?.done).toEqual([0, 1]);
  });

  it('opens on an instructions row with "Start tracking from here"', () => {
    const p = tracking(5);
    act(() => p.ctl.store.set({ progressOpen: false }));
    act(() => p.run('progress.trackFromHere', { row: 3 }));
    expect(p.ctl.store.get().progressOpen).toBe(true);
    expect(p.store.get('/c.qlc')?.current).toBe(3);
  });
});

describe('progress following chart edits', () => {
  /** Tracks rows 1 and 2 as done, then leaves the view so the chart can be edited. */
  function worked(): Tracking {
    const p = tracking(4);
    act(() => {
      p.run('progress.next');
      p.run('progress.next');
    });
    act(() => p.ctl.store.set({ progressOpen: false }));
    return p;
  }

  it('keeps worked rows marked when a row goes in above them, and undo and redo carry the record', () => {
    const p = worked();
    const chartRowsDone = () => {
      const outcome = outcomeNow(p.doc.pattern);
      if (outcome.kind !== 'rows') throw new Error('no rows');
      return p.store.get('/c.qlc')!.done.map((i) => outcome.rows.plan.rows[i]!.chartRow);
    };
    const before = p.store.get('/c.qlc')!;
    const workedRows = chartRowsDone();
    // Knitting is worked from the bottom: a row put in at the bottom comes before the worked ones.
    act(() => {
      p.doc.execute(insertRows(4));
    });
    const after = p.store.get('/c.qlc')!;
    expect(after.total).toBe(5);
    expect(after.done).toEqual(before.done.map((i) => i + 1));
    expect(chartRowsDone()).toEqual(workedRows);
    expect(p.toasts.some((t) => t.message.startsWith('Tracking was reset'))).toBe(false);
    act(() => void p.doc.undo());
    expect(p.store.get('/c.qlc')).toMatchObject({ total: 4, done: before.done });
    act(() => void p.doc.redo());
    expect(p.store.get('/c.qlc')).toMatchObject({ total: 5, done: after.done });
    // The next edit after an undo and redo still carries the record.
    act(() => {
      p.doc.execute(insertRows(5));
    });
    expect(p.store.get('/c.qlc')).toMatchObject({ total: 6, done: after.done.map((i) => i + 1) });
    expect(chartRowsDone()).toEqual(workedRows);
  });

  it('clears tracking when the craft changes, with the toast whose Undo restores both', () => {
    const p = worked();
    act(() => {
      p.doc.execute(setCraft('tapestry'));
    });
    const toast = p.toasts.find((t) => t.message.startsWith('Tracking was reset'))!;
    expect(toast.message).toBe('Tracking was reset because these chart changes cannot be matched to your worked rows. Undo restores the chart and your tracking together.');
    expect(p.store.get('/c.qlc')).toBeNull();
    act(() => toast.action!.run());
    expect(p.doc.pattern.craft).toBe('knitStranded');
    expect(p.store.get('/c.qlc')?.done).toEqual([0, 1]);
  });
});

describe('chart notes', () => {
  it('merges typing into one step until a pause of more than a second or a change of focus', () => {
    const r = rig({ pattern: chart() });
    let now = 0;
    const keys = new NotesMergeKeys(() => now);
    const type = (text: string, gapMs: number) => {
      for (const ch of text) {
        now += gapMs;
        writeNotes(r.ctl, r.doc.pattern.meta.notes + ch, keys.next());
      }
    };
    type('One sentence.', 120);
    expect(r.labels()).toEqual(['Changed chart details']);
    r.doc.undo();
    expect(r.doc.pattern.meta.notes).toBe('');

    type('two', 100);
    now += 2000;
    type(' words', 100);
    expect(r.labels()).toEqual(['Changed chart details', 'Changed chart details']);
    r.doc.undo();
    expect(r.doc.pattern.meta.notes).toBe('two');

    keys.breakGroup();
    type('!', 10);
    expect(r.labels()).toHaveLength(2);
    expect(writeNotes(r.ctl, 'x'.repeat(262145), keys.next())).toBe(false);
  });
});

describe('marks around the chart', () => {
  const view = { zoom: 10, originX: 50, originY: 40, width: 300, height: 200, rotation: 0 };
  const box = { cols: 20, rows: 10, aspect: 1, numbering: { rows: 'topDown', cols: 'leftToRight' } as const };

  it.each([
    ['over the middle of its column, 4 px above the chart', view, box, 3, { n: 4, x: 85, y: 36 }],
    ['never nearer the view top than 22 px', { ...view, originY: 10 }, box, 0, { n: 1, x: 55, y: 22 }],
    ['numbered from the right for knitting', view, { ...box, numbering: { rows: 'bottomUp', cols: 'rightToLeft' } as const }, 0, { n: 20, x: 55, y: 36 }],
    ['none outside the chart', view, box, 20, null],
    ['none off screen', { ...view, originX: -200 }, box, 2, null],
    ['none while the view is turned', { ...view, rotation: 1 }, box, 2, null],
    ['none without a column', view, box, null, null],
  ])('column tag: %s', (_name, v, chartBox, col, expected) => {
    expect(columnTag(v, chartBox as never, col)).toEqual(expected);
  });

  it('puts a piece tag over its top span, or below its bottom span when it divides, marking the current piece', () => {
    const piece = (children: number[]) => ({
      index: 0, tag: 'A', name: 'Left', spans: [{ chartRow: 5, lo: 2, hi: 6 }, { chartRow: 3, lo: 0, hi: 4 }, { chartRow: 8, lo: 1, hi: 1 }], children,
    }) as never;
    expect(pieceTagOf(piece([]), false, true)).toEqual({ col: 2, row: 3, tag: 'A', name: 'Left', current: true });
    expect(pieceTagOf(piece([1, 2]), false, false)).toEqual({ col: 1, row: 8, tag: 'A', name: 'Left', below: true });
    expect(pieceTagOf(piece([]), true, false)).toEqual({ col: 3, row: 2, tag: 'A', name: 'Left' });
  });
});

describe('piece tags on the chart', () => {
  it('tags each piece a moment after the marks change, and marks the piece of the current instructions row', () => {
    const pattern = chart({ cols: 7, rows: 4 });
    pattern.cells.fill(1);
    pattern.cells[0] = 2;
    const r = rig({ pattern, props: { instructionFormatDefault: undefined } });
    const tags: unknown[] = [];
    (r.renderer as unknown as { setPieceTags: (t: unknown) => void }).setPieceTags = (t) => tags.push(t);
    const stop = linkPieceTags(r.ctl);
    expect(tags.at(-1)).toBeNull();
    // A marked row splits the chart into a top and a bottom piece.
    r.doc.execute(noStitchMark([14, 15, 16, 17, 18, 19, 20]));
    expect(tags.at(-1)).toBeNull();
    vi.advanceTimersByTime(PIECE_TAGS_DELAY_MS);
    expect((tags.at(-1) as { tags: { tag: string; current?: boolean }[] }).tags.map((t) => [t.tag, !!t.current])).toEqual([['A', false], ['B', false]]);

    const outcome = outcomeNow(r.doc.pattern);
    if (outcome.kind !== 'rows') throw new Error('no rows');
    const rowOfB = outcome.rows.plan.rows.findIndex((row) => row.piece === 1);
    r.ctl.store.set({ instructionsOpen: true, instructionsRow: outcome.rows.positions[rowOfB]! });
    expect((tags.at(-1) as { tags: { tag: string; current?: boolean }[] }).tags.map((t) => [t.tag, !!t.current])).toEqual([['A', false], ['B', true]]);
    stop();
  });
});
