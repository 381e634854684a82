// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { OverlayLayer } from '../../../src/overlays';
import { EncodeCancelled, TimelapseDialog, type TimelapseDialogDeps, type TimelapseJournal, type VideoJob } from '../../../src/timelapse';
import type { GarmentScene, Placement } from '../../../src/garment/scene';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

const settle = () => act(async () => { for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0)); });
const palette = [{ key: 1, name: 'Red', abbrev: 'A', rgb: { r: 200, g: 0, b: 0 }, symbolId: '', order: 0 }];
const journal: TimelapseJournal = { version: 2, start: { cols: 2, rows: 2, cellAspect: 1, palette }, steps: [{ kind: 'cells', t: 1, changes: [[0, 1]] }] };

function deps(o: Partial<TimelapseDialogDeps> & { job?: () => VideoJob; written?: Uint8Array[]; logged?: string[] } = {}): TimelapseDialogDeps {
  return {
    chart: () => ({ grid: { cols: 2, rows: 2, cellAspect: 1 }, cells: new Uint16Array([1, 0, 0, 0]), palette }),
    recorder: { snapshot: () => journal, isPaused: () => false, pause() {}, resume() {}, clear() {} },
    patternName: 'Harbour',
    tuning: { lengths: [10, 15], defaultLength: 15, defaultFps: 30, holdSeconds: 1.5, endCardSeconds: 1.5, quilloraCardSeconds: 1.5, importRevealSeconds: 1.5, bitrate: 6_000_000 },
    brand: null,
    fonts: async () => null,
    probe: async () => true,
    makeVideo: (_start, onProgress) => o.job?.() ?? (onProgress(1, 2), { result: Promise.resolve(new Uint8Array(2_345_678)), cancel() {} }),
    exportVideo: async (_o, build) => {
      const bytes = await build();
      o.written?.push(bytes);
      return '/videos/Harbour.mp4';
    },
    os: 'linux',
    log: { info: (e) => void o.logged?.push(e), warn: (e) => void o.logged?.push(e) },
    ...o,
  };
}

async function open(d: TimelapseDialogDeps) {
  const { core } = await shellCore();
  mounted = mount(core, <OverlayLayer dialogViews={{ timelapse: (props) => <TimelapseDialog {...props} deps={d} /> }} />);
  act(() => core.overlays.openDialog({ kind: 'timelapse' }));
  await settle();
  return { core, dialog: document.querySelector('[role="dialog"]')! };
}
const button = (dialog: Element, text: string) => Array.from(dialog.querySelectorAll('button')).find((b) => b.textContent === text)!;
const toasts = () => Array.from(document.querySelectorAll('[role="status"], [role="alert"]')).map((e) => e.textContent).join(' | ');

describe('the time-lapse dialog', () => {
  it('saves the video through the export door and tells its size', async () => {
    const written: Uint8Array[] = [];
    const logged: string[] = [];
    const { dialog } = await open(deps({ written, logged }));
    expect(dialog.textContent).toContain('MP4 · 1080 × 1920 · 15 s');
    expect(dialog.querySelector('input[type="range"]')!.getAttribute('aria-label')).toMatch(/^0:\d\d \/ 0:15$/);
    act(() => button(dialog, 'Save video…').click());
    await settle();
    expect(written.map((b) => b.length)).toEqual([2_345_678]);
    expect(toasts()).toContain('Video saved (2.3 MB).');
    expect(logged).toEqual(['video.saved']);
  });

  it.each([
    ['cancelled', () => Promise.reject(new EncodeCancelled()), 'Stopped. No video was saved.', []],
    ['failed', () => Promise.reject(new Error('boom')), "Couldn't save the video. Try another folder.", ['video.failed']],
  ])('a %s encode writes nothing and says so', async (_name, result, text, logs) => {
    const written: Uint8Array[] = [];
    const logged: string[] = [];
    const { dialog } = await open(deps({ written, logged, job: () => ({ result: result(), cancel() {} }) }));
    act(() => button(dialog, 'Save video…').click());
    await settle();
    expect(written).toEqual([]);
    expect(toasts()).toContain(text);
    expect(logged).toEqual(logs);
  });

  it('a failed write says so, a failed pick ends silently', async () => {
    const failedWrite = await open(deps({ exportVideo: async (_o, build) => { await build(); throw new Error('disk full'); } }));
    act(() => button(failedWrite.dialog, 'Save video…').click());
    await settle();
    expect(toasts()).toContain("Couldn't save the video. Try another folder.");
    mounted?.unmount();
    document.body.innerHTML = '';
    const failedPick = await open(deps({ exportVideo: async () => { throw new Error('no dialog'); } }));
    act(() => button(failedPick.dialog, 'Save video…').click());
    await settle();
    expect(toasts()).not.toContain('video');
  });

  it('names the missing GStreamer encoder on Linux and offers no save', async () => {
    const { dialog } = await open(deps({ probe: async () => false }));
    expect(dialog.textContent).toContain("Video can't be made on this computer yet.");
    expect(dialog.textContent).toContain('gstreamer1.0-plugins-bad');
    expect(dialog.textContent).not.toContain('Windows');
    expect(button(dialog, 'Save video…').disabled).toBe(true);
  });

  it('an empty journal shows the recording note instead of the preview', async () => {
    const empty: TimelapseJournal = { version: 2, start: null, steps: [] };
    const { dialog } = await open(deps({ recorder: { snapshot: () => empty, isPaused: () => true, pause() {}, resume() {}, clear() {} } }));
    expect(dialog.textContent).toContain('Time-lapse records from now on.');
    expect(button(dialog, 'Save video…').disabled).toBe(true);
  });
});

