import { describe, expect, it } from 'vitest';
import { createAiService } from '../../../src/services/ai';
import { AiToolError, SubjectFinderError } from '../../../src/services/errors';
import { createFaceService } from '../../../src/services/face';
import { DETECTORS, anchorsOf, decodeRun, mergeFaces, type Face, type FaceRun } from '../../../src/services/faceDecode';
import { createOcrService } from '../../../src/services/ocr';
import { createSubjectService } from '../../../src/services/subject';
import { createNativeSim, qli1, qlm1, settle } from './nativeSim';

const picture = (width = 2, height = 1) => ({ width, height, data: new Uint8Array(width * height * 4).fill(3) });

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('image tools queue', () => {
  it('never sends a job cancelled while an earlier one runs, and keeps going after it', async () => {
    const outline = deferred<Uint8Array>();
    const sim = createNativeSim({
      ai_outline: () => outline.promise,
      ai_upscale: () => qli1(4, 2, 4),
      ai_cancel: () => null,
    });
    const ai = createAiService(sim.transport);
    const first = ai.outline(picture());
    const second = ai.upscale(picture());
    const third = ai.upscale(picture());
    expect([first.job, second.job, third.job]).toEqual([1, 2, 3]);
    await settle();
    expect(sim.calls.map((c) => c.name)).toEqual(['ai_outline']);

    ai.cancel(second.job);
    outline.resolve(qli1(2, 1, 1));
    await expect(first.done).resolves.toMatchObject({ width: 2, height: 1 });
    const cancelled = await second.done.catch((e) => e);
    expect(cancelled).toBeInstanceOf(AiToolError);
    expect(cancelled).toMatchObject({ kind: 'cancelled', message: 'cancelled before it started' });
    await expect(third.done).resolves.toMatchObject({ width: 4, height: 2 });
    expect(sim.calls.map((c) => c.name)).toEqual(['ai_outline', 'ai_cancel', 'ai_upscale']);
    expect(sim.callsTo('ai_upscale')[0].headers).toEqual({ 'x-ql-width': '2', 'x-ql-height': '1', 'x-ql-job': '3' });
  });

  it('runs strictly one at a time, a failure does not stop the queue, and select masks skip it', async () => {
    const prepare = deferred<null>();
    let running = 0;
    let most = 0;
    const sim = createNativeSim({
      ai_select_prepare: () => prepare.promise,
      ai_upscale: async () => {
        most = Math.max(most, ++running);
        await settle();
        running--;
        throw { kind: 'unavailable', message: 'no model' };
      },
      ai_remove_object: () => qli1(2, 1, 1),
      ai_select_mask: () => qli1(2, 1, 1, 0.75),
    });
    const ai = createAiService(sim.transport);
    const prepared = ai.selectPrepare(picture());
    const up = ai.upscale(picture());
    const removed = ai.removeObject(picture(), { data: new Uint8Array([9, 8]) });
    const mask = await ai.selectMask(prepared.job, { points: [{ x: 1, y: 0, keep: true }] });
    expect(mask).toMatchObject({ score: 0.75, mask: { width: 2, height: 1 } });
    expect(sim.callsTo('ai_select_mask')[0].args).toEqual({ picture: 1, points: [{ x: 1, y: 0, keep: true }], rect: null });
    // A box goes as its two corners, the form the native side reads.
    await ai.selectMask(prepared.job, { points: [], rect: { x: 10, y: 20, width: 30, height: 5 } });
    expect(sim.callsTo('ai_select_mask')[1].args).toEqual({ picture: 1, points: [], rect: [10, 20, 40, 25] });
    prepare.resolve(null);
    await expect(prepared.done).resolves.toBeUndefined();
    await expect(up.done).rejects.toMatchObject({ kind: 'unavailable', message: 'no model' });
    await expect(removed.done).rejects.toMatchObject({ kind: 'failed', message: 'expected a picture' });
    expect(most).toBe(1);
    expect([...sim.callsTo('ai_remove_object')[0].body!]).toEqual([3, 3, 3, 3, 3, 3, 3, 3, 9, 8]);
  });

  it('numbers jobs from 1 in each client', () => {
    const sim = createNativeSim({ ai_outline: () => qli1(1, 1, 1) });
    expect(createAiService(sim.transport).outline(picture()).job).toBe(1);
    expect(createAiService(sim.transport).outline(picture()).job).toBe(1);
  });
});

describe('background removal', () => {
  it('routes progress to its job and stops after the answer', async () => {
    const answer = deferred<Uint8Array>();
    const sim = createNativeSim({ subject_find: () => answer.promise });
    const subject = createSubjectService(sim.transport);
    const seen: string[] = [];
    const { job, done } = subject.find(picture(), { onProgress: (stage, f) => seen.push(`${stage}:${f}`) });
    expect(job).toBe(1);
    sim.emit('subject-progress', { job: 1, stage: 'loading', fraction: 0.25 });
    sim.emit('subject-progress', { job: 2, stage: 'finding', fraction: 0.5 });
    answer.resolve(qlm1(2, 1, -1, 2));
    await expect(done).resolves.toMatchObject({ rawMin: -1, rawMax: 2, mask: { width: 2, height: 1 } });
    sim.emit('subject-progress', { job: 1, stage: 'finishing', fraction: 1 });
    expect(seen).toEqual(['loading:0.25']);
    expect(sim.listenerCount('subject-progress')).toBe(1);
  });

  it('maps failures to its error type, cutting plain texts to 200 characters', async () => {
    const sim = createNativeSim({
      subject_find: (_a, _b, h) => {
        if (h!['x-ql-job'] === '1') throw { kind: 'cancelled', message: 'newer job' };
        if (h!['x-ql-job'] === '2') throw 'x'.repeat(300);
        return qlm1(1, 1).subarray(0, 20);
      },
    });
    const subject = createSubjectService(sim.transport);
    const errors = await Promise.all([1, 2, 3].map(() => subject.find(picture()).done.catch((e) => e)));
    for (const e of errors) expect(e).toBeInstanceOf(SubjectFinderError);
    expect(errors[0]).toMatchObject({ kind: 'cancelled', message: 'newer job' });
    expect(errors[1].kind).toBe('failed');
    expect(errors[1].message).toHaveLength(200);
    expect(errors[2]).toMatchObject({ kind: 'failed', message: 'the mask does not match its size' });
  });
});

