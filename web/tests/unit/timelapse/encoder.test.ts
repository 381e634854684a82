import { describe, expect, it } from 'vitest';
import { ENCODER_CHOICES, EncodeCancelled, EncoderUnavailable, encodeVideo, type VideoCodecs } from '../../../src/timelapse';

interface FakeLog {
  probes: string[];
  configured: Record<string, unknown>[];
  keys: number[];
  stamps: number[][];
  closed: number;
}

/** A stand-in for the web view's encoder: one byte per frame, a decoder configuration with the first chunk. */
function fakeCodecs(o: { supported?: (c: Record<string, unknown>) => boolean | 'throw'; avcC?: boolean } = {}) {
  const log: FakeLog = { probes: [], configured: [], keys: [], stamps: [], closed: 0 };
  class Frame {
    constructor(
      readonly data: Uint8Array,
      readonly init: { timestamp: number; duration: number },
    ) {}
    close() {}
  }
  class Encoder {
    encodeQueueSize = 0;
    private n = 0;
    constructor(private readonly init: { output: (c: unknown, m?: unknown) => void }) {}
    configure(c: Record<string, unknown>) {
      log.configured.push(c);
    }
    encode(frame: Frame, options?: { keyFrame?: boolean }) {
      const key = options?.keyFrame === true;
      if (key) log.keys.push(this.n);
      log.stamps.push([frame.init.timestamp, frame.init.duration]);
      const meta = this.n === 0 && o.avcC !== false ? { decoderConfig: { description: new Uint8Array([1, 66, 0, 40]) } } : undefined;
      this.init.output({ type: key ? 'key' : 'delta', byteLength: 1, copyTo: (d: Uint8Array) => void (d[0] = this.n & 0xff) }, meta);
      this.n++;
    }
    async flush() {}
    close() {
      log.closed++;
    }
    static async isConfigSupported(c: Record<string, unknown>) {
      log.probes.push(`${String(c.hardwareAcceleration)} ${String(c.codec)} ${String(c.bitrateMode)}`);
      const answer = o.supported?.(c) ?? true;
      if (answer === 'throw') throw new Error('probe failed');
      return { supported: answer };
    }
  }
  return { codecs: { VideoEncoder: Encoder, VideoFrame: Frame } as unknown as VideoCodecs, log };
}

const job = (fps: number, frameCount: number, extra = {}) => ({ width: 4, height: 4, fps, bitrate: 1_000_000, frameCount, frame: () => new Uint8Array(64), ...extra });

/** The stts entries of the muxed file. */
function stts(bytes: Uint8Array): number[] {
  const at = bytes.findIndex((_, i) => String.fromCharCode(...bytes.subarray(i, i + 4)) === 'stts');
  const v = new DataView(bytes.buffer, bytes.byteOffset + at + 8);
  return Array.from({ length: 1 + 2 * v.getUint32(0) }, (_, i) => v.getUint32(4 * i));
}

describe('video encoder', () => {
  it.each([
    [30, 3000, [0, 60, 120, 180, 240]],
    [24, 3750, [0, 48, 96, 144, 192]],
  ])('at %i fps puts a key frame every 2 s and samples of %i ticks', async (fps, ticks, keys) => {
    const { codecs, log } = fakeCodecs();
    const bytes = await encodeVideo(job(fps, 10 * fps), codecs);
    expect(log.keys).toEqual(keys);
    expect(stts(bytes)).toEqual([1, 10 * fps, ticks]);
    expect(log.stamps[1]).toEqual([Math.round(1e6 / fps), Math.round(1e6 / fps)]);
    expect(log.configured[0]).toMatchObject({ codec: 'avc1.640028', latencyMode: 'quality', avc: { format: 'avc' } });
    expect(log.closed).toBe(1);
  });

  it('tries the configurations in order, a throwing probe counting as unsupported', async () => {
    const { codecs, log } = fakeCodecs({ supported: (c) => (c.codec === 'avc1.42E028' && c.hardwareAcceleration === 'prefer-software' && c.bitrateMode === 'variable' ? true : c.bitrateMode === 'constant' ? 'throw' : false) });
    await encodeVideo(job(30, 2), codecs);
    expect(log.probes).toEqual(ENCODER_CHOICES.slice(0, 12).map((c) => `${c.hardwareAcceleration} ${c.codec} ${c.bitrateMode}`));
    expect(log.configured[0]).toMatchObject({ codec: 'avc1.42E028', hardwareAcceleration: 'prefer-software', bitrateMode: 'variable' });
  });

  it('fails as unavailable with no encoder, no supported configuration or no decoder configuration', async () => {
    await expect(encodeVideo(job(30, 2), null)).rejects.toThrow(new EncoderUnavailable('No H.264 encoder on this computer.'));
    await expect(encodeVideo(job(30, 2), fakeCodecs({ supported: () => false }).codecs)).rejects.toBeInstanceOf(EncoderUnavailable);
    const noConfig = fakeCodecs({ avcC: false });
    await expect(encodeVideo(job(30, 2), noConfig.codecs)).rejects.toThrow('The encoder gave no decoder configuration.');
    expect(noConfig.log.closed).toBe(1);
  });

  it('stops at the next frame when cancelled and closes the encoder', async () => {
    const { codecs, log } = fakeCodecs();
    let done = 0;
    const run = encodeVideo(job(30, 100, { onProgress: (d: number) => void (done = d), cancelled: () => done >= 5 }), codecs);
    await expect(run).rejects.toBeInstanceOf(EncodeCancelled);
    expect(log.stamps).toHaveLength(5);
    expect(log.closed).toBe(1);
  });
});
