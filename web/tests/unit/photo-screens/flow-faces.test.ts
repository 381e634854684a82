import { describe, expect, it, vi } from 'vitest';
import { PictureEngine, type PictureDecoder } from '../../../src/photo';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { PhotoFlow, type FaceFinder, type SubjectFinder } from '../../../src/photo-screens/photo-flow';
import { initialScreenState } from '../../../src/photo-screens/screen-state';
import { pngHeader } from '../helpers/picture-files';

// The picture runs are real work; a busy machine can take seconds over them.
const SLOW = { timeout: 15_000 };


const grey = (width: number, height: number): PictureDecoder => async () => ({
  originalWidth: width,
  originalHeight: height,
  image: { width, height, data: new Uint8ClampedArray(width * height * 4).map((_, i) => (i % 4 === 3 ? 255 : 120)) },
  display: null,
  displayWidth: width,
  displayHeight: height,
});

const face = { score: 0.9, box: [40, 20, 60, 40] as [number, number, number, number], keypoints: [[45, 28], [55, 28], [0, 0], [0, 0], [0, 0], [0, 0]] as [number, number][] };

async function opened(finder: FaceFinder | null, faceDetection = true, subject: SubjectFinder | null = null) {
  const engine = new PictureEngine({ createWorker: null });
  const protect = vi.spyOn(engine, 'setProtect');
  const run = vi.spyOn(engine, 'run');
  const log = vi.fn();
  const flow = new PhotoFlow(
    { t: createLookup([editorStrings, shellStrings]), platform: 'linux', log, decoder: grey(100, 60), createEngine: () => engine, faces: finder, faceDetection, subject },
    initialScreenState({ portrait: false, project: { craft: 'crossStitch' } }),
  );
  await flow.open('Family.png', pngHeader(100, 60));
  await vi.waitFor(() => expect(['found', 'none', 'unavailable']).toContain(flow.getSnapshot().faceStatus), SLOW);
  return { flow, protect, run, log, engine };
}

describe('faces on the photo screen', () => {
  it('found faces switch kept details on and send the protect mask under a new id that runs name', async () => {
    const finder: FaceFinder = { find: vi.fn(async () => [face]), release: vi.fn() };
    const { flow, protect, run, log } = await opened(finder);
    expect(flow.getSnapshot()).toMatchObject({ faceStatus: 'found', keep: true });
    expect(flow.getSnapshot().faces[0]!.eyes).toEqual([[0.45, 28 / 60], [0.55, 28 / 60]]);
    const [id, mask, eyes] = protect.mock.calls.at(-1)!;
    expect([mask?.width, mask?.height, (eyes as unknown[]).length]).toEqual([512, 307, 2]);
    await vi.waitFor(() => expect(run.mock.calls.some(([s]) => s.keepDetailsId === id)).toBe(true), SLOW);
    // The run carries the settings the session needs to attach the mask: the face's squares are protected and handed to the chart.
    const done = (await flow.finished())!;
    expect(done.settings).toMatchObject({ keepDetailsId: id, keepSimplify: 2, keepSettings: {} });
    expect(done.result.stats.keepDetails?.protectedCells).toBeGreaterThan(0);
    expect(done.result.keptCells?.some((v) => v === 1)).toBe(true);
    expect(log).toHaveBeenCalledWith('photo.keep.found', expect.objectContaining({ faces: 1 }));
    flow.setKeep(false);
    expect(flow.getSnapshot().keep).toBe(false);
    flow.dispose();
    expect(finder.release).toHaveBeenCalled();
  });

  it.each([
    ['no face finder', null, true],
    ['the switch off', { find: async () => [face], release: () => {} }, false],
  ])('with %s the status is unavailable and nothing is sent', async (_name, finder, on) => {
    const { flow, protect, log } = await opened(finder, on);
    expect(flow.getSnapshot()).toMatchObject({ faceStatus: 'unavailable', keep: false });
    expect(protect).not.toHaveBeenCalled();
    expect(log).toHaveBeenCalledWith('photo.keep.unavailable', expect.anything());
    flow.dispose();
  });

  it('a refused picture leaves the open one as it was', async () => {
    const { flow } = await opened(null);
    const before = flow.getSnapshot().facts;
    await flow.open('phone.heic', new Uint8Array([0, 0, 0, 24, 102, 116, 121, 112, 104, 101, 105, 99]));
    expect(flow.getSnapshot()).toMatchObject({ phase: 'ready', name: 'Family.png', error: "We can't read this picture. Try saving it as a JPG or PNG first." });
    expect(flow.getSnapshot().facts).toBe(before);
    flow.dispose();
  });
});

describe('removing the background by its subject', () => {
  const subject = (done: () => Promise<{ mask: { width: number; height: number; data: Uint8Array } }>): SubjectFinder => ({
    find: vi.fn(() => ({ job: 1, done: done() })),
    cancel: vi.fn(),
    release: vi.fn(),
  });

  it('runs with the subject mask once it is found', async () => {
    const finder = subject(async () => ({ mask: { width: 4, height: 2, data: new Uint8Array(8).fill(255) } }));
    const { flow, run, engine } = await opened(null, true, finder);
    const sent = vi.spyOn(engine, 'setSubjectMask');
    flow.change({ removeBackground: true });
    await vi.waitFor(() => expect(run.mock.calls.some(([s]) => s.backgroundMethod === 'subject')).toBe(true), SLOW);
    const settings = run.mock.calls.at(-1)![0];
    expect(settings.subjectMaskId).toBe(sent.mock.calls[0]![0]);
    expect(flow.getSnapshot()).toMatchObject({ findingSubject: false, subjectFellBack: false });
    flow.dispose();
    expect(finder.release).toHaveBeenCalled();
  });

  it('"Make my chart" waits for the subject and the run it starts', async () => {
    let found: (v: { mask: { width: number; height: number; data: Uint8Array } }) => void = () => {};
    const finder = subject(() => new Promise((resolve) => (found = resolve)));
    const { flow } = await opened(null, true, finder);
    await vi.waitFor(() => expect(flow.getSnapshot().preview.kind).toBe('done'), SLOW);
    flow.change({ removeBackground: true });
    await vi.waitFor(() => expect(flow.getSnapshot().findingSubject).toBe(true), SLOW);
    const made = flow.finished();
    await vi.waitFor(() => expect(finder.find).toHaveBeenCalled(), SLOW);
    found({ mask: { width: 4, height: 2, data: new Uint8Array(8).fill(255) } });
    const done = await made;
    expect(done?.settings).toMatchObject({ removeBackground: true, backgroundMethod: 'subject' });
    flow.dispose();
  });

  it('a missing model moves removal to colour by itself, and the preview runs with it', async () => {
    const finder = subject(async () => {
      throw new Error('subject-model.onnx is missing');
    });
    const { flow, run, log } = await opened(null, true, finder);
    flow.change({ removeBackground: true });
    await vi.waitFor(() => expect(flow.getSnapshot().subjectFellBack).toBe(true), SLOW);
    expect(flow.getSnapshot().state.backgroundMethod).toBe('color');
    await vi.waitFor(() => expect(run.mock.calls.some(([s]) => s.removeBackground && s.backgroundMethod === undefined)).toBe(true), SLOW);
    expect(log).toHaveBeenCalledWith('photo.subject.unavailable', { message: 'subject-model.onnx is missing' });
    flow.dispose();
  });
});
