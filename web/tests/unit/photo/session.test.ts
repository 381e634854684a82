import { describe, expect, it } from 'vitest';
import { PictureEngine, PictureSession, loadFirstPicture, openPhotoToChart, type PhotoRunSettings, type PictureWorker } from '../../../src/photo';
import type { SessionAnswer, SessionRequest } from '../../../src/photo/session-messages';
import { gradient, picture } from './fixtures/pictures';

const settings: PhotoRunSettings = { cols: 24, rows: 24, maxColors: 6, mode: 'photo' };

/** A session whose every step uses up its time slice, pausing for a microtask. */
function slicedSession() {
  const answers: SessionAnswer[] = [];
  let t = 0;
  const session = new PictureSession((a) => answers.push(a), { now: () => (t += 20), pause: () => Promise.resolve() });
  return { session, answers };
}

const settle = async (answers: SessionAnswer[], done: (a: SessionAnswer[]) => boolean) => {
  for (let k = 0; k < 2000 && !done(answers); k++) await new Promise((r) => setTimeout(r, 0));
};
const ofJob = (answers: SessionAnswer[], job: number) => answers.filter((a) => 'job' in a && a.job === job && a.type !== 'progress').map((a) => a.type);

describe('picture session runs', () => {
  it('cancels a replaced run, drops a waiting one at once, and finishes the newest', async () => {
    const { session, answers } = slicedSession();
    session.receive({ type: 'load', image: gradient(48, 48) });
    session.receive({ type: 'run', job: 1, settings });
    session.receive({ type: 'run', job: 2, settings });
    session.receive({ type: 'run', job: 3, settings });
    expect(ofJob(answers, 2)).toEqual(['cancelled']);
    await settle(answers, (a) => a.some((x) => x.type === 'result'));
    expect(ofJob(answers, 1)).toEqual(['cancelled']);
    expect(ofJob(answers, 3)).toEqual(['result']);
  });

  it('answers a cancel of the waiting job at once, and a load mid-run cancels the running one', async () => {
    const { session, answers } = slicedSession();
    session.receive({ type: 'load', image: gradient(48, 48) });
    session.receive({ type: 'run', job: 1, settings });
    session.receive({ type: 'run', job: 2, settings });
    session.receive({ type: 'cancel', job: 2 });
    expect(ofJob(answers, 2)).toEqual(['cancelled']);
    session.receive({ type: 'load', image: gradient(10, 10) });
    await settle(answers, (a) => ofJob(a, 1).length > 0);
    expect(ofJob(answers, 1)).toEqual(['cancelled']);
  });

  it('keeps eight subject masks: the ninth drops the first, and a run naming it removes nothing', async () => {
    const { session, answers } = slicedSession();
    session.receive({ type: 'load', image: picture(['RRRR', 'RGGR', 'RGGR', 'RRRR']) });
    const mask = () => ({ width: 4, height: 4, data: new Uint8Array([0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0]) });
    for (let id = 1; id <= 9; id++) session.receive({ type: 'subjectMask', id, mask: mask() });
    const run = (job: number, subjectMaskId: number) =>
      session.receive({ type: 'run', job, settings: { cols: 4, rows: 4, maxColors: 4, mode: 'pixelArt', removeBackground: true, backgroundMethod: 'subject', subjectMaskId } });
    run(1, 1);
    await settle(answers, (a) => ofJob(a, 1).length > 0);
    run(2, 2);
    await settle(answers, (a) => ofJob(a, 2).length > 0);
    const results = answers.filter((a): a is Extract<SessionAnswer, { type: 'result' }> => a.type === 'result');
    expect(results.map((r) => r.result.stats.backgroundCells)).toEqual([0, 12]);
  });

  it('names the failed request in its error', async () => {
    const { session, answers } = slicedSession();
    session.receive({ type: 'picture', id: 7, rotation: 0, maxSide: 10 });
    session.receive({ type: 'run', job: 4, settings });
    session.receive({ type: 'patch', id: 8, rotation: 0, x: 0, y: 0, image: picture(['R']), displayMaxSide: 10 });
    session.receive({ type: 'load', image: { width: 0, height: 0, data: new Uint8Array() } });
    session.receive(null as unknown as SessionRequest);
    await settle(answers, (a) => a.length >= 5);
    expect(answers).toHaveLength(5);
    expect(answers).toEqual(
      expect.arrayContaining([
        { type: 'error', picture: 7, message: 'No picture loaded.' },
        { type: 'error', job: 4, message: 'No picture loaded.' },
        { type: 'error', patch: 8, message: 'No picture loaded.' },
        { type: 'error', message: 'Image must be at least 1x1 with integer size (got 0x0).' },
        { type: 'error', message: 'Unknown picture request.' },
      ]),
    );
  });

  it('refuses a patch one pixel past the turned picture', () => {
    const { session, answers } = slicedSession();
    session.receive({ type: 'load', image: gradient(4, 3) });
    // Turned once, the picture is 3 wide and 4 tall.
    session.receive({ type: 'patch', id: 1, rotation: 1, x: 1, y: 2, image: picture(['RR', 'RR']), displayMaxSide: 8 });
    session.receive({ type: 'patch', id: 2, rotation: 1, x: 2, y: 2, image: picture(['RR', 'RR']), displayMaxSide: 8 });
    expect(answers.map((a) => a.type)).toEqual(['loaded', 'patched', 'error']);
    expect(answers[2]).toEqual({ type: 'error', patch: 2, message: 'patch outside the picture' });
  });
});

