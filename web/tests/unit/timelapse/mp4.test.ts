import { describe, expect, it } from 'vitest';
import { muxMp4, type Mp4Sample } from '../../../src/timelapse';

const CONTAINERS = new Set(['moov', 'trak', 'mdia', 'minf', 'stbl', 'dinf']);

/** Every box by its path ("moov/trak/tkhd"), with its payload and where it starts. */
function boxes(bytes: Uint8Array, from = 0, to = bytes.length, prefix = '', out = new Map<string, { at: number; payload: DataView }>()) {
  const view = new DataView(bytes.buffer, bytes.byteOffset);
  let at = from;
  while (at < to) {
    const size = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const path = prefix + type;
    out.set(path, { at, payload: new DataView(bytes.buffer, bytes.byteOffset + at + 8, size - 8) });
    if (CONTAINERS.has(type)) boxes(bytes, at + 8, at + size, `${path}/`, out);
    at += size;
  }
  expect(at).toBe(to);
  return out;
}

const STBL = 'moov/trak/mdia/minf/stbl/';
const words = (v: DataView, skip = 4) => Array.from({ length: (v.byteLength - skip) / 4 }, (_, i) => v.getUint32(skip + 4 * i));

function mux(samples: Mp4Sample[]) {
  const bytes = muxMp4({ width: 1080, height: 1920, timescale: 90000, avcC: new Uint8Array([1, 100, 0, 40, 0xff]), samples });
  return { bytes, map: boxes(bytes) };
}
const sample = (i: number, key: boolean, duration = 3000): Mp4Sample => ({ data: new Uint8Array(3 + (i % 5)).fill(i & 0xff), key, duration });

describe('muxMp4', () => {
  it('writes the boxes in order with the movie, track and media fields', () => {
    const { bytes, map } = mux([sample(0, true)]);
    expect([...map.keys()].filter((p) => !p.includes('/'))).toEqual(['ftyp', 'moov', 'mdat']);
    expect(String.fromCharCode(...bytes.subarray(8, 32))).toBe('isom\0\0\u0002\0isomiso2avc1mp41');
    const mvhd = map.get('moov/mvhd')!.payload;
    expect([mvhd.getUint32(12), mvhd.getUint32(16), mvhd.getUint32(96)]).toEqual([90000, 3000, 2]);
    const tkhd = map.get('moov/trak/tkhd')!.payload;
    expect([tkhd.getUint32(0), tkhd.getUint32(12), tkhd.getUint32(76), tkhd.getUint32(80)]).toEqual([3, 1, 1080 * 65536, 1920 * 65536]);
    expect(map.get('moov/trak/mdia/mdhd')!.payload.getUint16(20)).toBe(0x55c4);
    const stsd = new Uint8Array(map.get(`${STBL}stsd`)!.payload.buffer, map.get(`${STBL}stsd`)!.payload.byteOffset);
    expect(Array.from(stsd.subarray(8 + 8 + 24, 8 + 8 + 28))).toEqual([0x04, 0x38, 0x07, 0x80]);
    expect(Array.from(stsd.subarray(8 + 8 + 78 + 8, 8 + 8 + 78 + 13))).toEqual([1, 100, 0, 40, 0xff]);
    expect(words(map.get(`${STBL}stts`)!.payload)).toEqual([1, 1, 3000]);
    expect(words(map.get(`${STBL}stss`)!.payload)).toEqual([1, 1]);
    expect(words(map.get(`${STBL}stsc`)!.payload)).toEqual([1, 1, 1, 1]);
  });

  it('lists key frames, runs of durations and the offset of the first sample', () => {
    const samples = Array.from({ length: 300 }, (_, i) => sample(i, i % 60 === 0));
    const { bytes, map } = mux(samples);
    expect(words(map.get(`${STBL}stts`)!.payload)).toEqual([1, 300, 3000]);
    expect(words(map.get(`${STBL}stss`)!.payload)).toEqual([5, 1, 61, 121, 181, 241]);
    expect(map.get('moov/mvhd')!.payload.getUint32(16)).toBe(900_000);
    const stsz = words(map.get(`${STBL}stsz`)!.payload);
    expect(stsz.slice(0, 3)).toEqual([0, 300, 3]);
    const offset = words(map.get(`${STBL}stco`)!.payload)[1]!;
    expect(offset).toBe(map.get('mdat')!.at + 8);
    expect(Array.from(bytes.subarray(offset, offset + 3))).toEqual([0, 0, 0]);
    expect(bytes.length).toBe(offset + samples.reduce((n, s) => n + s.data.length, 0));
  });

  it('a lone non-key sample lists no sync sample; mixed durations make separate entries', () => {
    expect(words(mux([sample(0, false)]).map.get(`${STBL}stss`)!.payload)).toEqual([0]);
    const { map } = mux([sample(0, true, 3000), sample(1, false, 3000), sample(2, false, 1500)]);
    expect(words(map.get(`${STBL}stts`)!.payload)).toEqual([2, 2, 3000, 1, 1500]);
  });

  it('refuses no samples and no decoder configuration as range errors', () => {
    expect(() => muxMp4({ width: 2, height: 2, timescale: 90000, avcC: new Uint8Array([1]), samples: [] })).toThrow(new RangeError('muxMp4: no samples'));
    expect(() => muxMp4({ width: 2, height: 2, timescale: 90000, avcC: new Uint8Array(), samples: [sample(0, true)] })).toThrow(
      new RangeError('muxMp4: no avcC'),
    );
  });
});
