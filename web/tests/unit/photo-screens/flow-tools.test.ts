import { describe, expect, it, vi } from 'vitest';
import { PictureEngine, type PictureDecoder } from '../../../src/photo';
import { AiToolError } from '../../../src/services/errors';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { PhotoFlow, type SubjectFinder } from '../../../src/photo-screens/photo-flow';
import { initialScreenState } from '../../../src/photo-screens/screen-state';
import type { PictureAi } from '../../../src/photo-screens/tool-host';
import { pngHeader } from '../helpers/picture-files';

const SLOW = { timeout: 15_000 };


/** A picture with a dark square in the middle of a light ground. */
const squarePicture = (width: number, height: number): PictureDecoder => async () => {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const inside = x >= width / 4 && x < (3 * width) / 4 && y >= height / 4 && y < (3 * height) / 4;
      data.set(inside ? [40, 60, 120, 255] : [230, 225, 210, 255], (y * width + x) * 4);
    }
  }
  return { originalWidth: width, originalHeight: height, image: { width, height, data }, display: null, displayWidth: width, displayHeight: height };
};

const job = <T,>(n: number, answer: () => T | Promise<T>) => ({ job: n, done: Promise.resolve().then(answer) });
const missing = () => Promise.reject(new AiToolError('unavailable', 'outline model is missing'));

function fakeAi(over: Partial<PictureAi> = {}): PictureAi {
  let n = 0;
  return {
    outline: (p) => job(++n, () => ({ width: p.width, height: p.height, data: new Uint8Array(p.width * p.height).fill(200) })),
    upscale: (p) => job(++n, () => ({ width: p.width * 2, height: p.height * 2, data: new Uint8ClampedArray(p.width * p.height * 16).fill(128) })),
    removeObject: () => ({ job: ++n, done: missing() }),
    selectPrepare: () => job(++n, () => undefined),
    selectMask: vi.fn(async () => {
      const data = new Uint8Array(100 * 50);
      for (let y = 10; y < 30; y++) for (let x = 20; x < 60; x++) data[y * 100 + x] = 255;
      return { mask: { width: 100, height: 50, data }, score: 0.9 };
    }),
    cancel: vi.fn(),
    release: vi.fn(),
    ...over,
  };
}

async function opened(ai: PictureAi | null, subject: SubjectFinder | null = null, size: readonly [number, number] = [100, 50]) {
  const engine = new PictureEngine({ createWorker: null });
  const spies = {
    run: vi.spyOn(engine, 'run'),
    subjectMask: vi.spyOn(engine, 'setSubjectMask'),
    edgeMask: vi.spyOn(engine, 'setEdgeMask'),
    load: vi.spyOn(engine, 'load'),
    inpaint: vi.spyOn(engine, 'inpaint'),
    patch: vi.spyOn(engine, 'patch'),
  };
  const log = vi.fn();
  const flow = new PhotoFlow(
    { t: createLookup([editorStrings, shellStrings]), platform: 'linux', log, decoder: squarePicture(size[0], size[1]), createEngine: () => engine, faces: null, subject, ai },
    initialScreenState({ portrait: false, project: { craft: 'crossStitch' } }),
  );
  await flow.open('Square.png', pngHeader(size[0], size[1]));
  await vi.waitFor(() => expect(flow.getSnapshot().preview.kind).toBe('done'), SLOW);
  return { flow, engine, log, ...spies };
}

/** Each number of a record, to rounding. */
const near = (r: Record<string, number>) => Object.fromEntries(Object.entries(r).map(([k, v]) => [k, expect.closeTo(v)]));

const lastRun = (run: { mock: { calls: Parameters<PictureEngine['run']>[] } }) => run.mock.calls.at(-1)![0];