/** A worker running a session behind a structured-clone boundary, answering on a later turn. */
function fakeWorker(): PictureWorker & { posted: unknown[] } {
  const w = {
    posted: [] as unknown[],
    onmessage: null as PictureWorker['onmessage'],
    onerror: null as PictureWorker['onerror'],
    terminate() {},
    postMessage(message: unknown, transfer: Transferable[] = []) {
      const copy = structuredClone(message, { transfer });
      w.posted.push(message);
      setTimeout(() => session.receive(copy as SessionRequest), 0);
    },
  };
  const session = new PictureSession((answer, transfer) => {
    const copy = structuredClone(answer, { transfer });
    setTimeout(() => w.onmessage?.({ data: copy } as MessageEvent), 0);
  });
  return w;
}

describe('picture engine client', () => {
  it('gives the same cells in worker and local mode, moving the picture to the worker', async () => {
    const results = [];
    for (const createWorker of [fakeWorker, null]) {
      const engine = new PictureEngine({ createWorker });
      const image = gradient(40, 30);
      await engine.load(image);
      if (engine.mode === 'worker') expect(image.data.byteLength).toBe(0);
      const fractions: number[] = [];
      const { job, done } = engine.run({ ...settings, dither: true }, { onProgress: (f) => fractions.push(f) });
      expect(job).toBe(1);
      const result = await done;
      expect(fractions.at(-1)).toBe(1);
      results.push({ mode: engine.mode, cells: [...result!.cells], colors: result!.colors });
      engine.dispose();
    }
    expect(results.map((r) => r.mode)).toEqual(['worker', 'local']);
    expect(results[0]!.cells).toEqual(results[1]!.cells);
    expect(results[0]!.colors).toEqual(results[1]!.colors);
  });

  it('fails a replaced load and answers the newer with its own picture', async () => {
    const engine = new PictureEngine({ createWorker: null });
    const first = engine.load(picture(['R']));
    const second = engine.load(picture(['.R']));
    await expect(first).rejects.toThrow('Replaced by a newer picture.');
    await expect(second).resolves.toMatchObject({ hasTransparency: true });
    const add = engine.addLayer(2, picture(['G']));
    engine.dropLayer(2);
    await expect(add).rejects.toThrow('That picture was removed.');
  });

  it('completes a cancelled run with null and ends waiting requests on dispose', async () => {
    const engine = new PictureEngine({ createWorker: null });
    await engine.load(gradient(30, 30));
    const a = engine.run(settings);
    engine.cancel(a.job);
    const b = engine.run(settings);
    const pictureAsked = engine.picture(0, 10);
    engine.dispose();
    await expect(a.done).resolves.toBeNull();
    await expect(b.done).resolves.toBeNull();
    await expect(pictureAsked).rejects.toThrow('Closed.');
  });

  it('fails everything waiting when the worker stops, and loads again here after a failed first load', async () => {
    const worker = fakeWorker();
    worker.postMessage = () => setTimeout(() => worker.onerror?.(new Event('error')), 0);
    const engine = new PictureEngine({ createWorker: () => worker });
    const logged: string[] = [];
    const loaded = await loadFirstPicture(engine, picture(['RG']), { log: (event) => logged.push(event) });
    expect(logged).toEqual(['photo.workerFailed']);
    expect(loaded.engine.mode).toBe('local');
    expect(loaded.analysis.distinctColors).toBe(2);
    await expect(engine.load(picture(['R']))).rejects.toThrow('Closed.');
    const stopping = new PictureEngine({ createWorker: () => worker });
    const run = stopping.run(settings);
    await expect(run.done).rejects.toThrow('The picture worker stopped.');
  });
});

describe('hostile requests', () => {
  it('answers a bad mask through the run that uses it, and a bad size with its own text', async () => {
    const { session, answers } = slicedSession();
    session.receive({ type: 'load', image: picture(['RG', 'GR']) });
    session.receive({ type: 'subjectMask', id: 1, mask: { width: 1e9, height: 1e9, data: new Uint8Array(4) } });
    session.receive({ type: 'picture', id: 3, rotation: 0, maxSide: Number.NaN });
    session.receive({ type: 'run', job: 1, settings: { cols: 2, rows: 2, maxColors: 2, removeBackground: true, backgroundMethod: 'subject', subjectMaskId: 1 } });
    await settle(answers, (a) => ofJob(a, 1).length > 0);
    expect(answers.filter((a) => a.type === 'error')).toEqual([
      { type: 'error', picture: 3, message: 'maxSide must be a number of at least 1 (got NaN).' },
      { type: 'error', job: 1, message: 'Subject mask data does not match its size.' },
    ]);
  });
});

describe('designs and the photo flow', () => {
  it('turns a refused design back into its kind on the client, and a newer file replaces a waiting one', async () => {
    const engine = new PictureEngine({ createWorker: null });
    const older = engine.loadEmbroidery('a.dst', new Uint8Array(10));
    const newer = engine.loadEmbroidery('notes.txt', new TextEncoder().encode('not a design'));
    await expect(older).rejects.toThrow('Replaced by a newer file.');
    await expect(newer).rejects.toMatchObject({ name: 'EmbroideryReadError', kind: 'unknownFormat' });
    engine.dispose();
  });

  it('opens the photo screens where they are, else the start tab on its photo step', () => {
    const seen: string[] = [];
    const file = { name: 'cat.png', bytes: new Uint8Array(1) };
    openPhotoToChart({ openPhotoFlow: (p) => seen.push(`flow ${p.name}`), overlays: { setStartIntent: (i) => seen.push(`start ${i}`) } }, file);
    openPhotoToChart({ overlays: { setStartIntent: (i) => seen.push(`start ${i}`) } }, file);
    expect(seen).toEqual(['flow cat.png', 'start photo']);
  });
});
