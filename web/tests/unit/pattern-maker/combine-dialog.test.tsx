// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChartDocument, type Pattern } from '../../../src/core';
import { OverlayLayer } from '../../../src/overlays';
import { COMBINE_DIALOG, CombineDialog } from '../../../src/pattern-maker/CombineDialog';
import { CombineBanner } from '../../../src/chart-view/CombineBanner';
import { setOfTab } from '../../../src/documents/garment-sets';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';
import { loadEditorStrings } from '../../../src/strings';
import { madePullover } from './made-pullover';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
  document.body.innerHTML = '';
});

/** A window with the back and front open as separate charts. */
async function windowWithPieces() {
  // The dialog's chunk comes with the editor's table, as Root loads it.
  await loadEditorStrings();
  const { core } = await shellCore();
  const charts = await madePullover();
  const tabs = ['back', 'front'].map((id) => ({ id: `tab-${id}`, kind: 'chart', path: `/q/Pullover · M · ${id}.quillora`, doc: new ChartDocument(charts[id]!), garment: null, readOnly: null }));
  const createChart = vi.fn(async () => 'tab-new');
  Object.assign(core.documents, { getSnapshot: () => ({ tabs, activeId: 'tab-back' }), createChart, fileKey: async (p: string) => p, readChartBytes: async () => { throw new Error('unread'); } });
  Object.assign(core.services.files, { chartsFolder: async () => { throw new Error('none'); } });
  Object.assign(core, { log: { info: vi.fn(), warn: vi.fn(), error: vi.fn() } });
  return { core, tabs, createChart };
}

const flush = () => act(async () => { await new Promise((r) => setTimeout(r, 20)); });

describe('the combine dialog', () => {
  it('lists the separate garment and combines it, then says what happened and closes', async () => {
    const { core, createChart } = await windowWithPieces();
    const m = mount(core, <OverlayLayer dialogViews={{ [COMBINE_DIALOG]: CombineDialog }} />);
    mounted.push(m);
    act(() => core.overlays.openDialog({ kind: COMBINE_DIALOG }));
    expect(document.body.textContent).toContain('Looking for garment pieces…');
    await flush();
    const row = document.querySelector('.ql-pm-combine__row')!;
    expect(row.textContent).toContain('Pullover · M');
    expect(row.textContent).toMatch(/2 pieces · .+ · \d+ pieces not found/);
    expect(document.activeElement).toBe(row.querySelector('button'));
    act(() => row.querySelector('button')!.click());
    await flush();
    expect(createChart).toHaveBeenCalledTimes(1);
    expect(core.overlays.get().dialogs).toEqual([]);
    const toast = core.overlays.get().toasts.at(-1)!;
    expect(toast.durationMs).toBe(9000);
    expect(toast.message).toMatch(/^Pullover · M is now one file with 2 pieces\. Save it when you're ready\. Not found, so not included: .+\. The 2 separate files are still in your folder, unchanged\.$/);
  });

  it('says so when there is nothing to combine', async () => {
    const { core } = await windowWithPieces();
    Object.assign(core.documents, { getSnapshot: () => ({ tabs: [], activeId: null }) });
    mounted.push(mount(core, <OverlayLayer dialogViews={{ [COMBINE_DIALOG]: CombineDialog }} />));
    act(() => core.overlays.openDialog({ kind: COMBINE_DIALOG }));
    await flush();
    expect(document.body.textContent).toContain('No garments saved as separate piece files were found');
  });
});

describe('the combine banner', () => {
  it('"Not now" puts it away for that garment in every tab until restart; "Combine" combines the first set found', async () => {
    const { core, tabs, createChart } = await windowWithPieces();
    const set = setOfTab(tabs[0]!)!;
    const m = mount(core, <><CombineBanner core={core} set={set} /><CombineBanner core={core} set={setOfTab(tabs[1]!)!} /></>);
    mounted.push(m);
    expect(m.container.querySelectorAll('[role="region"]')).toHaveLength(2);
    act(() => (m.container.querySelectorAll('button')[1] as HTMLButtonElement).click());
    expect(m.container.querySelectorAll('[role="region"]')).toHaveLength(0);
    expect(createChart).not.toHaveBeenCalled();

    const { core: other, createChart: made } = await windowWithPieces();
    const m2 = mount(other, <CombineBanner core={other} set={set} />);
    mounted.push(m2);
    act(() => (m2.container.querySelector('button') as HTMLButtonElement).click());
    await flush();
    expect(made).toHaveBeenCalledTimes(1);
    expect(m2.container.querySelector('[role="region"]')).toBeNull();
  });
});
