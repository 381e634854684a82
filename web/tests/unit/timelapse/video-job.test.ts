import { describe, expect, it } from 'vitest';
import {
  EncodeCancelled,
  EncoderUnavailable,
  startVideoJob,
  videoJobHandler,
  type StartGarmentVideo,
  type StartVideo,
  type VideoAnswer,
  type VideoCodecs,
  type VideoJobDeps,
  type VideoRequest,
  type VideoWorkerLike,
} from '../../../src/timelapse';

const palette = [{ key: 1, name: 'Red', abbrev: 'A', rgb: { r: 200, g: 0, b: 0 }, symbolId: '', order: 0 }];
const start: StartVideo = {
  type: 'start',
  source: { grid: { cols: 2, rows: 2, cellAspect: 1 }, cells: new Uint16Array(4), palette },
  journal: { version: 2, start: { cols: 2, rows: 2, cellAspect: 1, palette }, steps: [{ kind: 'cells', t: 1, changes: [[0, 1]] }] },
  options: {
    shape: 'square', look: 'colors', speed: 'steady', seconds: 3, fps: 12, holdSeconds: 0.5, endCardSeconds: 0, quilloraCardSeconds: 0,
    quilloraLogos: null, brand: null, previewLabel: '', bitrate: 1_000_000, previewScale: 0.01,
  },
};

function codecs(o: { supported?: boolean; slow?: boolean } = {}): VideoCodecs {
  class Encoder {
    encodeQueueSize = 0;
    private n = 0;
    constructor(private readonly init: { output: (c: unknown, m?: unknown) => void }) {}
    configure() {}
    encode(_f: unknown, opt?: { keyFrame?: boolean }) {
      const meta = this.n++ === 0 ? { decoderConfig: { description: new Uint8Array([1]) } } : undefined;
      this.init.output({ type: opt?.keyFrame ? 'key' : 'delta', byteLength: 2, copyTo: (d: Uint8Array) => d.fill(7) }, meta);
    }
    async flush() {}
    close() {}
    static async isConfigSupported() {
      return { supported: o.supported ?? true };
    }
  }
  class Frame {
    close() {}
  }
  return { VideoEncoder: Encoder, VideoFrame: Frame } as unknown as VideoCodecs;
}

const deps = (c: VideoCodecs): VideoJobDeps => ({ codecs: () => c, fonts: async () => null });

/** A worker running the real handler on this thread. */
function inThreadWorker(d: VideoJobDeps, posted: VideoRequest[] = []): VideoWorkerLike & { terminated: boolean } {
  const w = {
    terminated: false,
    onmessage: null as VideoWorkerLike['onmessage'],
    onerror: null as VideoWorkerLike['onerror'],
    handle: null as ((r: VideoRequest) => void) | null,
    postMessage(r: VideoRequest) {
      posted.push(r);
      queueMicrotask(() => w.handle!(r));
    },
    terminate() {
      w.terminated = true;
    },
  };
  w.handle = videoJobHandler(d, (answer: VideoAnswer) => w.onmessage?.({ data: answer }));
  return w;
}

