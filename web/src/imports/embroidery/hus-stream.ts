// The HUS/VIP stream code: blocks of Huffman-coded LZ77 symbols with canonical
// code tables, read most-significant bit first.

export const MAX_STREAM_OUTPUT = 8_388_608;

export interface StreamResult {
  /** The bytes produced, at most the count asked for. */
  data: Uint8Array;
  /** True when the full count was produced without reading past the end. */
  complete: boolean;
  /** Whole bytes of input the decoder used. */
  consumed: number;
  /** Why decoding stopped early, when it did. */
  stop: string | null;
}

class Bits {
  pos = 0;
  constructor(
    private readonly b: Uint8Array,
    private readonly from: number,
    private readonly to: number,
  ) {}
  get overrun(): boolean {
    return this.pos > (this.to - this.from) * 8;
  }
  private bit(p: number): number {
    const at = this.from + (p >>> 3);
    return at < this.to ? (this.b[at]! >>> (7 - (p & 7))) & 1 : 0;
  }
  peek(n: number): number {
    let v = 0;
    for (let k = 0; k < n; k++) v = (v << 1) | this.bit(this.pos + k);
    return v >>> 0;
  }
  read(n: number): number {
    const v = this.peek(n);
    this.pos += n;
    return v;
  }
}

class Halt extends Error {}

interface Table {
  /** 0 bits: the one symbol, every time. */
  single: number | null;
  width: number;
  symbols: Int32Array;
  lengths: Uint8Array;
}

function singleTable(symbol: number): Table {
  return { single: symbol, width: 0, symbols: new Int32Array(0), lengths: new Uint8Array(0) };
}

function canonicalTable(lengths: readonly number[], malformed: string): Table {
  let width = 0;
  for (const l of lengths) width = Math.max(width, l);
  if (width === 0 || width > 16) throw new Halt(malformed);
  const size = 1 << width;
  const symbols = new Int32Array(size).fill(-1);
  const bits = new Uint8Array(size);
  let next = 0;
  for (let len = 1; len <= width; len++) {
    for (let s = 0; s < lengths.length; s++) {
      if (lengths[s] !== len) continue;
      const span = 1 << (width - len);
      if (next + span > size) throw new Halt(malformed);
      symbols.fill(s, next, next + span);
      bits.fill(len, next, next + span);
      next += span;
    }
  }
  return { single: null, width, symbols, lengths: bits };
}

function decode(bits: Bits, table: Table, noCode: string, endedEarly: string): number {
  if (table.single !== null) return table.single;
  const index = bits.peek(16) >>> (16 - table.width);
  const symbol = table.symbols[index]!;
  if (symbol < 0) throw new Halt(noCode);
  bits.pos += table.lengths[index]!;
  if (bits.overrun) throw new Halt(endedEarly);
  return symbol;
}

const HEADER_EARLY = 'a compressed block header ended early';

function readLengths(bits: Bits, count: number, zeroRun: boolean): number[] {
  const lengths: number[] = [];
  while (lengths.length < count) {
    let len = bits.read(3);
    if (len === 7) {
      while (bits.read(1) === 1) {
        len++;
        if (len > 13 || bits.overrun) throw new Halt(len > 13 ? 'malformed code-length table' : HEADER_EARLY);
      }
    }
    lengths.push(len);
    if (zeroRun && lengths.length === 3) {
      const zeros = bits.read(2);
      for (let k = 0; k < zeros && lengths.length < count; k++) lengths.push(0);
    }
  }
  if (bits.overrun) throw new Halt(HEADER_EARLY);
  return lengths;
}

function lengthCodeTable(bits: Bits, zeroRun: boolean, malformed: string): Table {
  const n = bits.read(5);
  if (n === 0) return singleTable(bits.read(5));
  return canonicalTable(readLengths(bits, n, zeroRun), malformed);
}

function symbolTable(bits: Bits, lengthCode: Table): Table {
  const m = bits.read(9);
  if (m === 0) return singleTable(bits.read(9));
  const lengths: number[] = [];
  while (lengths.length < m) {
    const c = decode(bits, lengthCode, 'a symbol had no code', HEADER_EARLY);
    if (c === 0) lengths.push(0);
    else if (c === 1 || c === 2) {
      const run = c === 1 ? 3 + bits.read(4) : 20 + bits.read(9);
      if (lengths.length + run > m) throw new Halt('malformed character table');
      for (let k = 0; k < run; k++) lengths.push(0);
    } else lengths.push(c - 2);
  }
  if (bits.overrun) throw new Halt(HEADER_EARLY);
  return canonicalTable(lengths, 'malformed character table');
}

/** Decodes one stream of [from, to) to at most `count` bytes. */
export function decompressStream(bytes: Uint8Array, from: number, to: number, count: number): StreamResult {
  const limit = Math.min(count, MAX_STREAM_OUTPUT);
  const out = new Uint8Array(limit);
  const bits = new Bits(bytes, from, to);
  let n = 0;
  let stop: string | null = null;
  try {
    blocks: while (n < limit) {
      const symbolsInBlock = bits.read(16);
      if (bits.overrun) throw new Halt(HEADER_EARLY);
      if (symbolsInBlock === 0) throw new Halt('a block declared zero elements');
      const lengthCode = lengthCodeTable(bits, true, 'malformed code-length table');
      const symbols = symbolTable(bits, lengthCode);
      const distances = lengthCodeTable(bits, false, 'malformed distance table');
      if (bits.overrun) throw new Halt(HEADER_EARLY);
      for (let k = 0; k < symbolsInBlock && n < limit; k++) {
        const s = decode(bits, symbols, 'a symbol had no code', 'a compressed symbol ended early');
        if (s < 256) {
          out[n++] = s;
          continue;
        }
        if (s === 510) break blocks;
        if (s > 510) throw new Halt('an unrecognised compressed symbol');
        const length = s - 253;
        if (n + length > limit) throw new Halt('a match expands beyond the declared stitch count');
        const u = decode(bits, distances, 'a distance had no code', 'a compressed distance ended early');
        const extra = u > 1 ? bits.read(u - 1) : 0;
        if (bits.overrun) throw new Halt('a compressed distance ended early');
        const distance = 1 + (u === 0 ? 0 : 2 ** (u - 1) + extra);
        if (distance > n) throw new Halt('a match pointed before the start of the design');
        for (let c = 0; c < length; c++, n++) out[n] = out[n - distance]!;
      }
    }
  } catch (err) {
    if (!(err instanceof Halt)) throw err;
    stop = err.message;
  }
  const overrun = bits.overrun;
  return {
    data: out.subarray(0, n),
    complete: n === count && !overrun,
    consumed: Math.min(to - from, Math.ceil(bits.pos / 8)),
    stop: stop ?? (overrun ? 'a compressed symbol ended early' : null),
  };
}
