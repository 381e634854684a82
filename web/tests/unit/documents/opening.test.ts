import { describe, expect, it, vi } from 'vitest';
import { FOLDER, blank, chartBytes, chartOf, harness, newerChartBytes, paint, pattern, put, type Harness } from './harness';

describe('opening charts', () => {
  it('opens one path once: at the same time, again, or through another spelling', async () => {
    const h = harness();
    h.manager.openStartTab();
    put(h, '/charts/rose.quillora');
    h.services.files.canonicalPath = async (p) => p.replace('/link/', '/charts/');
    const [a, b] = await Promise.all([
      h.manager.openPath('/charts/rose.quillora'),
      h.manager.openPath('/charts/rose.quillora'),
    ]);
    const c = await h.manager.openPath('/link/rose.quillora');
    expect(a).not.toBeNull();
    expect([b, c]).toEqual([a, a]);
    const { tabs, activeId } = h.manager.getSnapshot();
    expect(tabs.map((t) => t.kind)).toEqual(['chart']);
    expect(activeId).toBe(a);
    const tab = chartOf(h, a!);
    expect([tab.name, tab.save.state, tab.unsaved, tab.readOnly]).toEqual(['rose', 'saved', false, null]);
    expect(h.recents.list().map((e) => e.path)).toEqual(['/charts/rose.quillora']);
  });

  it.each([
    ['/charts/gone.quillora', null, 'missing', 'quillora'],
    ['/charts/notes.txt', new TextEncoder().encode('plain text'), 'notChart', 'txt'],
    ['/charts/broken.quillora', new Uint8Array([0x50, 0x4b, 3, 4, 9, 9]), 'damaged', 'quillora'],
  ] as const)('a failed open of %s leaves one start tab with the %s notice', async (path, bytes, reason, ext) => {
    const h = harness();
    h.manager.openStartTab();
    await blank(h);
    h.manager.openStartTab();
    if (bytes) put(h, path, bytes);
    expect(await h.manager.openPath(path)).toBeNull();
    const starts = h.manager.getSnapshot().tabs.filter((t) => t.kind === 'start');
    expect(starts.length).toBe(1);
    expect(starts[0]!.notice).toMatchObject({ kind: 'openFailed', reason, ext, path, backup: null });
    expect(h.manager.getSnapshot().activeId).toBe(starts[0]!.id);
    // The key was forgotten: a later open tries again.
    put(h, path);
    expect(await h.manager.openPath(path)).not.toBeNull();
  });

  it('opens a chart of a newer format read-only', async () => {
    const h = harness();
    put(h, '/charts/future.quillora', newerChartBytes(99));
    const id = (await h.manager.openPath('/charts/future.quillora'))!;
    const tab = chartOf(h, id);
    expect(tab.readOnly).toBe('newerVersion');
    expect(tab.save.state).toBe('readOnly');
    expect(tab.notice).toEqual({ kind: 'readOnly', reason: 'newerVersion', version: '99' });
    expect(tab.doc!.readOnly).toBe(true);
  });
});