describe('touching up the subject', () => {
  const finder = (): SubjectFinder => ({
    find: (p) => ({ job: 1, done: Promise.resolve({ mask: { width: p.width, height: p.height, data: new Uint8Array(p.width * p.height).fill(255) } }) }),
    cancel: vi.fn(),
    release: vi.fn(),
  });

  it('each stroke sends the mask under a new id, forgets the one before, and runs name it', async () => {
    const { flow, subjectMask, run } = await opened(null, finder());
    flow.change({ removeBackground: true });
    await vi.waitFor(() => expect(flow.getSnapshot().tools.canTouchUp).toBe(true), SLOW);
    const [firstId, found] = subjectMask.mock.calls.at(-1)!;
    expect([...found!.data].every((v) => v === 255)).toBe(true);
    flow.touchUp.setBrush({ mode: 'remove', size: 'large' });
    flow.touchUp.paint([[0.5, 0.5]]);
    const [id, mask] = subjectMask.mock.calls.at(-2)!;
    expect(subjectMask.mock.calls.at(-1)).toEqual([firstId, null]);
    expect(id).toBeGreaterThan(firstId);
    // A large brush is 0.06 of the longer side: the centre pixel is removed, a corner kept.
    expect(mask!.data[Math.floor(mask!.height / 2) * mask!.width + Math.floor(mask!.width / 2)]).toBe(0);
    expect(mask!.data[0]).toBe(255);
    await vi.waitFor(() => expect(lastRun(run).subjectMaskId).toBe(id), SLOW);
    // Start over, then undo it: the stroke's mask comes back under yet another id.
    flow.touchUp.startOver();
    expect([...subjectMask.mock.calls.at(-2)![1]!.data].every((v) => v === 255)).toBe(true);
    flow.touchUp.undo();
    expect(subjectMask.mock.calls.at(-2)![1]!.data).toEqual(mask!.data);
    expect(flow.getSnapshot().tools.touchUp).toMatchObject({ canUndo: true, edited: true });
    flow.dispose();
  });

  it('"The photo’s own background" is the colour around the found subject', async () => {
    const square: SubjectFinder = {
      find: (p) => {
        const data = new Uint8Array(p.width * p.height);
        for (let y = Math.ceil(p.height / 4); y < (3 * p.height) / 4; y++) data.fill(255, y * p.width + p.width / 4, y * p.width + (3 * p.width) / 4);
        return { job: 1, done: Promise.resolve({ mask: { width: p.width, height: p.height, data }, rawMax: 0.95 }) };
      },
      cancel: vi.fn(),
      release: vi.fn(),
    };
    const { flow, run } = await opened(null, square);
    flow.change({ removeBackground: true, backgroundFill: 'photo' });
    await vi.waitFor(() => expect(lastRun(run).backgroundFill).toEqual({ r: 230, g: 225, b: 210 }), SLOW);
    expect(flow.getSnapshot().subjectFound).toBe(true);
    flow.dispose();
  });

  it('a new rotation drops the touched-up mask and finds the subject again', async () => {
    const { flow, subjectMask } = await opened(null, finder());
    flow.change({ removeBackground: true });
    await vi.waitFor(() => expect(flow.getSnapshot().tools.canTouchUp).toBe(true), SLOW);
    flow.touchUp.paint([[0.1, 0.1]]);
    const before = subjectMask.mock.calls.length;
    flow.rotate();
    await vi.waitFor(() => expect(flow.getSnapshot().tools.touchUp.edited).toBe(false), SLOW);
    await vi.waitFor(() => expect(subjectMask.mock.calls.slice(before).some(([, m]) => m && m.width === 50 && m.height === 100)).toBe(true), SLOW);
    flow.dispose();
  });
});

describe('line drawing', () => {
  it('asks the outline model, stores its mask and runs a two-colour line drawing with it', async () => {
    const { flow, edgeMask, run } = await opened(fakeAi());
    flow.setMode('lines');
    await vi.waitFor(() => expect(flow.getSnapshot().tools.edges.status).toBe('ready'), SLOW);
    const [id, mask] = edgeMask.mock.calls.at(-1)!;
    expect([mask!.width, mask!.height]).toEqual([100, 50]);
    flow.change({ lines: { ...flow.getSnapshot().state.lines, detail: 10, thickness: 2, behind: 'nothing' } });
    await vi.waitFor(() => expect(lastRun(run).lines?.detail).toBe(1), SLOW);
    expect(lastRun(run)).toMatchObject({ mode: 'lines', maxColors: 2, dither: false, cleanup: 0, edgeMaskId: id, lines: { thickness: 2, color: { r: 31, g: 45, b: 82 } } });
    expect(lastRun(run).backgroundFill).toBeUndefined();
    flow.dispose();
  });

  it.each([
    ['a missing outline model', fakeAi({ outline: () => ({ job: 1, done: missing() }) })],
    ['no image models at all', null],
  ])('with %s the screen stays on the full photo and says so', async (_name, ai) => {
    const { flow, run, log } = await opened(ai);
    flow.setMode('lines');
    await vi.waitFor(() => expect(flow.getSnapshot().tools.edges.status).toBe('unavailable'), SLOW);
    expect(flow.getSnapshot().state.mode).toBe('full');
    expect(run.mock.calls.every(([s]) => s.mode !== 'lines')).toBe(true);
    expect(log).toHaveBeenCalledWith('photo.lines.unavailable', expect.anything());
    flow.setMode('lines');
    expect(flow.getSnapshot().state.mode).toBe('full');
    flow.dispose();
  });
});

