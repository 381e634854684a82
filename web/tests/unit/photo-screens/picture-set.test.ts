import { describe, expect, it, vi } from 'vitest';
import { PictureEngine, type PictureDecoder } from '../../../src/photo';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { PhotoFlow } from '../../../src/photo-screens/photo-flow';
import { addToSet, arrangeSet, changeLayer, compositionPlan, firstSet, removeFromSet } from '../../../src/photo-screens/picture-set';
import { initialScreenState } from '../../../src/photo-screens/screen-state';
import { pngHeader } from '../helpers/picture-files';

const SLOW = { timeout: 15_000 };
const layer = (id: number, width: number, height: number) => ({ id, name: `p${id}`, width, height });

describe('the set of pictures', () => {
  it('an added picture joins the arrangement while the places still match it, else goes in the middle', () => {
    const row = addToSet(firstSet('First.png', 200, 100), layer(2, 100, 100));
    expect(row.layers.map((l) => l.place)).toEqual([
      { x: 0, y: 0, width: 2 / 3, height: 1 },
      { x: 2 / 3, y: 0, width: 1 / 3, height: 1 },
    ]);
    expect(row.aspect).toBe(3);
    const moved = changeLayer(row, 2, { place: { x: 0.9, y: 0.5, width: 0.3, height: 0.01 } });
    // Clamped to at least 0.04 a side and inside the picture.
    expect(moved.layers[1]!.place).toEqual({ x: 0.7, y: 0.5, width: 0.3, height: 0.04 });
    expect(addToSet(moved, layer(3, 50, 50)).layers[2]!.place).toEqual({ x: 0.25, y: 0.25, width: 0.5, height: 0.5 });
  });

  it('a stack fades the pictures above the first, and leaving it brings them back', () => {
    let set = addToSet(addToSet(firstSet('a.png', 100, 100), layer(2, 100, 100)), layer(3, 100, 100));
    set = changeLayer(set, 3, { opacity: 0.3 });
    set = arrangeSet(set, 'stack');
    expect(set.layers.map((l) => [l.opacity, !!l.autoFaded])).toEqual([[1, false], [0.5, true], [0.3, false]]);
    set = arrangeSet(set, 'grid');
    expect(set.layers.map((l) => l.opacity)).toEqual([1, 1, 0.3]);
    expect(set.layers[2]!.place).toEqual({ x: 0, y: 0.5, width: 0.5, height: 0.5 });
  });

  it('removing down to one picture gives it the whole place at full opacity; the last one stays', () => {
    let set = arrangeSet(addToSet(firstSet('a.png', 100, 50), layer(2, 100, 100)), 'stack');
    set = changeLayer(set, 1, { opacity: 0.2 });
    set = removeFromSet(set, 2);
    expect(set.layers).toEqual([expect.objectContaining({ id: 1, opacity: 1, place: { x: 0, y: 0, width: 1, height: 1 } })]);
    expect(set.aspect).toBe(2);
    expect(removeFromSet(set, 1)).toBe(set);
  });

  it('the plan gives each picture its place in pixels; the key ignores changes below a hundredth', () => {
    const set = addToSet(firstSet('a.png', 2000, 1000), layer(2, 1000, 1000));
    const { plan, key } = compositionPlan(set);
    expect([plan.width, plan.height]).toEqual([3000, 1000]);
    expect(plan.layers.map((l) => [l.id, l.x, l.width])).toEqual([[1, 0, 2000], [2, 2000, 1000]]);
    const nudged = changeLayer(set, 2, { opacity: 0.999 });
    expect(compositionPlan(nudged).key).toBe(key);
    expect(compositionPlan(changeLayer(set, 2, { opacity: 0.9 })).key).not.toBe(key);
  });
});