describe('creating charts', () => {
  it('numbers names before anything is saved and cleans the base name', async () => {
    const h = harness();
    put(h, `${FOLDER}/Heart 1.quillora`);
    const names = [];
    for (const base of ['Heart', 'Heart', '', 'con']) names.push(chartOf(h, await blank(h, base)).name);
    expect(names).toEqual(['Heart 2', 'Heart 3', 'Chart 1', 'con chart 1']);
    const first = chartOf(h, h.manager.getSnapshot().tabs[0]!.id);
    expect(first.doc!.pattern.meta.title).toBe('Heart 2');
  });

  it('counts a new blank chart as unsaved only once it is edited', async () => {
    const h = harness();
    const id = await blank(h);
    expect([chartOf(h, id).unsaved, h.manager.hasUnsavedWork(id)]).toEqual([false, false]);
    paint(h, id);
    expect([chartOf(h, id).unsaved, h.manager.hasUnsavedWork(id)]).toEqual([true, true]);
    chartOf(h, id).doc!.undo();
    expect(h.manager.hasUnsavedWork(id)).toBe(false);
  });

  it('refuses a chart over the limits', async () => {
    const h = harness();
    const refuse = () => {
      throw Object.assign(new Error('A 3000 × 10 chart is over the 2000 × 2000 limit.'), { code: 'GRID_LIMIT' });
    };
    expect(await h.manager.createChart({ pattern: pattern(), baseName: 'Big', initialCommand: refuse })).toBeNull();
    expect(h.manager.getSnapshot().tabs).toEqual([]);
  });

  it('duplicates a chart with its pictures but without its time-lapse journal', async () => {
    const h = harness();
    const extra = new Map([
      ['timelapse/journal.json', new TextEncoder().encode('{}')],
      ['notes/keep.txt', new Uint8Array([1])],
    ]);
    put(h, '/charts/rose.quillora', chartBytes(pattern(), extra));
    const id = (await h.manager.openPath('/charts/rose.quillora'))!;
    const copy = (await h.manager.duplicate(id))!;
    const tab = chartOf(h, copy);
    expect(tab.name).toBe('rose copy');
    expect(tab.doc!.pattern.id).not.toBe(chartOf(h, id).doc!.pattern.id);
    const bytes = (await h.manager.chartBytes(copy, true))!;
    const text = new TextDecoder('latin1').decode(bytes);
    expect(text.includes('notes/keep.txt')).toBe(true);
    expect(text.includes('timelapse/journal.json')).toBe(false);
  });

  it('every spelling of one file surfaces its one tab and lease', async () => {
    const h = harness();
    put(h, '/home/ann/Quillora/Alpha.quillora');
    const id = (await h.manager.openPath('/home/ann/Quillora/Alpha.quillora'))!;
    for (const spelling of [
      '/home/ann/Quillora/../Quillora/./Alpha.quillora',
      '/home/ann//Quillora/Alpha.quillora',
      '/home/ann/x/y/../../Quillora/Alpha.quillora',
    ]) {
      expect(await h.manager.openPath(spelling), spelling).toBe(id);
      expect(await h.manager.isPathOpen(spelling)).toBe(true);
    }
    expect(h.manager.getSnapshot().tabs.filter((t) => t.kind === 'chart')).toHaveLength(1);
    expect(await h.services.storage.list('local', 'locks')).toHaveLength(1);
    // A first open by an odd spelling reads, keys and later writes the plain one.
    put(h, '/home/ann/Quillora/Beta.quillora');
    const beta = (await h.manager.openPath('/home/ann/Quillora/./../Quillora/Beta.quillora'))!;
    expect(chartOf(h, beta).path).toBe('/home/ann/Quillora/Beta.quillora');
  });

  it('renames the chart and its file, moving its recent entry', async () => {
    const h = harness();
    put(h, '/charts/rose.quillora');
    const id = (await h.manager.openPath('/charts/rose.quillora'))!;
    expect(await h.manager.rename(id, 'Rose / red')).toBe(true);
    const tab = chartOf(h, id);
    expect([tab.path, tab.name, tab.doc!.pattern.meta.title]).toEqual(['/charts/Rose red.quillora', 'Rose red', 'Rose red']);
    expect(tab.doc!.history.entries.at(-1)!.label).toBe('Renamed chart to Rose red');
    expect(h.recents.list().map((e) => e.path)).toEqual(['/charts/Rose red.quillora']);
    put(h, '/charts/taken.quillora');
    expect(await h.manager.rename(id, 'taken')).toBe(false);
    expect(h.toasts.at(-1)!.message).toBe('There\'s already a chart called “taken” in that folder.');
  });

  it('moves between tabs and names the window after the active one', async () => {
    const h = harness();
    h.manager.openStartTab();
    expect(h.services.control.title).toBe('New pattern — Quillora');
    const a = await blank(h, 'A');
    const b = await blank(h, 'B');
    expect(h.services.control.title).toBe('B 1 — Quillora');
    h.manager.cycle(1);
    expect(h.services.control.title).toBe('New pattern — Quillora');
    h.manager.cycle(1);
    expect(h.manager.getSnapshot().activeId).toBe(a);
    h.manager.cycle(-1);
    h.manager.cycle(-1);
    expect(h.manager.getSnapshot().activeId).toBe(b);
  });

  it.each([
    ['a file', (h: Harness) => h.manager.openPath('/charts/rose.quillora'), 'rose'],
    ['a new chart', (h: Harness) => h.manager.createChart({ pattern: pattern(), baseName: 'daisy', numbered: false }), 'daisy'],
  ] as const)('opening %s when the chart core does not load: the start tab stays, the user is told, and the same step again opens it', async (_what, open, name) => {
    let failures = 1;
    const h = harness({ loadKit: () => (failures-- > 0 ? Promise.reject(new TypeError('chunk')) : import('../../../src/documents/chart-kit')) });
    h.manager.openStartTab();
    put(h, '/charts/rose.quillora');
    expect(await open(h)).toBeNull();
    expect(h.manager.getSnapshot().tabs.map((t) => [t.kind, t.notice])).toEqual([['start', null]]);
    expect(h.toasts).toEqual([{ message: 'This part of Quillora couldn\'t be loaded.', kind: 'error' }]);
    expect(h.logged).toContain('error chart.core.loadFailed');
    expect(await open(h)).not.toBeNull();
    expect(h.manager.getSnapshot().tabs.filter((t) => t.kind === 'chart').map((t) => t.name)).toEqual([name]);
  });

  it('the chart core loaded ahead: a failure tells nobody and the next real ask loads it; a load in is shared, not made again', async () => {
    let asks = 0;
    const h = harness({ loadKit: () => (asks++ === 0 ? Promise.reject(new TypeError('chunk')) : import('../../../src/documents/chart-kit')) });
    h.manager.openStartTab();
    h.manager.loadKitAhead();
    await vi.waitFor(() => expect(asks).toBe(1));
    await new Promise((r) => setTimeout(r, 0));
    expect(h.toasts).toEqual([]);
    expect(h.logged.filter((line) => line.startsWith('error'))).toEqual([]);
    h.manager.loadKitAhead();
    await vi.waitFor(() => expect(asks).toBe(2));
    expect(await h.manager.createChart({ pattern: pattern(), baseName: 'daisy', numbered: false })).not.toBeNull();
    expect(asks).toBe(2);
    expect(h.toasts).toEqual([]);
  });

  it('an open that joined the load ahead while it was on its way, when that load fails, loads the chart core afresh and opens', async () => {
    let failAhead: (error: Error) => void = () => undefined;
    let asks = 0;
    const h = harness({
      loadKit: () => (asks++ === 0 ? new Promise((_, reject) => (failAhead = reject)) : import('../../../src/documents/chart-kit')),
    });
    h.manager.openStartTab();
    void h.manager.loadKitAhead();
    const opened = h.manager.createChart({ pattern: pattern(), baseName: 'daisy', numbered: false });
    failAhead(new TypeError('chunk'));
    expect(await opened).not.toBeNull();
    expect(asks).toBe(2);
    expect(h.toasts).toEqual([]);
    expect(h.logged.filter((line) => line.startsWith('error'))).toEqual([]);
  });
});