describe('video job', () => {
  it('makes the MP4 in a worker, reports progress and ends the worker', async () => {
    const worker = inThreadWorker(deps(codecs()));
    const progress: number[] = [];
    const bytes = await startVideoJob(start, { createWorker: () => worker, inPage: deps(codecs()), onProgress: (d) => void progress.push(d) }).result;
    expect(String.fromCharCode(...bytes.subarray(4, 8))).toBe('ftyp');
    expect(progress.at(-1)).toBe(36);
    expect(worker.terminated).toBe(true);
  });

  it('maps the worker errors to unavailable, cancelled and plain failures', async () => {
    const none = inThreadWorker(deps(codecs({ supported: false })));
    await expect(startVideoJob(start, { createWorker: () => none, inPage: deps(codecs()) }).result).rejects.toBeInstanceOf(EncoderUnavailable);
    const posted: VideoRequest[] = [];
    const cancelled = inThreadWorker(deps(codecs()), posted);
    const job = startVideoJob(start, { createWorker: () => cancelled, inPage: deps(codecs()) });
    job.cancel();
    await expect(job.result).rejects.toBeInstanceOf(EncodeCancelled);
    expect(posted.map((p) => p.type)).toEqual(['start', 'cancel']);
    const broken: VideoWorkerLike = { onmessage: null, onerror: null, postMessage() { queueMicrotask(() => broken.onerror!({})); }, terminate() {} };
    await expect(startVideoJob(start, { createWorker: () => broken, inPage: deps(codecs()) }).result).rejects.toThrow('video worker failed');
  });

  it('makes a garment video from a start-garment message, its frame count from the garment plan', async () => {
    const ring: [number, number][] = [[-5, 0], [5, 0], [5, 10], [-5, 10]];
    const garment: StartGarmentVideo = {
      type: 'startGarment',
      scene: {
        garmentId: 'beanie-hat', size: 'M', pieces: [{ id: 'crown', qty: 1, present: true, rows: 4 }],
        views: { front: { view: 'front', bounds: { minX: -5, maxX: 5, minY: 0, maxY: 10 }, marks: { zippers: [], snaps: [], buttons: [], slits: [] }, placements: [{
          pieceId: 'crown', copy: 0, ring, holes: [], z: 0, depth: 0, shade: 1, fill: { r: 200, g: 0, b: 0 }, missing: false, hidden: false, rows: 4, rowEnds: [],
          frame: { position: [0, 5], angle: 0, width: 10, height: 10, mirrored: false },
        }] } },
      },
      charts: { crown: { cols: 4, rows: 4, cells: new Uint16Array(16).fill(1), palette: [{ key: 1, rgb: { r: 200, g: 0, b: 0 } }] } },
      options: { ...start.options, speed: 'speedsUp' },
    };
    const progress: number[] = [];
    const worker = inThreadWorker(deps(codecs()));
    const bytes = await startVideoJob(garment, { createWorker: () => worker, inPage: deps(codecs()), onProgress: (d) => void progress.push(d) }).result;
    expect(String.fromCharCode(...bytes.subarray(4, 8))).toBe('ftyp');
    // 3 s at 12 fps, 0.5 s held: s = 3, assembly 1 s, seams 0.8 s, fill 1.2 s → 14 + 12 + 10 + 6 frames.
    expect(progress.at(-1)).toBe(42);
  });

  it('runs in the page when no worker can be made, starting only after the page could draw its progress', async () => {
    let asked = 0;
    const counting: VideoJobDeps = { ...deps(codecs()), fonts: async () => {
      asked++;
      return null;
    } };
    const running = startVideoJob(start, { createWorker: () => { throw new Error('no workers'); }, inPage: counting }).result;
    await Promise.resolve();
    expect(asked).toBe(0);
    const bytes = await running;
    expect(asked).toBe(1);
    expect(bytes.length).toBeGreaterThan(100);
    const job = startVideoJob(start, { createWorker: null, inPage: deps(codecs()) });
    job.cancel();
    await expect(job.result).rejects.toBeInstanceOf(EncodeCancelled);
  });
});

describe('the time-lapse command', () => {
  it('is hidden while the remote switch is off and needs a chart', async () => {
    const { timelapseCommands } = await import('../../../src/timelapse');
    let enabled = false;
    let chart = true;
    let opened = 0;
    const [command] = timelapseCommands({ enabled: () => enabled, hasChart: () => chart, open: () => void opened++ });
    expect([command!.id, command!.labelKey, command!.isVisible!(), command!.isEnabled!()]).toEqual(['file.timelapse', 'cmd.timelapse', false, false]);
    command!.run();
    enabled = true;
    chart = false;
    expect([command!.isVisible!(), command!.isEnabled!(), command!.disabledReasonKey!()]).toEqual([true, false, 'shell.disabled.noChart']);
    chart = true;
    command!.run();
    expect(opened).toBe(1);
  });
});