describe('sharpening a small picture', () => {
  it('loads the upscaled picture as the first layer, and undo loads the one before', async () => {
    const { flow, load, log, run } = await opened(fakeAi());
    expect(flow.getSnapshot().tools.sharpen.offered).toBe(true);
    const runs = run.mock.calls.length;
    await flow.pictureEdits.sharpen();
    expect(load.mock.calls.at(-1)![1]).toBe(1);
    expect(flow.getSnapshot().facts).toMatchObject({ width: 200, height: 100 });
    expect(log).toHaveBeenCalledWith('photo.sharpen', { fromWidth: 100, fromHeight: 50, toWidth: 200, toHeight: 100 });
    await vi.waitFor(() => expect(run.mock.calls.length).toBeGreaterThan(runs), SLOW);
    await flow.pictureEdits.undoSharpen();
    expect(flow.getSnapshot().facts).toMatchObject({ width: 100, height: 50 });
    expect(flow.getSnapshot().tools.sharpen).toMatchObject({ sharpened: false, status: 'idle' });
    flow.dispose();
  });

  it.each([
    ['cancelled', 'idle', false, true],
    ['failed', 'failed', true, true],
    ['unavailable', 'idle', true, false],
  ] as const)('a %s upscale leaves the picture as it was', async (kind, status, logged, offered) => {
    const { flow, load, log } = await opened(fakeAi({ upscale: () => ({ job: 1, done: Promise.reject(new AiToolError(kind, kind)) }) }));
    const loads = load.mock.calls.length;
    await flow.pictureEdits.sharpen();
    expect(load.mock.calls.length).toBe(loads);
    expect(flow.getSnapshot().facts).toMatchObject({ width: 100, height: 50 });
    expect(flow.getSnapshot().tools.sharpen.status).toBe(status);
    expect(log.mock.calls.some(([e]) => e === 'photo.sharpenFailed')).toBe(logged);
    // A missing model takes the offer away.
    expect(flow.getSnapshot().tools.sharpen.offered).toBe(offered);
    flow.dispose();
  });

  it('is not offered for a picture over 512 pixels', async () => {
    const { flow } = await opened(fakeAi(), null, [600, 300]);
    expect(flow.getSnapshot().tools.sharpen.offered).toBe(false);
    flow.dispose();
  });
});

