import { describe, expect, it } from 'vitest';
import { AiToolError, SubjectFinderError } from '../../../src/services/errors';
import { decodeFontFrame, qli1Mask, qli1Picture, readQli1, readQlm1 } from '../../../src/services/frames';
import { qli1, qlm1 } from './nativeSim';

function withMagic(frame: Uint8Array, magic: string): Uint8Array {
  const copy = frame.slice();
  copy.set([...magic].map((c) => c.charCodeAt(0)));
  return copy;
}

describe('QLI1 answers', () => {
  const bad: [string, Uint8Array, 'mask' | 'picture', string][] = [
    ['19 bytes', qli1(1, 1, 1).subarray(0, 19), 'mask', 'the answer came back empty'],
    ['empty', new Uint8Array(0), 'mask', 'the answer came back empty'],
    ['20 bytes, zero size', qli1(0, 0, 1), 'mask', 'the answer does not match its size'],
    ['wrong magic', withMagic(qli1(2, 2, 1), 'QLM1'), 'mask', 'the answer came back in an unknown format'],
    ['zero width', qli1(0, 3, 1), 'mask', 'the answer does not match its size'],
    ['zero height', qli1(3, 0, 4), 'picture', 'the answer does not match its size'],
    ['one byte short', qli1(2, 2, 1).subarray(0, 23), 'mask', 'the answer does not match its size'],
    ['one byte long', new Uint8Array([...qli1(2, 2, 1), 0]), 'mask', 'the answer does not match its size'],
    ['three channels', qli1(2, 2, 3), 'picture', 'the answer does not match its size'],
    ['picture for a mask', qli1(2, 2, 4), 'mask', 'expected a mask'],
    ['mask for a picture', qli1(2, 2, 1), 'picture', 'expected a picture'],
  ];
  it.each(bad)('refuses %s', (_label, frame, wanted, message) => {
    const error = (() => {
      try {
        readQli1(frame, wanted);
      } catch (e) {
        return e;
      }
    })();
    expect(error).toBeInstanceOf(AiToolError);
    expect(error).toMatchObject({ kind: 'failed', message });
  });

  it('answers masks with their score and pictures as clamped pixels', () => {
    const mask = qli1Mask(qli1(3, 2, 1, 0.25, 200));
    expect(mask).toMatchObject({ width: 3, height: 2, score: 0.25 });
    expect([...mask.data]).toEqual([200, 200, 200, 200, 200, 200]);
    const picture = qli1Picture(qli1(1, 2, 4, 0, 5));
    expect(picture.data).toBeInstanceOf(Uint8ClampedArray);
    expect(picture.data.length).toBe(8);
  });
});

describe('QLM1 answers', () => {
  it.each([
    ['19 bytes', qlm1(1, 1).subarray(0, 19), 'the mask came back empty'],
    ['exactly 20 bytes', qlm1(1, 1).subarray(0, 20), 'the mask does not match its size'],
    ['wrong magic', withMagic(qlm1(1, 1), 'QLI1'), 'the mask came back in an unknown format'],
    ['zero width', qlm1(0, 4), 'the mask does not match its size'],
    ['a byte short', qlm1(2, 2).subarray(0, 23), 'the mask does not match its size'],
  ])('refuses %s', (_label, frame, message) => {
    expect(() => readQlm1(frame)).toThrow(message);
    try {
      readQlm1(frame);
    } catch (e) {
      expect(e).toBeInstanceOf(SubjectFinderError);
      expect((e as SubjectFinderError).kind).toBe('failed');
    }
  });

  it('passes the lowest and highest raw values on', () => {
    const answer = readQlm1(qlm1(2, 1, -1.5, 4.25, 128));
    expect(answer).toMatchObject({ rawMin: -1.5, rawMax: 4.25, mask: { width: 2, height: 1 } });
    expect([...answer.mask.data]).toEqual([128, 128]);
  });
});

describe('web-font frames', () => {
  const frame = (header: string, body: number[]) => {
    const h = new TextEncoder().encode(header);
    const out = new Uint8Array(4 + h.length + body.length);
    new DataView(out.buffer).setUint32(0, h.length, true);
    out.set(h, 4);
    out.set(body, 4 + h.length);
    return out;
  };

  it('splits header and body', () => {
    const answer = decodeFontFrame(frame('{"status":200,"etag":"\\"e1\\"","retryAfter":null}', [1, 2, 3]));
    expect(answer).toMatchObject({ status: 200, etag: '"e1"', retryAfter: null });
    expect([...answer.body]).toEqual([1, 2, 3]);
  });

  it('refuses short and truncated frames', () => {
    expect(() => decodeFontFrame(new Uint8Array(3))).toThrow('font response frame is too short');
    const cut = frame('{"status":200}', []).subarray(0, 10);
    expect(() => decodeFontFrame(cut)).toThrow('font response frame is truncated');
  });
});
