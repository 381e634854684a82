// A complete raw-deflate decoder that only counts the bytes the data would
// expand to. It allocates nothing but its code tables, so a size bomb is
// refused before any memory is given to it.

import { ZipError } from './zip-error';

const MAX_BITS = 15;
const MAX_BLOCKS = 65536;

const LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
const DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

function fail(message: string): never {
  throw new ZipError('badData', message);
}

/** Canonical Huffman code: how many codes of each length, and the symbols in code order. */
interface Code {
  count: Uint16Array;
  symbol: Uint16Array;
  maxLength: number;
}

function buildCode(lengths: ArrayLike<number>, start: number, n: number): Code {
  const count = new Uint16Array(MAX_BITS + 1);
  let maxLength = 0;
  for (let i = 0; i < n; i++) {
    const len = lengths[start + i];
    if (len < 0 || len > MAX_BITS || !Number.isInteger(len)) fail('Invalid compressed code length.');
    count[len]++;
    if (len > maxLength) maxLength = len;
  }
  let left = 1;
  for (let len = 1; len <= MAX_BITS; len++) {
    left = (left << 1) - count[len];
    if (left < 0) fail('Invalid compressed code table.');
  }
  const offsets = new Uint16Array(MAX_BITS + 2);
  for (let len = 1; len < MAX_BITS; len++) offsets[len + 1] = offsets[len] + count[len];
  const symbol = new Uint16Array(n);
  for (let i = 0; i < n; i++) {
    const len = lengths[start + i];
    if (len !== 0) symbol[offsets[len]++] = i;
  }
  return { count, symbol, maxLength };
}

const FIXED: { lit: Code; dist: Code } = (() => {
  const lengths = new Uint8Array(288);
  lengths.fill(8, 0, 144);
  lengths.fill(9, 144, 256);
  lengths.fill(7, 256, 280);
  lengths.fill(8, 280, 288);
  const dist = new Uint8Array(32).fill(5);
  return { lit: buildCode(lengths, 0, 288), dist: buildCode(dist, 0, 32) };
})();

class BitReader {
  pos = 0;
  private buf = 0;
  private cnt = 0;
  constructor(private readonly data: Uint8Array) {}

  bits(need: number): number {
    let buf = this.buf;
    let cnt = this.cnt;
    while (cnt < need) {
      if (this.pos >= this.data.length) fail('The compressed section is incomplete.');
      buf |= this.data[this.pos++] << cnt;
      cnt += 8;
    }
    this.buf = buf >>> need;
    this.cnt = cnt - need;
    return buf & ((1 << need) - 1);
  }

  /** Drops the bits left in the current byte. */
  alignToByte(): void {
    this.buf = 0;
    this.cnt = 0;
  }

  decode(code: Code): number {
    let value = 0;
    let first = 0;
    let index = 0;
    for (let len = 1; len <= code.maxLength; len++) {
      value |= this.bits(1);
      const count = code.count[len];
      if (value - count < first) return code.symbol[index + (value - first)];
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    return fail('Invalid compressed symbol.');
  }
}

/** Number of bytes the raw deflate `data` expands to; fails once it passes `maxOutput`. */
export function inflateDryRun(data: Uint8Array, maxOutput: number): number {
  const r = new BitReader(data);
  let total = 0;
  let blocks = 0;
  const beyond = () => fail('The compressed section expands beyond its safe size limit.');
  let last = 0;
  do {
    if (++blocks > MAX_BLOCKS) fail(`The file has an unsafe compressed block count: ${blocks}.`);
    last = r.bits(1);
    const type = r.bits(2);
    if (type === 0) {
      r.alignToByte();
      if (r.pos + 4 > data.length) fail('The compressed section is incomplete.');
      const len = data[r.pos] | (data[r.pos + 1] << 8);
      const nlen = data[r.pos + 2] | (data[r.pos + 3] << 8);
      r.pos += 4;
      if ((len ^ nlen) !== 0xffff || r.pos + len > data.length) fail('Invalid stored compressed block.');
      r.pos += len;
      total += len;
    } else if (type === 1 || type === 2) {
      let lit = FIXED.lit;
      let dist = FIXED.dist;
      if (type === 2) ({ lit, dist } = readDynamicCodes(r));
      for (;;) {
        const sym = r.decode(lit);
        if (sym < 256) {
          total++;
          continue;
        }
        if (sym === 256) break;
        const li = sym - 257;
        if (li >= 29) fail('Invalid compressed length.');
        const length = LENGTH_BASE[li] + r.bits(LENGTH_EXTRA[li]);
        const di = r.decode(dist);
        if (di > 29) fail('Invalid compressed distance.');
        const distance = DIST_BASE[di] + r.bits(DIST_EXTRA[di]);
        if (distance > total) fail('The compressed block refers to missing data.');
        total += length;
        if (total > maxOutput) beyond();
      }
    } else {
      fail('Invalid compressed block type.');
    }
    if (total > maxOutput) beyond();
  } while (!last);
  if (r.pos !== data.length) fail('The compressed section contains trailing data.');
  return total;
}

function readDynamicCodes(r: BitReader): { lit: Code; dist: Code } {
  const nlen = r.bits(5) + 257;
  const ndist = r.bits(5) + 1;
  const ncode = r.bits(4) + 4;
  if (nlen > 286) fail('Invalid compressed literal table.');
  const lengths = new Uint8Array(nlen + ndist);
  const clLengths = new Uint8Array(19);
  for (let i = 0; i < ncode; i++) clLengths[CODE_LENGTH_ORDER[i]] = r.bits(3);
  const clCode = buildCode(clLengths, 0, 19);
  let index = 0;
  while (index < nlen + ndist) {
    const sym = r.decode(clCode);
    if (sym < 16) {
      lengths[index++] = sym;
      continue;
    }
    let len = 0;
    let repeat: number;
    if (sym === 16) {
      if (index === 0) fail('Invalid compressed repeat.');
      len = lengths[index - 1];
      repeat = 3 + r.bits(2);
    } else if (sym === 17) {
      repeat = 3 + r.bits(3);
    } else {
      repeat = 11 + r.bits(7);
    }
    if (index + repeat > nlen + ndist) fail('Invalid compressed repeat length.');
    lengths.fill(len, index, index + repeat);
    index += repeat;
  }
  if (lengths[256] === 0) fail('The compressed block has no end marker.');
  return { lit: buildCode(lengths, 0, nlen), dist: buildCode(lengths, nlen, ndist) };
}