describe('removing an object', () => {
  it('without the model the painted part is inpainted and patched; undo and redo patch the blocks back', async () => {
    const { flow, inpaint, patch, run } = await opened(fakeAi());
    await flow.pictureEdits.openRemoval();
    // Paint over the dark square's middle.
    flow.pictureEdits.paintRemoval([[0.45, 0.5], [0.55, 0.5]]);
    const runs = run.mock.calls.length;
    await flow.pictureEdits.fill(1);
    expect(inpaint).toHaveBeenCalledTimes(1);
    const [rotation, x, y, after] = patch.mock.calls.at(-1)!;
    expect([rotation, x, y, after.width, after.height]).toEqual([0, 0, 0, 100, 50]);
    expect(flow.getSnapshot().tools.removal).toMatchObject({ status: 'idle', canUndo: true, painted: false });
    await vi.waitFor(() => expect(run.mock.calls.length).toBeGreaterThan(runs), SLOW);
    const filled = new Uint8ClampedArray(after.data);
    await flow.pictureEdits.undoRemoval();
    const undone = patch.mock.calls.at(-1)![3];
    // The block as it was: the dark square's middle is dark again.
    expect([...undone.data.slice((25 * 100 + 50) * 4, (25 * 100 + 50) * 4 + 3)]).toEqual([40, 60, 120]);
    await flow.pictureEdits.redoRemoval();
    expect(new Uint8ClampedArray(patch.mock.calls.at(-1)![3].data)).toEqual(filled);
    flow.dispose();
  });

  it('a smart selection picked for removal becomes the removal mask, leaves the subject alone, and Fill removes it', async () => {
    const { flow, inpaint, subjectMask } = await opened(fakeAi());
    await flow.pictureEdits.openRemoval();
    flow.picking.setTarget('removal');
    await flow.picking.start();
    flow.picking.click(0.4, 0.4, true);
    await vi.waitFor(() => expect(flow.getSnapshot().tools.removal.painted).toBe(true), SLOW);
    // The fake selection covers x 20..59, y 10..29 of 100 × 50.
    const painted = flow.pictureEdits.removalMask()!;
    const at = (fx: number, fy: number) => painted.data[Math.floor(fy * painted.height) * painted.width + Math.floor(fx * painted.width)];
    expect([at(0.3, 0.4), at(0.1, 0.1), at(0.7, 0.7)]).toEqual([255, 0, 0]);
    expect(subjectMask).not.toHaveBeenCalled();
    expect(flow.getSnapshot().state.removeBackground).toBe(false);
    await flow.pictureEdits.fill(1);
    expect(inpaint).toHaveBeenCalledTimes(1);
    expect(flow.getSnapshot().tools.removal).toMatchObject({ status: 'idle', canUndo: true });
    flow.dispose();
  });

  it('a model answer of another size fails and changes nothing', async () => {
    const { flow, patch } = await opened(fakeAi({ removeObject: () => job(1, () => ({ width: 3, height: 3, data: new Uint8ClampedArray(36) })) }));
    await flow.pictureEdits.openRemoval();
    flow.pictureEdits.paintRemoval([[0.5, 0.5]]);
    await flow.pictureEdits.fill(1);
    expect(flow.getSnapshot().tools.removal).toMatchObject({ status: 'failed', canUndo: false });
    expect(patch).not.toHaveBeenCalled();
    flow.dispose();
  });
});

