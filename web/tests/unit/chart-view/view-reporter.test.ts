import { describe, expect, it } from 'vitest';
import { StatusStore, type TabStatus } from '../../../src/core-record/shell-stores';
import { ViewReporter } from '../../../src/chart-view';

const status = (toolId: TabStatus['toolId'], zoomPercent: number): TabStatus => ({
  toolId, zoomPercent, cursor: null, colorUnderPointer: null, selection: null, blockPx: 10,
});

function rig() {
  let now = 0;
  const timers: { at: number; fn: () => void; live: boolean }[] = [];
  const notes: string[] = [];
  const store = new StatusStore();
  const reporter = new ViewReporter({
    tabId: 't1',
    status: store,
    noteView: (id, tool, zoom) => notes.push(`${id} ${tool} ${zoom} @${now}`),
    now: () => now,
    setTimer: (fn, ms) => { const t = { at: now + ms, fn, live: true }; timers.push(t); return t; },
    clearTimer: (t) => { (t as { live: boolean }).live = false; },
  });
  const advance = (ms: number) => {
    now += ms;
    for (const t of timers) if (t.live && t.at <= now) { t.live = false; t.fn(); }
  };
  return { store, reporter, notes, advance };
}

describe('view reporter', () => {
  it('keeps the status per tab and tells the manager tool and zoom at most every 5 s, the last value last', () => {
    const { store, reporter, notes, advance } = rig();
    reporter.report(status('draw', 100));
    expect(store.get().get('t1')?.toolId).toBe('draw');
    expect(notes).toEqual(['t1 draw 100 @0']);
    advance(1000);
    reporter.report(status('draw', 150.4));
    advance(1000);
    reporter.report(status('fill', 200));
    reporter.report({ ...status('fill', 200), hiddenLayers: 2 });
    expect(store.get().get('t1')?.hiddenLayers).toBe(2);
    expect(notes).toHaveLength(1);
    advance(3000);
    expect(notes).toEqual(['t1 draw 100 @0', 't1 fill 200 @5000']);
    // The same view again sends nothing.
    advance(6000);
    reporter.report(status('fill', 200));
    expect(notes).toHaveLength(2);
  });

  it('shows a zoom once the view rests (at most every 500 ms while it moves); any other change at once', () => {
    const { store, reporter, advance } = rig();
    const zoom = () => store.get().get('t1')?.zoomPercent;
    reporter.report(status('draw', 100));
    // A continuous zoom, one status a frame: the bar follows at most every 500 ms, the last value last.
    for (let i = 1; i <= 40; i++) {
      advance(16);
      reporter.report(status('draw', 100 + i));
      if (i === 20) expect(zoom()).toBe(100);
    }
    expect(zoom()).toBe(132);
    advance(149);
    expect(zoom()).toBe(132);
    advance(1);
    expect(zoom()).toBe(140);
    // A change of anything else is shown at once, with the zoom it comes with.
    reporter.report(status('draw', 150));
    reporter.report({ ...status('draw', 160), cursor: { row: 1, col: 2 } });
    expect(store.get().get('t1')).toMatchObject({ zoomPercent: 160, cursor: { row: 1, col: 2 } });
    advance(1000);
    expect(zoom()).toBe(160);
    // A zoom still waiting when the view goes away never comes back.
    reporter.report({ ...status('draw', 170), cursor: { row: 1, col: 2 } });
    reporter.dispose();
    advance(1000);
    expect(store.get().has('t1')).toBe(false);
  });

  it('removes the status when the view goes away and sends nothing after', () => {
    const { store, reporter, notes, advance } = rig();
    reporter.report(status('draw', 100));
    reporter.report(status('fill', 100));
    reporter.dispose();
    advance(10_000);
    reporter.report(status('pick', 300));
    expect(store.get().has('t1')).toBe(false);
    expect(notes).toEqual(['t1 draw 100 @0']);
  });
});
