// VP3: a big-endian header with the notes, then colour blocks, each with its
// origin, one thread and its stitch bytes.
import { checkCount, hex2, i16be, i32be, need, s8, u16be } from '../bytes';
import { notesFromText } from '../notes-text';
import { DESIGN_CAPS, MAX_STITCH_RECORDS, MAX_UNITS, fail, readWith, type ReaderOutput, type Thread } from './design';

class OutOfRange extends Error {}

/** A cursor that refuses to pass `end`. */
class Cursor {
  constructor(
    readonly b: Uint8Array,
    public at: number,
    public end: number,
  ) {}
  take(n: number): number {
    if (n < 0 || this.at + n > this.end) throw new OutOfRange();
    const from = this.at;
    this.at += n;
    return from;
  }
  u8(): number {
    return this.b[this.take(1)]!;
  }
  u16(): number {
    return u16be(this.b, this.take(2));
  }
  i32(): number {
    return i32be(this.b, this.take(4));
  }
  bytes(): Uint8Array {
    const n = this.u16();
    const from = this.take(n);
    return this.b.subarray(from, from + n);
  }
  expect(seq: readonly number[], message: string): void {
    const from = this.take(seq.length);
    if (seq.some((v, k) => this.b[from + k] !== v)) fail(message);
  }
}

const utf8 = (b: Uint8Array): string => new TextDecoder('utf-8').decode(b);

function utf16be(b: Uint8Array): string {
  let out = '';
  for (let i = 0; i + 1 < b.length; i += 2) out += String.fromCharCode((b[i]! << 8) | b[i + 1]!);
  return out;
}

const MAGIC = [0x25, 0x76, 0x73, 0x6d, 0x25, 0x00];

export function readVp3(bytes: Uint8Array): ReaderOutput {
  return readWith(DESIGN_CAPS, (path) => {
    if (bytes.length < 8) path.stop('truncated', 'The file is too short to hold a VP3 header.');
    if (MAGIC.some((v, k) => bytes[k] !== v)) path.stop('truncated', 'The file does not start with the VP3 signature.');
    const c = new Cursor(bytes, 6, bytes.length);
    let notes = '';
    let designX = 0;
    let designY = 0;
    let blocks = 0;
    try {
      c.bytes();
      c.take(7);
      notes = notesFromText(utf16be(c.bytes()));
      c.take(32);
      designX = c.i32() / 100;
      designY = -(c.i32() / 100);
      c.take(27);
      c.bytes();
      c.take(24);
      c.bytes();
      blocks = c.u16();
    } catch (err) {
      if (!(err instanceof OutOfRange)) throw err;
      path.stop('truncated', 'The VP3 header ended before the colour blocks.');
    }
    if (blocks === 0) path.stop('truncated', 'The file declares no colour blocks.');
    checkCount('VP3 colour-block count', blocks, 1_000);

    const threads: Thread[] = [];
    for (let n = 1; n <= blocks; n++) {
      if (c.at + 3 > bytes.length) fail('The VP3 file ended before all its colour blocks were read.');
      c.expect([0x00, 0x05, 0x00], 'An unrecognised VP3 colour-block record prevents verification of the stitch path.');
      if (c.at + 4 > bytes.length) fail('The VP3 file ended before all its colour blocks were read.');
      const length = c.i32();
      if (length <= 0) path.stop('truncated', `Colour block ${n} declares a length the file cannot hold; stopped there.`);
      need(bytes, 'VP3 colour block', c.at, length);
      const block = new Cursor(bytes, c.at, c.at + length);
      c.at += length;
      let originX = 0;
      let originY = 0;
      try {
        originX = designX + block.i32() / 100;
        originY = designY - block.i32() / 100;
        if (block.u8() !== 1) fail('This VP3 colour block uses a thread colour transition that cannot be represented faithfully.');
        block.take(1);
        const rgbAt = block.take(3);
        block.take(3);
        block.take(2);
        const code = utf8(block.bytes());
        const name = utf8(block.bytes());
        const brand = utf8(block.bytes());
        block.take(15);
        block.expect([0x0a, 0xf6, 0x00], 'An unrecognised VP3 stitch-block record prevents verification of the stitch path.');
        threads.push({ rgb: { r: bytes[rgbAt]!, g: bytes[rgbAt + 1]!, b: bytes[rgbAt + 2]! }, code, name, brand });
      } catch (err) {
        if (!(err instanceof OutOfRange)) throw err;
        fail('A VP3 thread record extends beyond its colour block.');
      }
      if (!Number.isFinite(originX) || !Number.isFinite(originY) || Math.abs(originX) > MAX_UNITS || Math.abs(originY) > MAX_UNITS) {
        fail('A VP3 colour-block origin is outside the safe coordinate range.');
      }
      path.moveTo(Math.round(originX), Math.round(originY));
      if (n > 1) path.add('colorChange');
      let i = block.at;
      const end = block.end;
      while (i + 2 <= end) {
        if (path.stitches.length >= MAX_STITCH_RECORDS) fail('The VP3 stitch path exceeds the safe record limit.');
        const b0 = bytes[i]!;
        const b1 = bytes[i + 1]!;
        if (b0 !== 0x80) {
          path.add('stitch', s8(b0), -s8(b1));
          i += 2;
          continue;
        }
        if (b1 === 0x01) {
          if (i + 8 > end) fail('A VP3 stitch record is incomplete or unrecognised.');
          if (bytes[i + 6] !== 0x80 || bytes[i + 7] !== 0x02) fail('A VP3 long stitch has an unrecognised terminator.');
          path.add('stitch', i16be(bytes, i + 2), -i16be(bytes, i + 4));
          i += 8;
        } else if (b1 === 0x03) {
          path.add('trim');
          i += 2;
        } else if (b1 === 0x02) {
          fail('A VP3 long-stitch terminator has no preceding long stitch; the stitch path cannot be verified.');
        } else {
          path.stop('truncated', `Stopped at a VP3 control byte we do not know (0x80 0x${hex2(b1)}) in colour block ${n}.`);
        }
      }
      if (i < end) {
        if (end - i === 1 && bytes[i] === 0) path.skips.add('VP3 block padding', i, 1);
        else fail('A VP3 stitch record is incomplete or unrecognised.');
      }
    }
    path.skips.add('VP3 trailing section', c.at, bytes.length - c.at);
    path.add('end');
    return { threads, hasThreadColors: true, ...(notes !== '' ? { notes } : {}) };
  });
}
