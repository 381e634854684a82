// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { LayoutStore, StatusStore } from '../../../src/core-record/shell-stores';
import { Workspace, type EditorModule, type WorkspaceDocuments } from '../../../src/chart-view';
import { loadEditorModule } from '../../../src/chart-view/editor-module';
import { loadChartViewModules } from '../../../src/chart-view/view-module';
import { ChartDocument } from '../../../src/core';
import { chart } from '../editor/harness';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
});

/** A scripted document manager: a snapshot that the test changes by hand. */
function scriptedDocuments() {
  const listeners = new Set<() => void>();
  const chartTab = {
    kind: 'chart' as const, id: 'c1', name: 'Rug', doc: new ChartDocument(chart()), loading: null, path: null, readOnly: null,
    recoveryFailed: false, lastRecoveryAt: null, trackingLocked: false, pendingTool: null, firstChartTipsEligible: false,
    notesSourcePath: null, unsaved: false, save: { state: 'failed' as const, lastSavedAt: null, savingSince: null },
  };
  let snapshot: ReturnType<WorkspaceDocuments['getSnapshot']> = { tabs: [{ kind: 'start', id: 's' }, chartTab], activeId: 's' };
  const documents: WorkspaceDocuments = {
    getSnapshot: () => snapshot,
    subscribe: (l) => { listeners.add(l); return () => listeners.delete(l); },
    activate: (id) => { snapshot = { ...snapshot, activeId: id }; listeners.forEach((l) => l()); },
    closeTab: () => undefined,
  };
  return documents;
}

describe('workspace', () => {
  it('follows the manager’s snapshot: start page, then the chart view with its status bar; Fix reaches the notice', async () => {
    const { core } = await shellCore();
    Object.assign(core, { status: new StatusStore(), layout: new LayoutStore(), log: { error: () => undefined, info: () => undefined } });
    // The editor module resolves to a stand-in so the view draws without a canvas.
    // The chart view is a chunk of its own that the first chart tab loads; here it is in beforehand.
    await loadChartViewModules();
    await loadEditorModule(async () => ({ ChartEditor: () => <canvas aria-label="editor" /> }) as unknown as EditorModule);
    const documents = scriptedDocuments();
    const m = mount(core, (
      <Workspace core={core} documents={documents} density="comfortable" renderTheme={{}} start={<p>start page</p>}
        notice={(id) => <div role="alert"><button type="button">Try again {id}</button></div>} />
    ));
    mounted.push(m);
    expect(m.container.textContent).toContain('start page');
    // Without a chart, "First chart tips" opens its help article.
    const opened: string[] = [];
    Object.assign(core.services, { shell: { openUrl: async (url: string) => void opened.push(url) } });
    await act(async () => { expect(await core.registry.execute('help.firstChartTips')).toBe(true); });
    expect(opened).toEqual([expect.stringMatching(/\/help\/your-first-chart$/)]);
    await act(async () => (m.container.querySelector<HTMLElement>('#tab-c1')!).click());
    const panel = m.container.querySelector<HTMLElement>('[role="tabpanel"][data-tab-id="c1"]')!;
    expect(panel.hidden).toBe(false);
    expect(panel.getAttribute('aria-labelledby')).toBe('tab-c1');
    expect(m.container.textContent).not.toContain('start page');
    expect(panel.querySelector('canvas[aria-label="editor"]')).not.toBeNull();
    const fix = [...panel.querySelectorAll('[data-region="status"] button')].find((b) => b.textContent === 'Fix') as HTMLButtonElement;
    act(() => fix.click());
    expect(document.activeElement?.textContent).toBe('Try again c1');
    await act(async () => { await core.registry.execute('help.firstChartTips'); });
    expect(panel.textContent).toContain('Your first chart');
  });
});