describe('picking the subject by clicks', () => {
  it('clicks become points in the prepared picture; the mask removes the background and sets the crop', async () => {
    const ai = fakeAi();
    const { flow, run, subjectMask } = await opened(ai);
    await flow.picking.start();
    flow.picking.click(0.4, 0.4, true);
    await vi.waitFor(() => expect(flow.getSnapshot().tools.pick.picked).toBe(true), SLOW);
    expect(ai.selectMask).toHaveBeenCalledWith(expect.any(Number), { points: [{ x: 40, y: 20, keep: true }] });
    const [id] = subjectMask.mock.calls.at(-1)!;
    expect(flow.getSnapshot().state).toMatchObject({ removeBackground: true, backgroundMethod: 'subject', crop: { x: 0.19, y: 0.18, width: 0.42, height: 0.44 } });
    expect(flow.picked).toBe(true);
    await vi.waitFor(() => expect(lastRun(run)).toMatchObject({ backgroundMethod: 'subject', subjectMaskId: id }), SLOW);
    flow.picking.undo();
    expect(flow.getSnapshot().tools.pick).toMatchObject({ points: [], canRedo: true });
    flow.dispose();
  });

  it('a drawn box replaces the box and travels with the points; a drag too short to be a box is a click', async () => {
    const ai = fakeAi();
    const { flow } = await opened(ai);
    await flow.picking.start();
    flow.picking.drawBox(0.6, 0.8, 0.2, 0.2);
    await vi.waitFor(() => expect(flow.getSnapshot().tools.pick.picked).toBe(true), SLOW);
    expect(ai.selectMask).toHaveBeenLastCalledWith(expect.any(Number), { points: [], rect: near({ x: 20, y: 10, width: 40, height: 30 }) });
    flow.picking.click(0.5, 0.5, false);
    flow.picking.drawBox(0.1, 0.1, 0.3, 0.3);
    await vi.waitFor(() => expect(ai.selectMask).toHaveBeenLastCalledWith(expect.any(Number), {
      points: [{ x: 50, y: 25, keep: false }], rect: near({ x: 10, y: 5, width: 20, height: 10 }),
    }), SLOW);
    expect(flow.getSnapshot().tools.pick.box).toEqual({ x: 0.1, y: 0.1, width: expect.closeTo(0.2), height: expect.closeTo(0.2) });
    flow.picking.undo();
    expect(flow.getSnapshot().tools.pick.box).toEqual({ x: 0.2, y: 0.2, width: expect.closeTo(0.4), height: expect.closeTo(0.6) });
    flow.picking.drawBox(0.7, 0.7, 0.705, 0.9);
    expect(flow.getSnapshot().tools.pick.points.at(-1)).toEqual({ x: 0.7, y: 0.7, keep: true });
    flow.dispose();
  });

  it('hovering previews one keep point at a time with only the newest waiting; a failure ends the preview', async () => {
    let answer: (() => void)[] = [];
    const masks: unknown[] = [];
    const selectMask = vi.fn((_job: number, prompt: unknown) => {
      masks.push(prompt);
      return new Promise<{ mask: { width: number; height: number; data: Uint8Array }; score: number }>((resolve) => {
        answer.push(() => resolve({ mask: { width: 10, height: 5, data: new Uint8Array(50).fill(255) }, score: 1 }));
      });
    });
    const { flow, subjectMask, run } = await opened(fakeAi({ selectMask }));
    await flow.picking.start();
    const runs = run.mock.calls.length;
    flow.picking.hover(0.1, 0.1);
    flow.picking.hover(0.2, 0.2);
    flow.picking.hover(0.3, 0.3);
    expect(selectMask).toHaveBeenCalledTimes(1);
    answer.shift()!();
    await vi.waitFor(() => expect(selectMask).toHaveBeenCalledTimes(2), SLOW);
    expect(masks[1]).toEqual({ points: [{ x: 30, y: 15, keep: true }] });
    expect(flow.getSnapshot().tools.pick.hover?.width).toBe(10);
    // A preview picks nothing: no subject mask, no run.
    expect(subjectMask).not.toHaveBeenCalled();
    expect(flow.getSnapshot().tools.pick.picked).toBe(false);
    flow.picking.endHover();
    answer.shift()!();
    await Promise.resolve();
    expect(flow.getSnapshot().tools.pick.hover).toBeNull();
    expect(run.mock.calls.length).toBe(runs);

    selectMask.mockImplementationOnce(() => Promise.reject(new AiToolError('failed', 'broken')));
    flow.picking.hover(0.5, 0.5);
    await vi.waitFor(() => expect(selectMask).toHaveBeenCalledTimes(3), SLOW);
    await new Promise((r) => setTimeout(r, 0));
    flow.picking.hover(0.6, 0.6);
    expect(selectMask).toHaveBeenCalledTimes(3);
    expect(flow.getSnapshot().tools.pick.status).toBe('ready');
    answer = [];
    flow.dispose();
  });

  it('an "invalid" answer prepares the picture again once; refused again, picking is unavailable rather than looping', async () => {
    const selectPrepare = vi.fn(() => job(1, () => undefined));
    const selectMask = vi.fn(async () => { throw new AiToolError('invalid', 'that picture is not prepared'); });
    const { flow } = await opened(fakeAi({ selectPrepare, selectMask }));
    await flow.picking.start();
    flow.picking.click(0.5, 0.5, true);
    await vi.waitFor(() => expect(flow.getSnapshot().tools.pick.status).toBe('unavailable'), SLOW);
    expect([selectPrepare.mock.calls.length, selectMask.mock.calls.length]).toEqual([2, 2]);
    flow.dispose();
  });

  it('keeps only the last 31 points', async () => {
    const { flow } = await opened(fakeAi());
    await flow.picking.start();
    for (let i = 0; i < 40; i++) flow.picking.click(i / 40, 0.5, i % 2 === 0);
    const points = flow.getSnapshot().tools.pick.points;
    expect(points.length).toBe(31);
    expect(points[0]!.x).toBeCloseTo(9 / 40);
    flow.dispose();
  });
});

describe('the freehand outline on the photo screen', () => {
  it('a valid outline is used and crops to its box; a line of three points is ignored', async () => {
    const { flow, run } = await opened(null);
    expect(flow.setOutline([[0.1, 0.1], [0.5, 0.12], [0.1, 0.13]])).toBe(true);
    expect(flow.getSnapshot().state.crop).toEqual({ x: expect.closeTo(0.1), y: expect.closeTo(0.095), width: expect.closeTo(0.4), height: expect.closeTo(0.04) });
    await vi.waitFor(() => expect(lastRun(run).lasso?.length).toBe(3), SLOW);
    const before = flow.getSnapshot().state;
    expect(flow.setOutline([[0.1, 0.1], [0.2, 0.2], [0.3, 0.3]])).toBe(false);
    expect(flow.getSnapshot().state).toBe(before);
    flow.dispose();
  });
});
