// Writers of the embroidery formats for tests, laid out as their readers expect.
import { Bytes } from './bytes';

export type Cmd = 'stitch' | 'jump' | 'colorChange' | 'end' | 'stop' | 'trim';
export type Move = [dx: number, dy: number, cmd?: Cmd];

function ternary(v: number): number[] {
  // Balanced ternary digits for 1, 3, 9, 27, 81.
  const digits: number[] = [];
  let n = v;
  for (let k = 0; k < 5; k++) {
    let d = ((n % 3) + 3) % 3;
    if (d === 2) d = -1;
    digits.push(d);
    n = (n - d) / 3;
  }
  if (n !== 0) throw new Error(`DST move out of range: ${v}`);
  return digits;
}

const X_POS = [[0, 0, 1], [1, 0, 3], [0, 2, 9], [1, 2, 27], [2, 2, 81]];
const X_NEG = [[0, 1], [1, 1], [0, 3], [1, 3], [2, 3]];
const Y_POS = [[0, 7], [1, 7], [0, 5], [1, 5], [2, 5]];
const Y_NEG = [[0, 6], [1, 6], [0, 4], [1, 4], [2, 4]];

export function dstRecord(dx: number, dy: number, cmd: Cmd = 'stitch'): number[] {
  const b = [0, 0, 3];
  ternary(dx).forEach((d, k) => {
    if (d === 1) b[X_POS[k]![0]!]! |= 1 << X_POS[k]![1]!;
    if (d === -1) b[X_NEG[k]![0]!]! |= 1 << X_NEG[k]![1]!;
  });
  ternary(dy).forEach((d, k) => {
    if (d === 1) b[Y_POS[k]![0]!]! |= 1 << Y_POS[k]![1]!;
    if (d === -1) b[Y_NEG[k]![0]!]! |= 1 << Y_NEG[k]![1]!;
  });
  if (cmd === 'end') b[2] = 0xf3;
  else if (cmd === 'colorChange') b[2]! |= 0xc3;
  else if (cmd === 'jump') b[2]! |= 0x83;
  else if (cmd === 'stop') b[2]! |= 0x43;
  return b;
}

export function dst(moves: readonly Move[], header: Record<string, string> = {}, trailing: number[] = []): Uint8Array {
  const b = new Bytes();
  for (const [k, v] of Object.entries(header)) b.ascii(`${k.padEnd(2)}:${v}\r`);
  b.u8(0x1a).padTo(512);
  for (const [dx, dy, cmd] of moves) b.u8(...dstRecord(dx, dy, cmd));
  return b.u8(...trailing).done();
}

export function expRecords(moves: readonly Move[]): Bytes {
  const b = new Bytes();
  for (const [dx, dy, cmd = 'stitch'] of moves) {
    if (cmd === 'stitch') b.u8(dx, dy);
    else if (cmd === 'jump') b.u8(0x80, 0x04, dx, dy);
    else if (cmd === 'colorChange') b.u8(0x80, 0x01, 0, 0);
    else if (cmd === 'trim') b.u8(0x80, 0x80, 0, 0);
  }
  return b;
}

export function jef(colours: readonly number[], moves: readonly Move[], extension = 0): Uint8Array {
  const stitchAt = 116 + 4 * colours.length + extension;
  const b = new Bytes().u32le(stitchAt).zeros(20).u32le(colours.length).padTo(116);
  for (const c of colours) b.u32le(c);
  b.zeros(extension);
  for (const [dx, dy, cmd = 'stitch'] of moves) {
    if (cmd === 'stitch') b.u8(dx, dy);
    else if (cmd === 'jump') b.u8(0x80, 0x02, dx, dy);
    else if (cmd === 'colorChange') b.u8(0x80, 0x01, 0, 0);
    else if (cmd === 'end') b.u8(0x80, 0x10);
  }
  return b.done();
}

/** PEC stitch bytes: one-byte moves where they fit, two-byte (12-bit) ones otherwise. */
export function pecStitches(moves: readonly Move[]): number[] {
  const out: number[] = [];
  const value = (v: number, flags = 0) => {
    if (flags === 0 && v >= -64 && v <= 63) out.push(v & 0x7f);
    else {
      const raw = v & 0xfff;
      out.push(0x80 | flags | (raw >> 8), raw & 0xff);
    }
  };
  for (const [dx, dy, cmd = 'stitch'] of moves) {
    if (cmd === 'colorChange') out.push(0xfe, 0xb0, 0x01);
    else if (cmd === 'end') out.push(0xff, 0x00);
    else {
      const flags = cmd === 'jump' ? 0x10 : cmd === 'trim' ? 0x20 : 0;
      value(dx, flags);
      value(-dy, flags);
    }
  }
  return out;
}

