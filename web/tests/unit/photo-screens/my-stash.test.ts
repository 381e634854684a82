import { describe, expect, it, vi } from 'vitest';
import { ChartDocument } from '../../../src/core';
import { PictureEngine, type PictureDecoder } from '../../../src/photo';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { photoChart } from '../../../src/photo-screens/make-chart';
import { PhotoFlow } from '../../../src/photo-screens/photo-flow';
import { initialScreenState } from '../../../src/photo-screens/screen-state';
import { stashCatalog } from '../../../src/photo-screens/stash-choice';
import type { StashCandidate } from '../../../src/yarn/stash-entries';
import { pngHeader } from '../helpers/picture-files';

const SLOW = { timeout: 15_000 };
const t = createLookup([editorStrings, shellStrings]);

/** Three bands: a near red, a near blue and a near white. */
const bands: PictureDecoder = async () => {
  const width = 30, height = 12;
  const data = new Uint8ClampedArray(width * height * 4);
  const colours = [[200, 40, 30], [30, 50, 190], [240, 240, 235]];
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set([...colours[Math.floor(x / 10)]!, 255], (y * width + x) * 4);
  return { originalWidth: width, originalHeight: height, image: { width, height, data }, display: null, displayWidth: width, displayHeight: height };
};

const STASH: StashCandidate[] = [
  { id: 'lib:acme-soft:101', rgb: { r: 210, g: 30, b: 30 }, lineId: 'acme-soft', brand: 'Acme', line: 'Soft', name: 'Poppy', code: '101', weight: 4, yardsPerSkein: 200, skeinsOwned: 2 },
  { id: 'own-1', rgb: { r: 20, g: 40, b: 200 }, name: 'Blue from Gran', brand: 'Unknown', skeinsOwned: 1 },
  { id: 'own-2', rgb: { r: 250, g: 250, b: 250 }, name: 'Snow', skeinsOwned: 0.33 },
];

async function opened(craft: 'graphghan' | 'crossStitch', shades: readonly StashCandidate[]) {
  const engine = new PictureEngine({ createWorker: null });
  const run = vi.spyOn(engine, 'run');
  const flow = new PhotoFlow(
    { t, platform: 'linux', log: () => {}, decoder: bands, createEngine: () => engine, faces: null, stashShades: () => shades },
    initialScreenState({ portrait: false, project: { craft } }),
  );
  await flow.open('Flags.png', pngHeader(30, 12));
  return { flow, run };
}

describe('"My stash" on the photo screen', () => {
  it('offers only the owned shades as colours, matches the chart to them, and the palette names the owned yarn', async () => {
    const { flow, run } = await opened('graphghan', STASH);
    expect(flow.stashOffered()).toBe(3);
    flow.change({ useStash: true, colors: 12, colorsChosen: true });
    expect(flow.getSnapshot().state.colors).toBe(3);
    await vi.waitFor(() => expect(run.mock.calls.at(-1)?.[0].catalog?.id).toMatch(/^stash:/), SLOW);
    const done = (await flow.finished())!;
    const { state } = flow.getSnapshot();
    const chart = photoChart({ state, settings: done.settings, result: done.result, fileName: 'Flags.png', units: 'metric', terms: 'US', t, nameOf: () => 'x', stash: STASH });
    const doc = new ChartDocument(chart.pattern);
    doc.execute(chart.command);
    const byName = Object.fromEntries(doc.pattern.palette.map((e) => [e.name, e]));
    expect(Object.keys(byName).sort()).toEqual(['Blue from Gran', 'Poppy', 'Snow']);
    expect(byName.Poppy!.rgb).toEqual({ r: 210, g: 30, b: 30 });
    expect(byName.Poppy!.yarn).toMatchObject({ lineId: 'acme-soft', brand: 'Acme', line: 'Soft', colorCode: '101', colorName: 'Poppy', yardsPerSkein: 200 });
    expect(byName['Blue from Gran']!.yarn).toEqual({ colorName: 'Blue from Gran', brand: 'Unknown' });
    expect(byName.Snow!.nameAuto).toBe(false);
    // Choosing a line (or any colours) again lets the count go up to 40.
    flow.change({ useStash: false, colors: 30 });
    expect(flow.getSnapshot().state.colors).toBe(30);
    flow.dispose();
  });

  it('cross stitch takes the owned shades as threads', async () => {
    const { flow } = await opened('crossStitch', STASH);
    flow.change({ useStash: true });
    const done = (await flow.finished())!;
    const chart = photoChart({ state: flow.getSnapshot().state, settings: done.settings, result: done.result, fileName: '', units: 'metric', terms: 'US', t, nameOf: () => 'x', stash: STASH });
    const doc = new ChartDocument(chart.pattern);
    doc.execute(chart.command);
    expect(doc.pattern.palette.find((e) => e.name === 'Poppy')!.thread).toEqual({ brand: 'Acme', code: '101', name: 'Poppy' });
    flow.dispose();
  });

  it('is not offered with fewer than two owned shades, and the catalogue\'s id follows the shades', async () => {
    expect(stashCatalog(STASH.slice(0, 1))).toBeNull();
    expect(stashCatalog(STASH)!.id).not.toBe(stashCatalog(STASH.slice(0, 2))!.id);
    expect(stashCatalog(STASH)!.id).not.toBe(stashCatalog([STASH[0]!, STASH[1]!, { ...STASH[2]!, rgb: { r: 0, g: 0, b: 0 } }])!.id);
    const { flow, run } = await opened('graphghan', STASH.slice(0, 1));
    expect(flow.stashOffered()).toBe(0);
    flow.change({ useStash: true, colors: 12 });
    expect(flow.getSnapshot().state.colors).toBe(12);
    await flow.finished();
    expect(run.mock.calls.at(-1)?.[0].catalog ?? null).toBeNull();
    flow.dispose();
  });
});
