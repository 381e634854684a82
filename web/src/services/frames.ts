// Checks of the binary answers of the image tools ("QLI1"), background
// removal ("QLM1") and the web-font relay, before anyone uses them.
import { AiToolError, SubjectFinderError } from './errors';

export const HEADER_BYTES = 20;

function magicOf(bytes: Uint8Array): string {
  return String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]);
}

function view(bytes: Uint8Array): DataView {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

export interface MaskAnswer {
  width: number;
  height: number;
  data: Uint8Array;
}

export interface PictureAnswer {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

export interface Qli1Frame {
  width: number;
  height: number;
  channels: 1 | 4;
  score: number;
  data: Uint8Array;
}

/** Reads a "QLI1" frame; `expect` names what the caller needs. */
export function readQli1(bytes: Uint8Array, expect: 'mask' | 'picture'): Qli1Frame {
  const fail = (message: string) => new AiToolError('failed', message);
  if (bytes.byteLength < HEADER_BYTES) throw fail('the answer came back empty');
  if (magicOf(bytes) !== 'QLI1') throw fail('the answer came back in an unknown format');
  const v = view(bytes);
  const width = v.getUint32(4, true);
  const height = v.getUint32(8, true);
  const channels = v.getUint32(12, true);
  const score = v.getFloat32(16, true);
  if (
    width === 0 ||
    height === 0 ||
    (channels !== 1 && channels !== 4) ||
    bytes.byteLength !== HEADER_BYTES + width * height * channels
  ) {
    throw fail('the answer does not match its size');
  }
  if (expect === 'mask' && channels !== 1) throw fail('expected a mask');
  if (expect === 'picture' && channels !== 4) throw fail('expected a picture');
  return { width, height, channels, score, data: bytes.subarray(HEADER_BYTES) };
}

export function qli1Mask(bytes: Uint8Array): MaskAnswer & { score: number } {
  const f = readQli1(bytes, 'mask');
  return { width: f.width, height: f.height, data: f.data, score: f.score };
}

export function qli1Picture(bytes: Uint8Array): PictureAnswer {
  const f = readQli1(bytes, 'picture');
  const data = new Uint8ClampedArray(f.data.buffer, f.data.byteOffset, f.data.byteLength);
  return { width: f.width, height: f.height, data };
}

export interface SubjectAnswer {
  mask: MaskAnswer;
  rawMin: number;
  rawMax: number;
}

/** Reads a "QLM1" mask frame of background removal. */
export function readQlm1(bytes: Uint8Array): SubjectAnswer {
  const fail = (message: string) => new SubjectFinderError('failed', message);
  if (bytes.byteLength < HEADER_BYTES) throw fail('the mask came back empty');
  if (magicOf(bytes) !== 'QLM1') throw fail('the mask came back in an unknown format');
  const v = view(bytes);
  const width = v.getUint32(4, true);
  const height = v.getUint32(8, true);
  if (width === 0 || height === 0 || bytes.byteLength !== HEADER_BYTES + width * height) {
    throw fail('the mask does not match its size');
  }
  return {
    mask: { width, height, data: bytes.subarray(HEADER_BYTES) },
    rawMin: v.getFloat32(12, true),
    rawMax: v.getFloat32(16, true),
  };
}

export interface FontAnswer {
  status: number;
  etag: string | null;
  retryAfter: number | string | null;
  body: Uint8Array;
}

/** Decodes the web-font relay's frame: u32 header length, JSON header, body. */
export function decodeFontFrame(bytes: Uint8Array): FontAnswer {
  if (bytes.byteLength < 4) throw new Error('font response frame is too short');
  const n = view(bytes).getUint32(0, true);
  if (4 + n > bytes.byteLength) throw new Error('font response frame is truncated');
  const header = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + n))) as Record<
    string,
    unknown
  >;
  return {
    status: typeof header.status === 'number' ? header.status : 0,
    etag: typeof header.etag === 'string' ? header.etag : null,
    retryAfter:
      typeof header.retryAfter === 'number' || typeof header.retryAfter === 'string'
        ? header.retryAfter
        : null,
    body: bytes.subarray(4 + n),
  };
}
