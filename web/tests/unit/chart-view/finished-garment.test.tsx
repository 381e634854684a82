// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChartDocument, type Pattern } from '../../../src/core';
import { garmentTemplate } from '../../../src/garment';
import type { GarmentRecord, TabGarment } from '../../../src/garment/garment-record';
import { buildGarmentScene, layoutViews, type GarmentScene } from '../../../src/garment/scene';
import { centroidOf } from '../../../src/garment/scene/geometry';
import type { SetTab } from '../../../src/documents/garment-sets';
import { FinishedGarmentDock, FinishedGarmentToggle } from '../../../src/chart-view/FinishedGarment';
import type { SetSources } from '../../../src/chart-view/garment-set';
import { makePattern, type MakeContext } from '../../../src/pattern-maker/make';
import { buildRequest } from '../../../src/pattern-maker/request';
import { createState } from '../../../src/pattern-maker/state';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';
import { loadEditorStrings } from '../../../src/strings';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
  vi.useRealTimers();
});

async function madeGarment(engineId: string): Promise<GarmentRecord> {
  let garment: GarmentRecord | null = null;
  const ctx: MakeContext = {
    terms: 'US', units: 'imperial', garmentName: 'Hat', unexpected: 'x', tooManyPieces: 'x',
    createChart: async (r) => { garment = r.garment; return 'tab'; }, recordTile: () => {}, now: () => 1000, random: () => 0.5, newId: () => 'g',
  };
  await makePattern(garmentTemplate(engineId)!, buildRequest(createState(engineId)), {}, ctx);
  return garment!;
}

function garmentTab(record: GarmentRecord, active = record.activePiece): SetTab {
  const pieces = record.pieces.map((p) => ({ key: p.key, name: p.name, status: 'ok' as const, doc: new ChartDocument(p.pattern) }));
  const garment: TabGarment = { id: record.id, title: 'Hat · M', pieces, active, extensions: record.extensions };
  return { id: 'tab-g', kind: 'chart', path: '/charts/Hat · M.quillora', doc: pieces.find((p) => p.key === active)!.doc, garment };
}

function sources(tabs: SetTab[], over: Partial<SetSources> = {}): SetSources & { warn: ReturnType<typeof vi.fn> } {
  const warn = vi.fn();
  return {
    tabs: () => tabs,
    subscribeTabs: () => () => undefined,
    files: { chartsFolder: async () => '/charts', listCharts: async () => [], basename: async (p) => p.split('/').pop()!, read: async () => new Uint8Array() },
    recents: { list: () => [] },
    readChart: async () => { throw new Error('unreadable'); },
    log: { warn },
    garmentName: () => 'Hat',
    warn,
    ...over,
  };
}

const flush = () => act(async () => { for (let i = 0; i < 5; i++) await Promise.resolve(); });
const dock = (m: Mounted) => m.container.querySelector('[data-finished-garment]') as HTMLElement | null;

async function pluggedIn(timelapse = true) {
  // The view comes with the chart view, which loads the editor's table with it.
  await loadEditorStrings();
  const { core } = await shellCore();
  Object.assign(core, { remoteConfig: { config: () => ({ flags: { flags: { 'pattern-maker': true }, timelapse: { enabled: timelapse, lengths: [10, 15], defaultLength: 15, fps: [30], defaultFps: 30 } } }) } });
  return core;
}

/** A picture point on a piece of the front view, in the dock's 320 × 274 picture. */
function pointOn(scene: GarmentScene, pieceId: string) {
  const [at] = layoutViews(scene, { view: 'front', width: 320, height: 274 });
  const ring = scene.views.front.placements.find((p) => p.pieceId === pieceId && !p.hidden)!.ring;
  const [x, y] = centroidOf(ring);
  return { clientX: at!.offX + x * at!.scale, clientY: at!.offY - y * at!.scale };
}

