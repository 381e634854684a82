// Hand-made ZIP archives for tests, with every header field under the test's
// control, and the offsets of each structure so a test can damage it.

import { deflateSync } from 'fflate';
import { crc32 } from '../../../src/format/crc32';

export interface TestEntry {
  name: string;
  data: Uint8Array;
  method?: 0 | 8;
  flags?: number;
  localExtra?: Uint8Array;
  centralExtra?: Uint8Array;
  /** Stored bytes to write instead of compressing `data`, with the size to declare. */
  stored?: Uint8Array;
  declaredSize?: number;
}

export interface BuiltZip {
  bytes: Uint8Array;
  local: number[];
  central: number[];
  end: number;
}

const enc = new TextEncoder();
export const text = (s: string) => enc.encode(s);

export function set16(b: Uint8Array, p: number, v: number): void {
  b[p] = v & 0xff;
  b[p + 1] = (v >>> 8) & 0xff;
}
export function set32(b: Uint8Array, p: number, v: number): void {
  set16(b, p, v & 0xffff);
  set16(b, p + 2, (v >>> 16) & 0xffff);
}

export function buildZip(entries: TestEntry[], comment = new Uint8Array(0)): BuiltZip {
  const chunks: Uint8Array[] = [];
  let at = 0;
  const push = (c: Uint8Array) => {
    chunks.push(c);
    at += c.length;
  };
  const local: number[] = [];
  const records: Uint8Array[] = [];
  for (const e of entries) {
    const method = e.method ?? 8;
    const stored = e.stored ?? (method === 8 ? deflateSync(e.data) : e.data);
    const size = e.declaredSize ?? e.data.length;
    const name = enc.encode(e.name);
    const flags = (e.flags ?? 0) | (name.length !== e.name.length ? 0x800 : 0);
    const lx = e.localExtra ?? new Uint8Array(0);
    const cx = e.centralExtra ?? new Uint8Array(0);
    const crc = crc32(e.data);
    const h = new Uint8Array(30 + name.length + lx.length);
    set32(h, 0, 0x04034b50);
    set16(h, 4, 20);
    set16(h, 6, flags);
    set16(h, 8, method);
    set16(h, 10, 0);
    set16(h, 12, 0x21);
    set32(h, 14, crc);
    set32(h, 18, stored.length);
    set32(h, 22, size);
    set16(h, 26, name.length);
    set16(h, 28, lx.length);
    h.set(name, 30);
    h.set(lx, 30 + name.length);
    local.push(at);
    const r = new Uint8Array(46 + name.length + cx.length);
    set32(r, 0, 0x02014b50);
    set16(r, 4, 20);
    set16(r, 6, 20);
    set16(r, 8, flags);
    set16(r, 10, method);
    set16(r, 14, 0x21);
    set32(r, 16, crc);
    set32(r, 20, stored.length);
    set32(r, 24, size);
    set16(r, 28, name.length);
    set16(r, 30, cx.length);
    set32(r, 42, at);
    r.set(name, 46);
    r.set(cx, 46 + name.length);
    records.push(r);
    push(h);
    push(stored);
  }
  const dirOffset = at;
  const central: number[] = [];
  for (const r of records) {
    central.push(at);
    push(r);
  }
  const end = at;
  const eocd = new Uint8Array(22 + comment.length);
  set32(eocd, 0, 0x06054b50);
  set16(eocd, 8, entries.length);
  set16(eocd, 10, entries.length);
  set32(eocd, 12, end - dirOffset);
  set32(eocd, 16, dirOffset);
  set16(eocd, 20, comment.length);
  eocd.set(comment, 22);
  push(eocd);
  const bytes = new Uint8Array(at);
  let p = 0;
  for (const c of chunks) {
    bytes.set(c, p);
    p += c.length;
  }
  return { bytes, local, central, end };
}

/** Raw-deflate bit writer, least-significant bit first. */
export class BitWriter {
  private out: number[] = [];
  private buf = 0;
  private n = 0;
  bits(value: number, count: number): this {
    for (let i = 0; i < count; i++) this.bit((value >>> i) & 1);
    return this;
  }
  /** A Huffman code, most significant bit first. */
  code(value: number, length: number): this {
    for (let i = length - 1; i >= 0; i--) this.bit((value >>> i) & 1);
    return this;
  }
  zeroBits(count: number): this {
    while (count > 0 && this.n !== 0) this.bit(0), count--;
    while (count >= 8) this.out.push(0), (count -= 8);
    while (count-- > 0) this.bit(0);
    return this;
  }
  bit(b: number): void {
    this.buf |= b << this.n;
    if (++this.n === 8) {
      this.out.push(this.buf);
      this.buf = 0;
      this.n = 0;
    }
  }
  bytes(): Uint8Array {
    const out = new Uint8Array(this.out.length + (this.n > 0 ? 1 : 0));
    out.set(this.out);
    if (this.n > 0) out[this.out.length] = this.buf;
    return out;
  }
}

/**
 * One dynamic block: a zero byte, then `copies` copies of 258 bytes at
 * distance 1, each coded in two bits. Expands about 1032 times.
 */
export function deflateBomb(copies: number): Uint8Array {
  const w = new BitWriter();
  w.bits(1, 1).bits(2, 2); // final, dynamic
  w.bits(286 - 257, 5).bits(0, 5).bits(18 - 4, 4);
  // code-length code: symbols 0, 1, 2 and 18, two bits each
  const order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
  const clLen: Record<number, number> = { 0: 2, 1: 2, 2: 2, 18: 2 };
  for (let i = 0; i < 18; i++) w.bits(clLen[order[i]] ?? 0, 3);
  const cl = { 0: 0, 1: 1, 2: 2, 18: 3 } as const;
  const zeros = (n: number) => {
    while (n > 0) {
      const run = Math.min(138, n);
      w.code(cl[18], 2).bits(run - 11, 7);
      n -= run;
    }
  };
  w.code(cl[2], 2); // literal 0: length 2
  zeros(255); // literals 1..255
  w.code(cl[2], 2); // end of block: length 2
  zeros(28); // lengths 257..284
  w.code(cl[1], 2); // length symbol 285: length 1
  w.code(cl[1], 2); // the one distance code: length 1
  // codes: 285 → 0, literal 0 → 10, end → 11, distance 0 → 0
  w.code(0b10, 2);
  w.zeroBits(copies * 2);
  w.code(0b11, 2);
  return w.bytes();
}
