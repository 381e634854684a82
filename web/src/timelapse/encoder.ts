/**
 * H.264 encoding through the web view's video encoder: the first supported
 * configuration, frames fed one at a time with the queue kept short, and the
 * samples packed into an MP4 file.
 */
import { muxMp4, type Mp4Sample } from './mp4';

export const TIMESCALE = 90_000;
const MAX_QUEUED = 8;

export class EncoderUnavailable extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'EncoderUnavailable';
  }
}

export class EncodeCancelled extends Error {
  constructor() {
    super('The video was cancelled.');
    this.name = 'EncodeCancelled';
  }
}

/** The parts of the web platform's video encoder used here, so tests can stand in for it. */
export interface VideoCodecs {
  VideoEncoder: {
    new (init: { output: (chunk: EncodedChunkLike, meta?: { decoderConfig?: { description?: AllowSharedBufferSource } }) => void; error: (e: Error) => void }): VideoEncoderLike;
    isConfigSupported(config: Record<string, unknown>): Promise<{ supported?: boolean }>;
  };
  VideoFrame: new (data: Uint8ClampedArray | Uint8Array, init: { format: 'RGBA'; codedWidth: number; codedHeight: number; timestamp: number; duration: number }) => { close(): void };
}

export interface EncodedChunkLike {
  type: 'key' | 'delta';
  byteLength: number;
  copyTo(destination: Uint8Array): void;
}

export interface VideoEncoderLike {
  readonly encodeQueueSize: number;
  configure(config: Record<string, unknown>): void;
  encode(frame: unknown, options?: { keyFrame?: boolean }): void;
  flush(): Promise<void>;
  close(): void;
}

export interface EncodeJob {
  width: number;
  height: number;
  fps: number;
  bitrate: number;
  frameCount: number;
  frame(index: number): Uint8ClampedArray | Uint8Array;
  onProgress?(done: number, total: number): void;
  cancelled?(): boolean;
  keyEvery?: number;
}

export interface EncoderChoice {
  codec: string;
  hardwareAcceleration: string;
  bitrateMode: string;
}

/** Hardware acceleration outermost, then High, Main and Baseline at level 4.0, bitrate mode innermost. */
export const ENCODER_CHOICES: readonly EncoderChoice[] = ['no-preference', 'prefer-software'].flatMap((hardwareAcceleration) =>
  ['avc1.640028', 'avc1.4D0028', 'avc1.42E028'].flatMap((codec) =>
    ['constant', 'variable'].map((bitrateMode) => ({ codec, hardwareAcceleration, bitrateMode })),
  ),
);

export const NO_ENCODER = 'No H.264 encoder on this computer.';
export const NO_DECODER_CONFIG = 'The encoder gave no decoder configuration.';

function configOf(choice: EncoderChoice, o: { width: number; height: number; bitrate: number; fps: number }): Record<string, unknown> {
  return {
    codec: choice.codec,
    width: o.width,
    height: o.height,
    bitrate: o.bitrate,
    bitrateMode: choice.bitrateMode,
    framerate: o.fps,
    hardwareAcceleration: choice.hardwareAcceleration,
    avc: { format: 'avc' },
  };
}

/** The web view's own codecs, or null where it offers no video encoder. */
export function platformCodecs(): VideoCodecs | null {
  const g = globalThis as unknown as Partial<VideoCodecs>;
  return typeof g.VideoEncoder === 'function' && typeof g.VideoFrame === 'function' ? (g as VideoCodecs) : null;
}

/** The first configuration the encoder supports for this size and rate; null when none (a probe that throws counts as no). */
export async function probeEncoder(codecs: VideoCodecs | null, o: { width: number; height: number; bitrate: number; fps: number }): Promise<EncoderChoice | null> {
  if (!codecs) return null;
  for (const choice of ENCODER_CHOICES) {
    try {
      const answer = await codecs.VideoEncoder.isConfigSupported(configOf(choice, o));
      if (answer?.supported) return choice;
    } catch {
      // Unsupported: try the next one.
    }
  }
  return null;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function bytesOf(source: AllowSharedBufferSource | undefined): Uint8Array | null {
  if (!source) return null;
  if (ArrayBuffer.isView(source)) return new Uint8Array(source.buffer, source.byteOffset, source.byteLength).slice();
  return new Uint8Array(source as ArrayBuffer).slice();
}

/** Encodes the frames into an MP4 file; fails with `EncoderUnavailable` or `EncodeCancelled`. */
export async function encodeVideo(job: EncodeJob, codecs: VideoCodecs | null = platformCodecs()): Promise<Uint8Array> {
  const choice = await probeEncoder(codecs, job);
  if (!codecs || !choice) throw new EncoderUnavailable(NO_ENCODER);
  const samples: Mp4Sample[] = [];
  const tick = Math.round(TIMESCALE / job.fps);
  let avcC: Uint8Array | null = null;
  let failure: Error | null = null;
  const encoder = new codecs.VideoEncoder({
    output: (chunk, meta) => {
      if (!avcC) avcC = bytesOf(meta?.decoderConfig?.description);
      const data = new Uint8Array(chunk.byteLength);
      chunk.copyTo(data);
      samples.push({ data, key: chunk.type === 'key', duration: tick });
    },
    error: (e) => {
      failure ??= e instanceof Error ? e : new Error(String(e));
    },
  });
  try {
    encoder.configure({ ...configOf(choice, job), latencyMode: 'quality' });
    const keyEvery = job.keyEvery ?? Math.max(1, Math.round(2 * job.fps));
    for (let i = 0; i < job.frameCount; i++) {
      if (job.cancelled?.()) throw new EncodeCancelled();
      if (failure) throw failure;
      const frame = new codecs.VideoFrame(job.frame(i), {
        format: 'RGBA',
        codedWidth: job.width,
        codedHeight: job.height,
        timestamp: Math.round((i * 1e6) / job.fps),
        duration: Math.round(1e6 / job.fps),
      });
      try {
        encoder.encode(frame, { keyFrame: i % keyEvery === 0 });
      } finally {
        frame.close();
      }
      while (encoder.encodeQueueSize > MAX_QUEUED) {
        if (failure) throw failure;
        await wait(1);
      }
      job.onProgress?.(i + 1, job.frameCount);
    }
    await encoder.flush();
    if (failure) throw failure;
  } finally {
    try {
      encoder.close();
    } catch {
      // Already closed by its own error.
    }
  }
  if (!avcC || (avcC as Uint8Array).length === 0) throw new EncoderUnavailable(NO_DECODER_CONFIG);
  return muxMp4({ width: job.width, height: job.height, timescale: TIMESCALE, avcC, samples });
}