/** A garment of one worked piece and one whose chart can't be found. */
function garmentScene(present: boolean): GarmentScene {
  const ring: [number, number][] = [[-5, 0], [5, 0], [5, 10], [-5, 10]];
  const placement = (pieceId: string, missing: boolean, z: number): Placement => ({
    pieceId, copy: 0, ring, holes: [], z, depth: z, shade: 1, fill: { r: 200, g: 0, b: 0 }, missing, hidden: false, rows: 4, rowEnds: [],
    frame: { position: [0, 5], angle: 0, width: 10, height: 10, mirrored: false },
  });
  return {
    garmentId: 'beanie-hat', size: 'M',
    views: { front: { view: 'front', bounds: { minX: -5, maxX: 5, minY: 0, maxY: 10 }, marks: { zippers: [], snaps: [], buttons: [], slits: [] }, placements: [placement('crown', !present, 0), placement('brim', true, 1)] } },
    pieces: [{ id: 'crown', qty: 1, present, rows: 4 }, { id: 'brim', qty: 1, present: false, rows: 2 }],
  };
}
const crown = { cols: 4, rows: 4, cells: new Uint16Array(16).fill(1), palette: [{ key: 1, rgb: { r: 200, g: 0, b: 0 } }] };

describe('the garment video dialog', () => {
  it('makes the garment video with its own texts, file name and log, without look or recording', async () => {
    const logged: string[] = [];
    const starts: string[] = [];
    let suggested = '';
    const { dialog } = await open(deps({
      logged,
      garment: { scene: garmentScene(true), charts: { crown }, name: 'Beanie M' },
      makeVideo: (start) => (starts.push(start.type), { result: Promise.resolve(new Uint8Array(10)), cancel() {} }),
      exportVideo: async (o, build) => ((suggested = o.suggestedName), await build(), '/videos/b.mp4'),
    }));
    expect(dialog.querySelector('h2')!.textContent).toBe('Watch it come together');
    expect(dialog.textContent).toContain('Rows fill in crochet order, then the pieces join up. Drawn, not filmed.');
    expect(dialog.textContent).toContain("1 piece can't be found, so it is left out.");
    expect(dialog.textContent).not.toContain('Finished look');
    expect(dialog.textContent).not.toContain("Record this chart's time-lapse");
    act(() => button(dialog, 'Save video…').click());
    await settle();
    expect([starts, suggested, logged]).toEqual([['startGarment'], 'Beanie M - coming together.mp4', ['pm.timelapse.saved']]);
  });

  it('with no piece to show says so and offers no save; a failure logs the garment entry', async () => {
    const empty = await open(deps({ garment: { scene: garmentScene(false), charts: {}, name: 'Beanie M' } }));
    expect(empty.dialog.textContent).toContain("There are no pieces to show yet. Open or save the garment's pieces first.");
    expect(button(empty.dialog, 'Save video…').disabled).toBe(true);
    mounted?.unmount();
    document.body.innerHTML = '';
    const logged: string[] = [];
    const failing = await open(deps({ logged, garment: { scene: garmentScene(true), charts: { crown }, name: 'Beanie M' }, job: () => ({ result: Promise.reject(new Error('boom')), cancel() {} }) }));
    act(() => button(failing.dialog, 'Save video…').click());
    await settle();
    expect(logged).toEqual(['pm.timelapse.failed']);
    expect(toasts()).toContain("Couldn't save the video. Try another folder.");
  });
});
