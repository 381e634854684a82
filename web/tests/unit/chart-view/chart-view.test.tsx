// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { StatusStore } from '../../../src/core-record/shell-stores';
import { ChartView, FIRST_CHART_TIPS_HINT, type ChartViewTab, type EditorModule } from '../../../src/chart-view';
import { ChartDocument } from '../../../src/core';
import type { ChartEditorProps } from '../../../src/editor';
import { chart } from '../editor/harness';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
});

async function rig() {
  const { core } = await shellCore();
  const errors: string[] = [];
  Object.assign(core, {
    status: new StatusStore(),
    log: { error: (e: string) => errors.push(e), info: () => undefined },
  });
  const documents = { saveChart: vi.fn(), saveAs: vi.fn(), clearPendingTool: vi.fn(), setTrackingLocked: vi.fn(), noteView: vi.fn() };
  return { core, documents, errors };
}

function chartTab(over: Partial<ChartViewTab> = {}): ChartViewTab {
  return {
    id: 'tab-1', kind: 'chart', name: 'Blanket', doc: new ChartDocument(chart()), loading: null, path: '/home/ann/Blanket.qlc',
    readOnly: null, recoveryFailed: false, lastRecoveryAt: null, trackingLocked: false, pendingTool: null,
    firstChartTipsEligible: false, notesSourcePath: null, ...over,
  };
}

/** An editor stand-in that records its inputs and may be told to throw. */
function fakeEditor() {
  const seen: ChartEditorProps[] = [];
  let crash = false;
  const mod = {
    ChartEditor: (props: ChartEditorProps) => {
      seen.push(props);
      if (crash && props.docId === 'bad') throw new Error('boom');
      return <canvas aria-label={`editor ${props.docId}`} />;
    },
  } as unknown as EditorModule;
  return { seen, load: () => Promise.resolve(mod), crashOn: () => { crash = true; } };
}

const flush = () => act(async () => { await Promise.resolve(); });
const buttons = (el: Element) => [...el.querySelectorAll('button')].map((b) => b.textContent);