describe('face detection', () => {
  const run = (model: 'full' | 'short', over: Partial<FaceRun> = {}): FaceRun => {
    const size = DETECTORS[model].size;
    return { model, threshold: 0.5, x: 0, y: 0, width: size, height: size, scale: 1, ox: 0, oy: 0, ...over };
  };
  const output = (model: 'full' | 'short', hits: { anchor: number; logit: number; w: number }[]) => {
    const values = new Float32Array(DETECTORS[model].anchors * 17).fill(0);
    for (let a = 0; a < DETECTORS[model].anchors; a++) values[a * 17 + 16] = -50;
    for (const h of hits) {
      values[h.anchor * 17 + 2] = h.w;
      values[h.anchor * 17 + 3] = h.w;
      values[h.anchor * 17 + 16] = h.logit;
    }
    return values;
  };

  it('decodes anchors into picture pixels and merges overlapping detections', () => {
    // Short anchors 0 and 1 share the first cell's centre (4, 4 in a 128 input).
    const faces = decodeRun(run('short'), output('short', [{ anchor: 0, logit: 5, w: 12.8 }, { anchor: 1, logit: 2, w: 14 }]));
    expect(faces).toHaveLength(1);
    expect(faces[0].score).toBeCloseTo(1 / (1 + Math.exp(-5)));
    const mid = (1 / (1 + Math.exp(-5))) * 12.8 + (1 / (1 + Math.exp(-2))) * 14;
    const weight = 1 / (1 + Math.exp(-5)) + 1 / (1 + Math.exp(-2));
    expect(faces[0].box[2] - faces[0].box[0]).toBeCloseTo(mid / weight, 4);
    const [moved] = decodeRun(run('short', { x: 100, y: 50, scale: 0.5, ox: 10 }), output('short', [{ anchor: 0, logit: 5, w: 12.8 }]));
    expect((moved.box[0] + moved.box[2]) / 2).toBeCloseTo((4 - 10) / 0.5 + 100, 4);
    expect((moved.box[1] + moved.box[3]) / 2).toBeCloseTo(4 / 0.5 + 50, 4);
    expect(() => decodeRun(run('full'), new Float32Array(10))).toThrow('face output has 10 values, expected 15232');

    const face = (score: number, box: [number, number, number, number]): Face => ({ score, box, keypoints: [] });
    const merged = mergeFaces(
      [face(0.8, [10, 10, 60, 60]), face(0.9, [12, 12, 62, 62]), face(0.95, [200, 200, 203, 203]), face(0.7, [100, 100, 160, 160])],
      300,
      300,
    );
    expect(merged.map((f) => f.score)).toEqual([0.9, 0.7]);
  });

  it('lays both detectors\' anchors on their grids: 16 × 16 × 2, then 8 × 8 × 6', () => {
    for (const model of ['full', 'short'] as const) {
      const a = anchorsOf(model);
      expect(a.length).toBe(DETECTORS[model].anchors * 2);
      expect([a[0], a[1], a[2], a[3]]).toEqual([0.5 / 16, 0.5 / 16, 0.5 / 16, 0.5 / 16]);
      expect([a[1024], a[1025]]).toEqual([0.5 / 8, 0.5 / 8]);
      expect([a[1790], a[1791]]).toEqual([7.5 / 8, 7.5 / 8]);
    }
  });

  it('sends every run in one request and refuses an answer that does not match the plan', async () => {
    let answer = new Float32Array((896 + 896) * 17 - 1);
    const sim = createNativeSim({ face_run: () => new Uint8Array(answer.buffer) });
    const face = createFaceService(sim.transport);
    const plan = { runs: [run('full'), run('short')], tensors: new Float32Array(4), width: 192, height: 192 };
    const short = await face.find(plan).catch((e) => e);
    expect(short).toBeInstanceOf(SubjectFinderError);
    expect(short).toMatchObject({ kind: 'failed', message: 'the face answer does not match the plan' });
    expect(sim.callsTo('face_run')[0].headers).toEqual({ 'x-ql-plan': 'full,short' });
    expect(sim.callsTo('face_run')[0].body!.byteLength).toBe(16);
    answer = new Float32Array([...output('full', []), ...output('short', [])]);
    await expect(face.find(plan)).resolves.toEqual([]);
  });
});

describe('text recognition', () => {
  it('counts its own jobs and answers null on any failure', async () => {
    const sim = createNativeSim({
      ocr_read_text_crop: (_a, _b, h) => {
        if (h!['x-ql-job'] === '2') throw { kind: 'failed', message: 'x' };
        return { text: '12', confidence: 0.9 };
      },
    });
    const ocr = createOcrService(sim.transport);
    expect(await ocr.readTextCrop(picture())).toEqual({ text: '12', confidence: 0.9 });
    expect(await ocr.readTextCrop(picture())).toBeNull();
    expect(sim.callsTo('ocr_read_text_crop').map((c) => c.headers!['x-ql-job'])).toEqual(['1', '2']);
    ocr.release();
  });
});
