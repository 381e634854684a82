/**
 * A small MP4 writer: one H.264 track, no audio, not fragmented, every
 * sample in one chunk behind the movie box. The file is assembled whole in
 * memory from byte pieces copied once into the result.
 */

export interface Mp4Sample {
  data: Uint8Array;
  key: boolean;
  /** In ticks of the time scale. */
  duration: number;
}

export interface Mp4Input {
  width: number;
  height: number;
  timescale: number;
  /** The AVC decoder configuration record, as the encoder reported it. */
  avcC: Uint8Array;
  samples: readonly Mp4Sample[];
}

type Piece = Uint8Array;

const UNITY_MATRIX = [0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000];

function u8(...values: number[]): Piece {
  return Uint8Array.from(values);
}
function u16(value: number): Piece {
  return u8((value >>> 8) & 0xff, value & 0xff);
}
function u32(value: number): Piece {
  const out = new Uint8Array(4);
  new DataView(out.buffer).setUint32(0, value >>> 0);
  return out;
}
function ascii(text: string): Piece {
  return Uint8Array.from(text, (c) => c.charCodeAt(0));
}
function zeros(n: number): Piece {
  return new Uint8Array(n);
}
function u32s(values: readonly number[]): Piece[] {
  return values.map(u32);
}

function byteLength(pieces: readonly Piece[]): number {
  let n = 0;
  for (const p of pieces) n += p.length;
  return n;
}

function concat(pieces: readonly Piece[]): Uint8Array {
  const out = new Uint8Array(byteLength(pieces));
  let at = 0;
  for (const p of pieces) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/** A box as its list of pieces: size, type, payload. */
function box(type: string, payload: readonly Piece[]): Piece[] {
  return [u32(8 + byteLength(payload)), ascii(type), ...payload];
}

function fullBox(type: string, flags: number, payload: readonly Piece[]): Piece[] {
  return box(type, [u8(0, (flags >>> 16) & 0xff, (flags >>> 8) & 0xff, flags & 0xff), ...payload]);
}

function sampleEntry(input: Mp4Input): Piece[] {
  return box('avc1', [
    zeros(6),
    u16(1),
    zeros(16),
    u16(input.width),
    u16(input.height),
    u32(0x00480000),
    u32(0x00480000),
    u32(0),
    u16(1),
    zeros(32),
    u16(0x0018),
    u16(0xffff),
    ...box('avcC', [input.avcC]),
  ]);
}

function timeToSample(samples: readonly Mp4Sample[]): Piece[] {
  const entries: [number, number][] = [];
  for (const s of samples) {
    const last = entries[entries.length - 1];
    if (last && last[1] === s.duration) last[0]++;
    else entries.push([1, s.duration]);
  }
  return fullBox('stts', 0, [u32(entries.length), ...entries.flatMap(([count, delta]) => [u32(count), u32(delta)])]);
}

function syncSamples(samples: readonly Mp4Sample[]): Piece[] {
  const keys: number[] = [];
  samples.forEach((s, i) => {
    if (s.key) keys.push(i + 1);
  });
  return fullBox('stss', 0, [u32(keys.length), ...u32s(keys)]);
}

function movie(input: Mp4Input, duration: number, fixedTables: readonly Piece[], chunkOffset: number): Piece[] {
  const { width, height, timescale } = input;
  const stbl = box('stbl', [...fixedTables, ...fullBox('stco', 0, [u32(1), u32(chunkOffset)])]);
  const minf = box('minf', [
    ...fullBox('vmhd', 1, [zeros(8)]),
    ...box('dinf', fullBox('dref', 0, [u32(1), ...fullBox('url ', 1, [])])),
    ...stbl,
  ]);
  const mdia = box('mdia', [
    ...fullBox('mdhd', 0, [u32(0), u32(0), u32(timescale), u32(duration), u16(0x55c4), u16(0)]),
    ...fullBox('hdlr', 0, [u32(0), ascii('vide'), zeros(12), ascii('VideoHandler'), u8(0)]),
    ...minf,
  ]);
  const tkhd = fullBox('tkhd', 3, [
    u32(0),
    u32(0),
    u32(1),
    u32(0),
    u32(duration),
    zeros(8),
    u16(0),
    u16(0),
    u16(0),
    u16(0),
    ...u32s(UNITY_MATRIX),
    u32(width * 65536),
    u32(height * 65536),
  ]);
  const mvhd = fullBox('mvhd', 0, [
    u32(0),
    u32(0),
    u32(timescale),
    u32(duration),
    u32(0x00010000),
    u16(0x0100),
    zeros(10),
    ...u32s(UNITY_MATRIX),
    zeros(24),
    u32(2),
  ]);
  return box('moov', [...mvhd, ...box('trak', [...tkhd, ...mdia])]);
}

/** The bytes of a complete MP4 file holding the samples. */
export function muxMp4(input: Mp4Input): Uint8Array {
  const { samples } = input;
  if (samples.length === 0) throw new RangeError('muxMp4: no samples');
  if (input.avcC.length === 0) throw new RangeError('muxMp4: no avcC');
  let duration = 0;
  let dataBytes = 0;
  for (const s of samples) {
    duration += s.duration;
    dataBytes += s.data.length;
  }
  const ftyp = box('ftyp', [ascii('isom'), u32(512), ascii('isom'), ascii('iso2'), ascii('avc1'), ascii('mp41')]);
  const fixedTables = [
    ...fullBox('stsd', 0, [u32(1), ...sampleEntry(input)]),
    ...timeToSample(samples),
    ...syncSamples(samples),
    ...fullBox('stsc', 0, [u32(1), u32(1), u32(samples.length), u32(1)]),
    ...fullBox('stsz', 0, [u32(0), u32(samples.length), ...samples.map((s) => u32(s.data.length))]),
  ];
  // The movie box's size does not depend on the offset's value, so a first build learns where the data starts.
  const size = byteLength(movie(input, duration, fixedTables, 0));
  const moov = movie(input, duration, fixedTables, byteLength(ftyp) + size + 8);
  return concat([...ftyp, ...moov, u32(8 + dataBytes), ascii('mdat'), ...samples.map((s) => s.data)]);
}