describe('chart view', () => {
  it('shows the opening view with the thumbnail and the chart name while the chart loads', async () => {
    const { core, documents } = await rig();
    const m = mount(core, <ChartView core={core} tab={chartTab({ doc: null, loading: { startedAt: 0, thumbUrl: 'data:image/png;base64,AA==' } })} active documents={documents} density="comfortable" renderTheme={{}} />);
    mounted.push(m);
    expect(m.container.textContent).toContain('Opening Blanket…');
    expect(m.container.querySelector('img')?.getAttribute('src')).toMatch(/^data:image\/png/);
    const m2 = mount(core, <ChartView core={core} tab={chartTab({ id: 't2', name: '', doc: null, loading: { startedAt: 0, thumbUrl: null } })} active documents={documents} density="comfortable" renderTheme={{}} />);
    mounted.push(m2);
    expect(m2.container.textContent).toContain('Opening Quillora…');
  });

  it('warns when recovery copies fail, with the last good time, and saves from the warning', async () => {
    const { core, documents } = await rig();
    const editor = fakeEditor();
    const at = new Date(2026, 0, 5, 14, 7).getTime();
    const m = mount(core, <ChartView core={core} tab={chartTab({ recoveryFailed: true, lastRecoveryAt: at })} active documents={documents} density="comfortable" renderTheme={{}} loadEditor={editor.load} />);
    mounted.push(m);
    await flush();
    const alert = m.container.querySelector('[role="alert"]')!;
    expect(alert.textContent).toContain('could not update this design’s recovery copy');
    expect(alert.textContent).toMatch(/made at .*0?2:07|made at .*14:07/);
    expect(buttons(alert)).toEqual(['Save', 'Save somewhere else…']);
    act(() => (alert.querySelectorAll('button')[0] as HTMLButtonElement).click());
    act(() => (alert.querySelectorAll('button')[1] as HTMLButtonElement).click());
    expect(documents.saveChart).toHaveBeenCalledWith('tab-1', { force: true, thumbnail: true });
    expect(documents.saveAs).toHaveBeenCalledWith('tab-1');
    const m2 = mount(core, <ChartView core={core} tab={chartTab({ id: 't2', recoveryFailed: true })} active documents={documents} density="comfortable" renderTheme={{}} loadEditor={editor.load} />);
    mounted.push(m2);
    await flush();
    expect(m2.container.textContent).toContain('A recovery copy may not include your latest changes.');
  });

  it('hands the editor its inputs and keeps its status in the status store until the view goes away', async () => {
    const { core, documents } = await rig();
    const editor = fakeEditor();
    const tab = chartTab({ readOnly: 'openElsewhere', pendingTool: 'fill' });
    const m = mount(core, <ChartView core={core} tab={tab} active documents={documents} density="touch" renderTheme={{ gridLine: '#123456' }} loadEditor={editor.load} />);
    await flush();
    const props = editor.seen.at(-1)!;
    expect(props).toMatchObject({
      docId: 'tab-1', readOnly: true, active: true, platform: 'linux', pendingTool: 'fill', panelToggleInChrome: true,
      settings: { density: 'touch', scale: 1, wheel: 'scroll' }, renderTheme: { gridLine: '#123456' },
    });
    expect(props.readOnlyMessage).toBe('This chart is open in another Quillora window. You can look at it here; make changes in the other window.');
    act(() => props.onPendingToolConsumed?.());
    act(() => props.onTrackingLockChange?.(true));
    expect(documents.clearPendingTool).toHaveBeenCalledWith('tab-1');
    expect(documents.setTrackingLocked).toHaveBeenCalledWith('tab-1', true);
    act(() => props.onStatus?.({ toolId: 'fill', zoomPercent: 125, cursor: { row: 1, col: 2 }, colorUnderPointer: null, selection: null, blockPx: 12 }));
    expect(core.status.get().get('tab-1')?.cursor).toEqual({ row: 1, col: 2 });
    expect(documents.noteView).toHaveBeenCalledWith('tab-1', 'fill', 125);
    m.unmount();
    expect(core.status.get().has('tab-1')).toBe(false);
  });

  it('contains an editor crash in its tab: the error and a report button there, the other tab keeps drawing', async () => {
    const { core, documents, errors } = await rig();
    const editor = fakeEditor();
    const report = vi.fn();
    core.registry.register([{ id: 'help.reportProblem', labelKey: 'action.reportProblem', run: report }]);
    editor.crashOn();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const good = mount(core, <ChartView core={core} tab={chartTab()} active={false} documents={documents} density="comfortable" renderTheme={{}} loadEditor={editor.load} />);
    const bad = mount(core, <ChartView core={core} tab={chartTab({ id: 'bad' })} active documents={documents} density="comfortable" renderTheme={{}} loadEditor={editor.load} />);
    mounted.push(good, bad);
    await flush();
    expect(bad.container.querySelector('[role="alert"]')?.textContent).toContain('Something went wrong on our side.');
    expect(good.container.querySelector('canvas[aria-label="editor tab-1"]')).not.toBeNull();
    await act(async () => (bad.container.querySelector('[role="alert"] button') as HTMLButtonElement).click());
    expect(report).toHaveBeenCalled();
    expect(errors).toContain('editor.crashed');
    vi.restoreAllMocks();
  });

  it('draws the editor once the lettering services are made, handing them over; a failed making says so and tries again', async () => {
    const { core, documents } = await rig();
    const editor = fakeEditor();
    let made: unknown;
    let finish!: (ok: boolean) => void;
    const services = { shipped: new Map() };
    Object.defineProperty(core, 'lettering', { get: () => made, configurable: true });
    core.loadLettering = vi.fn(() => new Promise<never>((resolve, reject) => (finish = (ok) => (ok ? resolve((made = services) as never) : reject(new Error('chunk gone'))))));
    const m = mount(core, <ChartView core={core} tab={chartTab()} active documents={documents} density="comfortable" renderTheme={{}} loadEditor={editor.load} />);
    await flush();
    expect(editor.seen).toEqual([]);
    await act(async () => finish(true));
    expect(editor.seen.at(-1)?.lettering).toBe(services);
    m.unmount();
    made = undefined;
    const failing = mount(core, <ChartView core={core} tab={chartTab({ id: 't2' })} active documents={documents} density="comfortable" renderTheme={{}} loadEditor={editor.load} />);
    mounted.push(failing);
    await act(async () => finish(false));
    expect(failing.container.querySelector('canvas')).toBeNull();
    expect(failing.container.querySelector('[role="alert"]')?.textContent).toContain("couldn't be loaded");
    const before = editor.seen.length;
    await act(async () => failing.container.querySelector<HTMLButtonElement>('[role="alert"] button')!.click());
    await act(async () => finish(true));
    expect(failing.container.querySelector('[role="alert"]')).toBeNull();
    expect(editor.seen.length).toBeGreaterThan(before);
  });

  it('says so when the editor module cannot load, and loads it when asked to try again', async () => {
    const { core, documents, errors } = await rig();
    const editor = fakeEditor();
    let fail = true;
    const load = () => (fail ? Promise.reject(new Error('chunk gone')) : editor.load());
    const m = mount(core, <ChartView core={core} tab={chartTab()} active documents={documents} density="comfortable" renderTheme={{}} loadEditor={load} />);
    mounted.push(m);
    await flush();
    const alert = m.container.querySelector('[role="alert"]');
    expect(alert?.textContent).toContain("couldn't be loaded");
    expect(alert?.querySelector('button')?.textContent).toBe('Try again');
    expect(errors).toContain('editor.loadFailed');
    fail = false;
    await act(async () => alert!.querySelector('button')!.click());
    await flush();
    expect(m.container.querySelector('[role="alert"]')).toBeNull();
    expect(editor.seen.length).toBeGreaterThan(0);
  });

  it('shows the first-chart tips once for an eligible active chart, and again on request', async () => {
    const { core, documents } = await rig();
    const editor = fakeEditor();
    const tab = chartTab({ firstChartTipsEligible: true });
    const first = mount(core, <ChartView core={core} tab={tab} active documents={documents} density="comfortable" renderTheme={{}} loadEditor={editor.load} />);
    mounted.push(first);
    await flush();
    expect(first.container.textContent).toContain('Your first chart');
    expect(first.container.textContent).toContain('Use Instructions for written rows');
    expect(core.settings.get().dismissedHints).toContain(FIRST_CHART_TIPS_HINT);
    const second = mount(core, <ChartView core={core} tab={chartTab({ id: 't2', firstChartTipsEligible: true, doc: new ChartDocument(chart({ craft: 'crossStitch' })) })} active documents={documents} density="comfortable" renderTheme={{}} loadEditor={editor.load} />);
    mounted.push(second);
    await flush();
    expect(second.container.textContent).not.toContain('Your first chart');
    act(() => core.overlays.showFirstChartTips('t2'));
    expect(second.container.textContent).toContain('Pick a color → draw → Save');
    expect(second.container.textContent).not.toContain('Use Instructions');
    act(() => [...second.container.querySelectorAll('button')].find((b) => b.textContent === 'Dismiss tips')!.click());
    expect(second.container.textContent).not.toContain('Your first chart');
  });
});
