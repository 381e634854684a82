// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LayoutStore, StatusStore, type TabStatus } from '../../../src/app/shell-stores';
import { createPattern } from '../../../src/core';
import { finishedSize, StatusBar, statusSave, type SaveFacts } from '../../../src/status-bar';
import { saveIndicatorOf } from '../../../src/tabs';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
  vi.useRealTimers();
});

const pattern = (craft: 'graphghan' | 'crossStitch', cols: number, rows: number) =>
  createPattern({ craft, cols, rows, palette: [], id: 'p', now: new Date(0) });

describe('finished size', () => {
  it.each([
    ['worsted graphghan, inches', pattern('graphghan', 200, 270), 'imperial', { width: 50, height: 60, unit: 'in' }],
    ['worsted graphghan, metric', pattern('graphghan', 200, 270), 'metric', { width: 127, height: 152, unit: 'cm' }],
    ['cross stitch on 14 count', { ...pattern('crossStitch', 140, 70), fabric: { count: 14, color: '#fff' } }, 'imperial', { width: 10, height: 5, unit: 'in' }],
    ['cross stitch without a count', { ...pattern('crossStitch', 140, 70), fabric: undefined }, 'imperial', null],
  ] as const)('%s', (_name, p, units, expected) => {
    expect(finishedSize(p as never, units)).toEqual(expected);
  });
});

const facts = (over: Partial<SaveFacts['save']> = {}, rest: Partial<SaveFacts> = {}): SaveFacts => ({
  save: { state: 'idle', savingSince: null, lastSavedAt: null, ...over }, unsaved: false, path: '/a.qlc', readOnly: null, ...rest,
});

describe('save state in the status bar', () => {
  it.each([
    ['failed', facts({ state: 'failed' }, { unsaved: true }), 'failed'],
    ['conflict', facts({ state: 'conflict' }), 'failed'],
    ['read-only', facts({}, { readOnly: 'openElsewhere' }), 'readOnly'],
    ['saving for 400 ms', facts({ state: 'saving', savingSince: 600 }, { unsaved: true }), 'unsavedChanged'],
    ['saving for 600 ms', facts({ state: 'saving', savingSince: 400 }), 'saving'],
    ['never saved', facts({}, { unsaved: true, path: null }), 'unsavedNew'],
    ['never saved, nothing drawn yet', facts({}, { unsaved: false, path: null }), 'unsavedNew'],
    ['saved', facts({ lastSavedAt: 5 }), 'saved'],
  ] as const)('%s', (_name, f, kind) => {
    expect(statusSave(f, 1000).kind).toBe(kind);
  });

  it('says "Saved" exactly when the tab bar does, and never for a chart without a file', () => {
    for (const state of ['idle', 'saved', 'saving', 'failed', 'conflict'] as const)
      for (const unsaved of [false, true])
        for (const path of ['/a.quillora', null]) {
          const f = facts({ state, savingSince: 0, lastSavedAt: 5 }, { unsaved, path });
          const tabBarSaved = saveIndicatorOf(f) === 'saved';
          const statusSaved = statusSave(f, 1000).kind === 'saved';
          expect(statusSaved, JSON.stringify([state, unsaved, path])).toBe(tabBarSaved);
          if (path === null) expect(statusSaved).toBe(false);
        }
  });
});

const tabStatus = (over: Partial<TabStatus> = {}): TabStatus => ({
  toolId: 'fill', cursor: { row: 2, col: 4 }, colorUnderPointer: null, zoomPercent: 149.6, selection: null, blockPx: 12, ...over,
});

async function rig(tab: SaveFacts, width = 1280) {
  const { core } = await shellCore();
  const layout = new LayoutStore();
  layout.measure(width, 800, 1);
  Object.assign(core, { status: new StatusStore(), layout });
  const onFix = vi.fn();
  const m = mount(core, <StatusBar core={core} tabId="t1" tab={tab} pattern={pattern('graphghan', 200, 270)} onFix={onFix} />);
  mounted.push(m);
  const bar = m.container.querySelector('[data-region="status"]')!;
  return { core, onFix, bar };
}

describe('status bar', () => {
  it('lists position, tool, finished size, save state and zoom in order; a failed save offers Fix', async () => {
    const { core, onFix, bar } = await rig(facts({ state: 'failed' }));
    act(() => core.status.setStatus('t1', tabStatus()));
    expect([...bar.children].map((c) => c.textContent)).toEqual([
      'Row 3 · Column 5', 'Fill', 'about 50 × 60 in', 'Not savedFix', '150%',
    ]);
    act(() => (bar.querySelector('[data-save] button') as HTMLButtonElement).click());
    expect(onFix).toHaveBeenCalled();
  });

  it('follows a change of the hidden-layer count alone, and shows tiny squares', async () => {
    const { core, bar } = await rig(facts());
    act(() => core.status.setStatus('t1', tabStatus({ blockPx: 1.44 })));
    expect(bar.textContent).toContain('1 square = 1.4 px');
    expect(bar.textContent).not.toContain('hidden');
    act(() => core.status.setStatus('t1', tabStatus({ blockPx: 1.44, hiddenLayers: 2 })));
    expect(bar.textContent).toContain('2 hidden');
  });

  it('shows "Saving…" only once a save has run for more than 500 ms', async () => {
    vi.useFakeTimers();
    vi.setSystemTime(10_000);
    const { bar } = await rig(facts({ state: 'saving', savingSince: 10_000 }, { unsaved: true }));
    expect(bar.textContent).toContain('Changes not saved');
    act(() => { vi.advanceTimersByTime(750); });
    expect(bar.textContent).toContain('Saving…');
  });

  it('drops the tool, zoom and size outside the regular layout', async () => {
    const { core, bar } = await rig(facts(), 500);
    act(() => core.status.setStatus('t1', tabStatus()));
    expect([...bar.children].map((c) => c.textContent)).toEqual(['Row 3 · Col 5', 'Saved']);
  });
});