describe('the finished-garment view', () => {
  it('shows the whole garment with its texts, opens a clicked piece, and closes on Escape', async () => {
    const core = await pluggedIn();
    const record = await madeGarment('beanie-hat');
    const tab = garmentTab(record);
    const setActivePiece = vi.fn(() => true);
    core.overlays.setFinishedGarment(true);
    const m = mount(core, <FinishedGarmentDock core={core} tab={tab} sources={sources([tab])} setActivePiece={setActivePiece} ratio={1} windowWidth={1000} />);
    mounted.push(m);
    await flush();
    const d = dock(m)!;
    expect(d.getAttribute('role')).toBe('dialog');
    expect(d.querySelector('h2')!.textContent).toBe('Finished garment');
    expect(d.textContent).toContain('is open. All 2 pieces are in, as they are now (2 charts). Click a piece to open it.');
    const canvas = d.querySelector('canvas[role="img"]')!;
    expect(canvas.getAttribute('aria-label')).toBe('Your pieces put together as the finished garment, flat');
    const charts = Object.fromEntries(record.pieces.map((p) => [(p.pattern.extensions['quillora.patternMaker'] as { pieceId: string }).pieceId, p.pattern]));
    const rec = record.pieces[0]!.pattern.extensions['quillora.patternMaker'] as Record<string, unknown>;
    const { scene } = buildGarmentScene({ garmentId: 'beanie-hat', size: 'M', setId: rec.setId as string, input: rec.input as never }, charts)!;
    const brim = record.pieces.find((p) => (p.pattern.extensions['quillora.patternMaker'] as { pieceId: string }).pieceId === 'hat_brim')!;
    act(() => { canvas.dispatchEvent(new MouseEvent('click', { bubbles: true, ...pointOn(scene, 'hat_brim') })); });
    expect(setActivePiece).toHaveBeenCalledWith('tab-g', brim.key);
    act(() => { d.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); });
    expect(core.overlays.get().finishedGarment).toBe(false);
  });

  it('the toggle keeps one open state for the whole window', async () => {
    const core = await pluggedIn();
    const m = mount(core, <><FinishedGarmentToggle core={core} /><FinishedGarmentToggle core={core} /></>);
    mounted.push(m);
    const [a, b] = [...m.container.querySelectorAll('button')];
    expect(a!.textContent).toContain('See finished garment');
    act(() => a!.click());
    expect(b!.getAttribute('aria-pressed')).toBe('true');
    act(() => b!.click());
    expect(a!.getAttribute('aria-pressed')).toBe('false');
  });

  it('a single saved piece: the others are looked up in files, failures logged short, and missing pieces named', async () => {
    const core = await pluggedIn();
    const record = await madeGarment('beanie-hat');
    const body = record.pieces.find((p) => (p.pattern.extensions['quillora.patternMaker'] as { pieceId: string }).pieceId === 'hat_body')!;
    const tab: SetTab = { id: 'tab-1', kind: 'chart', path: '/charts/Hat · M · Body.quillora', doc: new ChartDocument(body.pattern), garment: null };
    const read = vi.fn(async () => new Uint8Array([1]));
    const src = sources([tab], {
      recents: { list: () => [{ name: 'Hat · M · Brim', path: '/charts/Hat · M · Brim.quillora' }, { name: 'Scarf · M · Body', path: '/x/Scarf.quillora' }] },
      files: { chartsFolder: async () => '/charts', listCharts: async () => ['/charts/hat · m · brim.quillora', '/charts/Hat · M · Body.quillora'], basename: async (p) => p.split('/').pop()!, read },
      readChart: async () => { throw new Error('x'.repeat(500)); },
    });
    core.overlays.setFinishedGarment(true);
    const m = mount(core, <FinishedGarmentDock core={core} tab={tab} sources={src} ratio={1} windowWidth={1000} />);
    mounted.push(m);
    await flush();
    await flush();
    // One read: the recent brim (same path in other letters in the folder, the open body skipped).
    expect(read).toHaveBeenCalledTimes(1);
    expect(src.warn).toHaveBeenCalledWith('pm.finished.readFailed', { error: 'x'.repeat(80) });
    const text = dock(m)!.textContent!;
    expect(text).toContain("1 piece isn't open and its saved file wasn't found: Brim. It shows as an outline.");
    expect(text).toContain('Open or save the piece to see it here.');
    expect(text).not.toContain('Click a piece');
  });

  it('gathers again shortly after the open tabs change: a piece opened elsewhere joins the picture', async () => {
    const core = await pluggedIn();
    const record = await madeGarment('beanie-hat');
    const byId = (id: string) => record.pieces.find((p) => (p.pattern.extensions['quillora.patternMaker'] as { pieceId: string }).pieceId === id)!.pattern;
    const body: SetTab = { id: 'tab-1', kind: 'chart', path: '/c/body.quillora', doc: new ChartDocument(byId('hat_body')), garment: null };
    const tabs: SetTab[] = [body];
    let changed = () => {};
    const src = sources(tabs, { subscribeTabs: (listener) => { changed = listener; return () => undefined; } });
    core.overlays.setFinishedGarment(true);
    const m = mount(core, <FinishedGarmentDock core={core} tab={body} sources={src} ratio={1} windowWidth={1000} />);
    mounted.push(m);
    await flush();
    await flush();
    expect(dock(m)!.textContent).toContain("1 piece isn't open");
    tabs.push({ id: 'tab-2', kind: 'chart', path: '/c/brim.quillora', doc: new ChartDocument(byId('hat_brim')), garment: null });
    act(() => changed());
    await act(async () => { await new Promise((r) => setTimeout(r, 200)); });
    expect(dock(m)!.textContent).toContain('All 2 pieces are in, as they are now (2 charts).');
  });

  it('a set whose stored request is out of range says so, and nothing is drawn', async () => {
    const core = await pluggedIn();
    const record = await madeGarment('beanie-hat');
    const pattern: Pattern = structuredClone(record.pieces[0]!.pattern);
    const rec = pattern.extensions['quillora.patternMaker'] as Record<string, unknown>;
    rec.input = { ...(rec.input as object), lengthAdjust: 99 };
    const tab: SetTab = { id: 'tab-1', kind: 'chart', path: '/a.quillora', doc: new ChartDocument(pattern), garment: null };
    core.overlays.setFinishedGarment(true);
    const m = mount(core, <FinishedGarmentDock core={core} tab={tab} sources={sources([tab])} ratio={1} windowWidth={1400} />);
    mounted.push(m);
    await flush();
    expect(dock(m)!.textContent).toContain("This garment's saved settings are out of range. You can still view and print its charts.");
    expect(dock(m)!.querySelector('canvas')).toBeNull();
  });

  it.each([true, false])('"Watch it come together" runs the garment video with the garment shown (remote switch %s)', async (on) => {
    const core = await pluggedIn(on);
    const ran: [string, Record<string, unknown> | undefined][] = [];
    core.registry.register([{ id: 'pm.timelapse', labelKey: 'timelapse.garment.watch', hidden: true, run: (args) => void ran.push(['pm.timelapse', args]) }]);
    const record = await madeGarment('beanie-hat');
    const tab = garmentTab(record);
    core.overlays.setFinishedGarment(true);
    const m = mount(core, <FinishedGarmentDock core={core} tab={tab} sources={sources([tab])} ratio={1} windowWidth={1000} />);
    mounted.push(m);
    await flush();
    const watch = Array.from(dock(m)!.querySelectorAll('button')).find((b) => b.textContent?.includes('Watch it come together'));
    expect(!!watch).toBe(on);
    if (!watch) return;
    act(() => watch.click());
    await flush();
    expect(ran.map(([id]) => id)).toEqual(['pm.timelapse']);
    const args = ran[0]![1]!;
    expect([args.name, (args.scene as GarmentScene).garmentId, Object.keys(args.charts as object).sort()]).toEqual(['Hat M', 'beanie-hat', ['hat_body', 'hat_brim']]);
  });
});