const solid = (width: number, height: number, v: number): PictureDecoder => async () => ({
  originalWidth: width,
  originalHeight: height,
  image: { width, height, data: new Uint8ClampedArray(width * height * 4).map((_, i) => (i % 4 === 3 ? 255 : v)) },
  display: null,
  displayWidth: width,
  displayHeight: height,
});

async function opened() {
  const engine = new PictureEngine({ createWorker: null });
  const compose = vi.spyOn(engine, 'compose');
  const run = vi.spyOn(engine, 'run');
  const log = vi.fn();
  const flow = new PhotoFlow(
    { t: createLookup([editorStrings, shellStrings]), platform: 'linux', log, decoder: solid(60, 40, 90), createEngine: () => engine, faces: null },
    initialScreenState({ portrait: false, project: { craft: 'crossStitch' } }),
  );
  await flow.open('Base.png', pngHeader(60, 40));
  await vi.waitFor(() => expect(flow.getSnapshot().preview.kind).toBe('done'), SLOW);
  return { flow, engine, compose, run, log };
}

describe('several pictures on the photo screen', () => {
  it('changes within 150 ms compose once; runs then use the composed picture', async () => {
    const { flow, compose, run } = await opened();
    await flow.addPicture('Second.png', pngHeader(60, 40));
    await flow.addPicture('Third.png', pngHeader(60, 40));
    flow.arrangePictures('grid');
    expect(compose).not.toHaveBeenCalled();
    const runs = run.mock.calls.length;
    await vi.waitFor(() => expect(flow.getSnapshot().facts?.width).toBe(120), SLOW);
    expect(compose).toHaveBeenCalledTimes(1);
    expect(compose.mock.calls[0]![0].layers.map((l) => l.id)).toEqual([1, 2, 3]);
    expect(flow.getSnapshot().set!.layers.map((l) => l.name)).toEqual(['Base', 'Second', 'Third']);
    await vi.waitFor(() => expect(run.mock.calls.length).toBeGreaterThan(runs), SLOW);
    // A blend and a fit go into the next plan as they are.
    flow.changePicture(2, { blend: 'multiply', fit: 'contain' });
    await vi.waitFor(() => expect(compose).toHaveBeenCalledTimes(2), SLOW);
    expect(compose.mock.calls[1]![0].layers[1]).toMatchObject({ id: 2, blend: 'multiply', fit: 'contain' });
    // Back to one picture: composed again, at its own shape.
    flow.removePicture(2);
    flow.removePicture(3);
    await vi.waitFor(() => expect(flow.getSnapshot().facts).toMatchObject({ width: 60, height: 40 }), SLOW);
    expect(compose).toHaveBeenCalledTimes(3);
    flow.dispose();
  });

  it('a thirteenth picture is refused with its text; the pictures already added stay', async () => {
    const { flow } = await opened();
    for (let i = 2; i <= 12; i++) await flow.addPicture(`P${i}.png`, pngHeader(60, 40));
    const before = flow.getSnapshot().set;
    await flow.addPicture('P13.png', pngHeader(60, 40));
    expect(flow.getSnapshot()).toMatchObject({ phase: 'ready', error: 'You can work with 12 pictures at once. Remove one before you add another.' });
    expect(flow.getSnapshot().set).toBe(before);
    expect(before!.layers.at(-1)!.id).toBe(12);
    flow.dispose();
  });

  it('a failed composition says so, logs it, and no chart is made from the old picture', async () => {
    const { flow, engine, log } = await opened();
    vi.spyOn(engine, 'compose').mockRejectedValue(new Error('Composed picture must be 1..3000 px a side'));
    await flow.addPicture('Second.png', pngHeader(60, 40));
    await vi.waitFor(() => expect(flow.getSnapshot().error).toBe("We couldn't put these pictures together. Remove one, or use a smaller copy of one of them, and we'll try again."), SLOW);
    expect(log).toHaveBeenCalledWith('photo.composeFailed', expect.anything());
    expect(await flow.finished()).toBeNull();
    flow.dispose();
  });
});