export function pecBlock(colours: readonly number[], moves: readonly Move[]): Bytes {
  const stitches = pecStitches(moves);
  const b = new Bytes().zeros(48).u8(colours.length === 0 ? 255 : colours.length - 1, ...colours).padTo(512);
  b.u8(0, 0).u8(stitches.length + 16 & 255, (stitches.length + 16) >> 8, (stitches.length + 16) >> 16).padTo(528);
  return b.u8(...stitches);
}

export function pes(version: string, colours: readonly number[], moves: readonly Move[], texts?: readonly string[]): Uint8Array {
  const head = new Bytes().ascii(`#PES${version}`).u32le(0).zeros(4);
  if (texts) for (const t of texts) head.u8(t.length).ascii(t);
  const pecAt = head.length + 4;
  head.zeros(4);
  const b = new Bytes().bytes(head.done()).bytes(pecBlock(colours, moves).done());
  const out = b.done();
  new DataView(out.buffer).setUint32(8, pecAt, true);
  return out;
}

export function vp3(blocks: readonly { rgb: [number, number, number]; stitches: number[]; code?: string }[], notes = ''): Uint8Array {
  const b = new Bytes().ascii('%vsm%').u8(0);
  b.u16be(0).zeros(7);
  b.u16be(notes.length * 2);
  for (const c of notes) b.u16be(c.charCodeAt(0));
  b.zeros(32).i32be(0).i32be(0).zeros(27).u16be(0).zeros(24).u16be(0).u16be(blocks.length);
  for (const block of blocks) {
    const body = new Bytes().i32be(0).i32be(0).u8(1, 0, ...block.rgb, 0, 0, 0).u8(0, 0);
    for (const text of [block.code ?? '1', 'Thread', 'Brand']) body.u16be(text.length).ascii(text);
    body.zeros(15).u8(0x0a, 0xf6, 0x00).u8(...block.stitches);
    b.u8(0, 5, 0).i32be(body.length).bytes(body.done());
  }
  return b.done();
}

// ---------------------------------------------------------------------------
// The HUS/VIP stream code, with fixed tables: every symbol 9 bits, every
// distance symbol 4 bits, the code-length code 4 bits a symbol.

class BitWriter {
  private bits: number[] = [];
  put(value: number, n: number): this {
    for (let k = n - 1; k >= 0; k--) this.bits.push((value >>> k) & 1);
    return this;
  }
  done(): number[] {
    const out: number[] = [];
    for (let i = 0; i < this.bits.length; i += 8) {
      let v = 0;
      for (let k = 0; k < 8; k++) v = (v << 1) | (this.bits[i + k] ?? 0);
      out.push(v);
    }
    return out;
  }
}

export type StreamItem = number | { length: number; distance: number } | 'end';

export function compress(items: readonly StreamItem[], options: { codeLengthSymbols?: number } = {}): number[] {
  const w = new BitWriter();
  w.put(items.length, 16);
  const ptCount = options.codeLengthSymbols ?? 12;
  w.put(ptCount, 5);
  for (let k = 0; k < ptCount; k++) {
    w.put(4, 3);
    if (k === 2) w.put(0, 2);
  }
  w.put(511, 9);
  for (let s = 0; s < 511; s++) w.put(11, 4);
  w.put(16, 5);
  for (let u = 0; u < 16; u++) w.put(4, 3);
  for (const item of items) {
    if (item === 'end') w.put(510, 9);
    else if (typeof item === 'number') w.put(item, 9);
    else {
      w.put(item.length + 253, 9);
      const d = item.distance - 1;
      if (d === 0) w.put(0, 4);
      else {
        const u = Math.floor(Math.log2(d)) + 1;
        w.put(u, 4);
        if (u > 1) w.put(d - 2 ** (u - 1), u - 1);
      }
    }
  }
  return w.done();
}

export function husVip(
  magic: 'HUS' | 'VIP',
  commands: readonly number[],
  xs: readonly number[],
  ys: readonly number[],
  colours: readonly number[],
  streams?: [number[], number[], number[]],
): Uint8Array {
  const [c, x, y] = streams ?? [compress([...commands, 'end']), compress([...xs.map((v) => v & 255), 'end']), compress([...ys.map((v) => v & 255), 'end'])];
  const paletteSize = magic === 'HUS' ? 2 * colours.length : 0;
  const commandsAt = 42 + paletteSize;
  const b = new Bytes().u8(...(magic === 'HUS' ? [0x5d, 0xfc, 0xc8, 0x00] : [0x5d, 0xfc, 0x90, 0x01]));
  b.u32le(commands.length).u32le(colours.length).zeros(8);
  b.u32le(commandsAt).u32le(commandsAt + c.length).u32le(commandsAt + c.length + x.length).padTo(42);
  if (magic === 'HUS') for (const n of colours) b.u16le(n);
  return b.u8(...c, ...x, ...y).done();
}
