// WOFF2 to TrueType/OpenType: the font parser reads TTF, OTF and WOFF but
// not WOFF2, so a WOFF2 file is converted once, when it is added, and the
// plain font is what gets stored. Brotli is handed in by the caller so this
// module stays free of the (large, lazily loaded) decoder.

/** Every failure of the conversion; the message is shown as it stands. */
export class Woff2Error extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'Woff2Error';
  }
}

/** Brotli: compressed bytes and the size they must unpack to. */
export type BrotliDecode = (compressed: Uint8Array, expectedSize: number) => Uint8Array;

const MAX_FONT_BYTES = 64 * 1024 * 1024;
const MAX_TABLES = 1000;
const MAX_SHORT_LOCA_GLYF = 131_070;
const HEADER_BYTES = 48;

// The format's list of known tags, indexed by the low 6 bits of a table's flags.
export const WOFF2_KNOWN_TAGS: readonly string[] = [
  'cmap', 'head', 'hhea', 'hmtx', 'maxp', 'name', 'OS/2', 'post', 'cvt ', 'fpgm', 'glyf', 'loca', 'prep',
  'CFF ', 'VORG', 'EBDT', 'EBLC', 'gasp', 'hdmx', 'kern', 'LTSH', 'PCLT', 'VDMX', 'vhea', 'vmtx', 'BASE',
  'GDEF', 'GPOS', 'GSUB', 'EBSC', 'JSTF', 'MATH', 'CBDT', 'CBLC', 'COLR', 'CPAL', 'SVG ', 'sbix', 'acnt',
  'avar', 'bdat', 'bloc', 'bsln', 'cvar', 'fdsc', 'feat', 'fmtx', 'fvar', 'gvar', 'hsty', 'just', 'lcar',
  'mort', 'morx', 'opbd', 'prop', 'trak', 'Zapf', 'Silf', 'Glat', 'Gloc', 'Feat', 'Sill',
];

export function isWoff2(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0x77 && bytes[1] === 0x4f && bytes[2] === 0x46 && bytes[3] === 0x32;
}

/** A bounds-checked big-endian reader; running out names the part being read. */
class Reader {
  pos = 0;
  constructor(
    private readonly bytes: Uint8Array,
    private readonly part: string,
  ) {}

  get remaining(): number {
    return this.bytes.length - this.pos;
  }

  private need(n: number): void {
    if (n > this.bytes.length - this.pos) throw new Woff2Error(`${this.part} ends too early`);
  }

  u8(): number {
    this.need(1);
    return this.bytes[this.pos++];
  }

  u16(): number {
    this.need(2);
    const v = (this.bytes[this.pos] << 8) | this.bytes[this.pos + 1];
    this.pos += 2;
    return v;
  }

  i16(): number {
    const v = this.u16();
    return v >= 0x8000 ? v - 0x10000 : v;
  }

  u32(): number {
    this.need(4);
    const b = this.bytes;
    const p = this.pos;
    this.pos += 4;
    return ((b[p] << 24) | (b[p + 1] << 16) | (b[p + 2] << 8) | b[p + 3]) >>> 0;
  }

  take(n: number): Uint8Array {
    this.need(n);
    const out = this.bytes.subarray(this.pos, this.pos + n);
    this.pos += n;
    return out;
  }

  tag(): string {
    return String.fromCharCode(...this.take(4));
  }

  base128(): number {
    let value = 0;
    for (let i = 0; i < 5; i++) {
      const b = this.u8();
      if (i === 0 && b === 0x80) throw new Woff2Error('bad number in the table directory');
      if (value > 0x1ffffff) throw new Woff2Error('number too large in the table directory');
      value = value * 128 + (b & 0x7f);
      if ((b & 0x80) === 0) return value;
    }
    throw new Woff2Error('number too long in the table directory');
  }

  u255(): number {
    const b = this.u8();
    if (b === 253) return this.u16();
    if (b === 255) return this.u8() + 253;
    if (b === 254) return this.u8() + 506;
    return b;
  }
}

/** A growable big-endian byte sink for the rebuilt tables. */
class Writer {
  private buf: Uint8Array;
  length = 0;
  constructor(initial = 1024) {
    this.buf = new Uint8Array(initial);
  }

  private room(n: number): void {
    if (this.length + n <= this.buf.length) return;
    let size = this.buf.length * 2;
    while (size < this.length + n) size *= 2;
    const next = new Uint8Array(size);
    next.set(this.buf.subarray(0, this.length));
    this.buf = next;
  }

  u8(v: number): void {
    this.room(1);
    this.buf[this.length++] = v & 0xff;
  }

  u16(v: number): void {
    this.room(2);
    this.buf[this.length++] = (v >> 8) & 0xff;
    this.buf[this.length++] = v & 0xff;
  }

  u32(v: number): void {
    this.room(4);
    this.buf[this.length++] = (v >>> 24) & 0xff;
    this.buf[this.length++] = (v >>> 16) & 0xff;
    this.buf[this.length++] = (v >>> 8) & 0xff;
    this.buf[this.length++] = v & 0xff;
  }

  bytes(b: Uint8Array): void {
    this.room(b.length);
    this.buf.set(b, this.length);
    this.length += b.length;
  }

  padTo4(): void {
    while (this.length % 4 !== 0) this.u8(0);
  }

  result(): Uint8Array {
    return this.buf.slice(0, this.length);
  }
}

interface DirectoryEntry {
  tag: string;
  transformed: boolean;
  origLength: number;
  streamLength: number;
}

/** Converts a single-font WOFF2 file to the TrueType/OpenType file it packs. */
export function woff2ToSfnt(bytes: Uint8Array, decode: BrotliDecode): Uint8Array {
  if (!isWoff2(bytes)) throw new Woff2Error('not a WOFF2 file');
  const header = new Reader(bytes, 'the WOFF2 header');
  header.pos = 4;
  const flavor = header.u32();
  header.u32(); // length: the compressed stream's own bounds are what matter
  const numTables = header.u16();
  header.u16();
  header.u32(); // totalSfntSize: the output is bounded by the tables we rebuild
  const totalCompressedSize = header.u32();
  header.take(24);
  if (flavor === 0x74746366) throw new Woff2Error('this WOFF2 file holds a collection of fonts, not one font');
  if (numTables === 0 || numTables > MAX_TABLES) throw new Woff2Error('the WOFF2 table directory is empty or damaged');

  const entries = readDirectory(header, numTables);
  let total = 0;
  for (const e of entries) total += e.streamLength;
  if (total > MAX_FONT_BYTES) throw new Woff2Error('the font is too large');
  if (header.pos + totalCompressedSize > bytes.length) throw new Woff2Error('the WOFF2 file is cut short');

  const compressed = bytes.subarray(header.pos, header.pos + totalCompressedSize);
  let stream: Uint8Array;
  try {
    stream = decode(compressed, total);
  } catch (failure) {
    throw new Woff2Error(`the font data could not be unpacked (${failure instanceof Error ? failure.message : String(failure)})`);
  }
  if (stream.length < total) throw new Woff2Error('the font data unpacked to less than it should');
  // A decoder handed in by a caller might not stop at the expected size; more
  // than the tables hold is as damaged as less.
  if (stream.length > total) throw new Woff2Error('the font data could not be unpacked (it holds more than the font\'s tables)');

  const tables = new Map<string, Uint8Array>();
  const byTag = new Map<string, DirectoryEntry>();
  let at = 0;
  for (const e of entries) {
    tables.set(e.tag, stream.subarray(at, at + e.streamLength));
    byTag.set(e.tag, e);
    at += e.streamLength;
  }

  const glyf = byTag.get('glyf');
  const loca = byTag.get('loca');
  let minX: Int16Array | null = null;
  if (glyf?.transformed) {
    if (!loca) throw new Woff2Error('the font has glyph outlines but no loca table');
    const rebuilt = rebuildGlyphs(tables.get('glyf')!);
    tables.set('glyf', rebuilt.glyf);
    tables.set('loca', rebuilt.loca);
    minX = rebuilt.minX;
    const head = tables.get('head');
    if (head && head.length >= 54) {
      const copy = head.slice();
      copy[50] = (rebuilt.indexFormat >> 8) & 0xff;
      copy[51] = rebuilt.indexFormat & 0xff;
      tables.set('head', copy);
    }
  } else if (loca?.transformed) {
    throw new Woff2Error('the loca table is transformed but glyf is not');
  }

  if (byTag.get('hmtx')?.transformed) {
    const hhea = tables.get('hhea');
    const maxp = tables.get('maxp');
    if (!hhea || hhea.length < 36 || !maxp || maxp.length < 6 || !minX) {
      throw new Woff2Error('the hmtx table cannot be rebuilt');
    }
    const numberOfHMetrics = (hhea[34] << 8) | hhea[35];
    const numGlyphs = (maxp[4] << 8) | maxp[5];
    tables.set('hmtx', rebuildMetrics(tables.get('hmtx')!, numberOfHMetrics, numGlyphs, minX));
  }

  tables.delete('DSIG');
  return assemble(flavor, tables);
}

function readDirectory(r: Reader, numTables: number): DirectoryEntry[] {
  const entries: DirectoryEntry[] = [];
  for (let i = 0; i < numTables; i++) {
    const flags = r.u8();
    const tag = (flags & 0x3f) === 63 ? r.tag() : WOFF2_KNOWN_TAGS[flags & 0x3f];
    const version = flags >> 6;
    const origLength = r.base128();
    // glyf and loca use version 0 for their transform; every other table uses 0 for none.
    const transformed = tag === 'glyf' || tag === 'loca' ? version === 0 : version !== 0;
    let streamLength = origLength;
    if (transformed) {
      if (tag !== 'glyf' && tag !== 'loca' && tag !== 'hmtx') {
        throw new Woff2Error(`table ${tag.trimEnd()} uses a transform this reader does not know`);
      }
      streamLength = r.base128();
      if (tag === 'loca' && streamLength !== 0) throw new Woff2Error('the loca table is damaged');
    }
    entries.push({ tag, transformed, origLength, streamLength });
  }
  return entries;
}

interface RebuiltGlyphs {
  glyf: Uint8Array;
  loca: Uint8Array;
  indexFormat: number;
  minX: Int16Array;
}

function rebuildGlyphs(data: Uint8Array): RebuiltGlyphs {
  const head = new Reader(data, 'the glyph table');
  head.u16();
  const optionFlags = head.u16();
  const numGlyphs = head.u16();
  const indexFormat = head.u16();
  const sizes: number[] = [];
  for (let i = 0; i < 7; i++) sizes.push(head.u32());
  const parts = ['the contour counts', 'the point counts', 'the point flags', 'the glyph data', 'the composite glyphs', 'the glyph boxes', 'the instructions'];
  const streams = sizes.map((size, i) => new Reader(head.take(size), parts[i]));
  const [contours, points, flags, glyphs, composites, boxes, instructions] = streams;
  const overlap = optionFlags & 1 ? head.take(Math.floor((numGlyphs + 7) / 8)) : null;

  const bitmapLength = 4 * Math.floor((numGlyphs + 31) / 32);
  if (boxes.remaining < bitmapLength) throw new Woff2Error('the glyph boxes are damaged');
  const boxBits = boxes.take(bitmapLength);
  const hasBit = (bits: Uint8Array, i: number) => (bits[i >> 3] & (0x80 >> (i & 7))) !== 0;

  const out = new Writer(Math.max(1024, data.length * 2));
  const offsets = new Uint32Array(numGlyphs + 1);
  const minX = new Int16Array(numGlyphs);
  for (let g = 0; g < numGlyphs; g++) {
    offsets[g] = out.length;
    const count = contours.i16();
    const boxed = hasBit(boxBits, g);
    if (count === 0) {
      if (boxed) throw new Woff2Error('an empty glyph has a box');
    } else if (count > 0) {
      minX[g] = writeSimpleGlyph(out, count, boxed, overlap !== null && hasBit(overlap, g), { points, flags, glyphs, boxes, instructions });
    } else if (count === -1) {
      if (!boxed) throw new Woff2Error('a composite glyph has no box');
      minX[g] = writeCompositeGlyph(out, composites, glyphs, boxes, instructions);
    } else {
      throw new Woff2Error('a glyph has an impossible contour count');
    }
    out.padTo4();
    if (out.length > MAX_FONT_BYTES) throw new Woff2Error('the font is too large');
  }
  offsets[numGlyphs] = out.length;

  const loca = new Writer((numGlyphs + 1) * 4);
  if (indexFormat === 0) {
    if (out.length > MAX_SHORT_LOCA_GLYF) throw new Woff2Error('the glyph table is too big for its index format');
    for (const o of offsets) loca.u16(o / 2);
  } else {
    for (const o of offsets) loca.u32(o);
  }
  return { glyf: out.result(), loca: loca.result(), indexFormat, minX };
}

interface SimpleStreams {
  points: Reader;
  flags: Reader;
  glyphs: Reader;
  boxes: Reader;
  instructions: Reader;
}

/** Writes one simple glyph; answers its minimum x for the metrics. */
function writeSimpleGlyph(out: Writer, contourCount: number, boxed: boolean, overlaps: boolean, s: SimpleStreams): number {
  const endPoints: number[] = [];
  let pointCount = 0;
  for (let c = 0; c < contourCount; c++) {
    pointCount += s.points.u255();
    endPoints.push(pointCount - 1);
  }
  // Every point has a flag byte: checking first keeps a forged count from
  // allocating far more than the file could describe.
  if (pointCount > s.flags.remaining) throw new Woff2Error('the point flags ends too early');
  const onCurve = new Uint8Array(pointCount);
  const xs = new Int32Array(pointCount);
  const ys = new Int32Array(pointCount);
  let x = 0;
  let y = 0;
  for (let p = 0; p < pointCount; p++) {
    const flag = s.flags.u8();
    onCurve[p] = flag & 0x80 ? 0 : 1;
    const [dx, dy] = readTriplet(flag & 0x7f, s.glyphs);
    x += dx;
    y += dy;
    xs[p] = x;
    ys[p] = y;
  }
  const instructionLength = s.glyphs.u255();
  const code = s.instructions.take(instructionLength);

  let box: number[];
  if (boxed) {
    box = [s.boxes.i16(), s.boxes.i16(), s.boxes.i16(), s.boxes.i16()];
  } else if (pointCount === 0) {
    box = [0, 0, 0, 0];
  } else {
    box = [xs[0], ys[0], xs[0], ys[0]];
    for (let p = 1; p < pointCount; p++) {
      box[0] = Math.min(box[0], xs[p]);
      box[1] = Math.min(box[1], ys[p]);
      box[2] = Math.max(box[2], xs[p]);
      box[3] = Math.max(box[3], ys[p]);
    }
  }

  out.u16(contourCount);
  for (const v of box) out.u16(v);
  for (const e of endPoints) out.u16(e);
  out.u16(instructionLength);
  out.bytes(code);

  const xBytes = new Writer(pointCount * 2 + 4);
  const yBytes = new Writer(pointCount * 2 + 4);
  let prevX = 0;
  let prevY = 0;
  for (let p = 0; p < pointCount; p++) {
    let flag = onCurve[p] ? 0x01 : 0;
    if (p === 0 && overlaps) flag |= 0x40;
    flag |= encodeDelta(xs[p] - prevX, xBytes, 0x02, 0x10);
    flag |= encodeDelta(ys[p] - prevY, yBytes, 0x04, 0x20);
    prevX = xs[p];
    prevY = ys[p];
    out.u8(flag);
  }
  out.bytes(xBytes.result());
  out.bytes(yBytes.result());
  return (box[0] << 16) >> 16;
}

/** One coordinate change in the glyf table's own packing; answers its flag bits. */
function encodeDelta(delta: number, sink: Writer, shortBit: number, sameBit: number): number {
  if (delta === 0) return sameBit;
  if (delta > -256 && delta < 256) {
    sink.u8(Math.abs(delta));
    return delta > 0 ? shortBit | sameBit : shortBit;
  }
  sink.u16(delta);
  return 0;
}

/** The format's triplet encoding: the flag's low 7 bits pick the byte count and sign layout. */
function readTriplet(flag: number, r: Reader): [number, number] {
  const sign = (negative: boolean, v: number) => (negative ? -v : v);
  if (flag < 10) {
    const b = r.u8();
    return [0, sign((flag & 1) === 0, ((flag & 14) << 7) + b)];
  }
  if (flag < 20) {
    const b = r.u8();
    return [sign((flag & 1) === 0, (((flag - 10) & 14) << 7) + b), 0];
  }
  if (flag < 84) {
    const f = flag - 20;
    const b = r.u8();
    return [sign((f & 1) === 0, 1 + (f & 0x30) + (b >> 4)), sign((f & 2) === 0, 1 + ((f & 0x0c) << 2) + (b & 0x0f))];
  }
  if (flag < 120) {
    const f = flag - 84;
    const b0 = r.u8();
    const b1 = r.u8();
    return [sign((f & 1) === 0, 1 + Math.floor(f / 12) * 256 + b0), sign((f & 2) === 0, 1 + ((Math.floor(f / 4) % 3) << 8) + b1)];
  }
  if (flag < 124) {
    const b0 = r.u8();
    const b1 = r.u8();
    const b2 = r.u8();
    return [sign((flag & 1) === 0, (b0 << 4) + (b1 >> 4)), sign((flag & 2) === 0, ((b1 & 0x0f) << 8) + b2)];
  }
  const dx = r.u16();
  const dy = r.u16();
  return [sign((flag & 1) === 0, dx), sign((flag & 2) === 0, dy)];
}

/** Copies one composite glyph's records; answers its minimum x. */
function writeCompositeGlyph(out: Writer, composites: Reader, glyphs: Reader, boxes: Reader, instructions: Reader): number {
  const box = [boxes.i16(), boxes.i16(), boxes.i16(), boxes.i16()];
  out.u16(0xffff);
  for (const v of box) out.u16(v);
  let hasInstructions = false;
  for (;;) {
    const flags = composites.u16();
    const glyphIndex = composites.u16();
    out.u16(flags);
    out.u16(glyphIndex);
    let argBytes = flags & 0x0001 ? 4 : 2;
    if (flags & 0x0008) argBytes += 2;
    else if (flags & 0x0040) argBytes += 4;
    else if (flags & 0x0080) argBytes += 8;
    out.bytes(composites.take(argBytes));
    if (flags & 0x0100) hasInstructions = true;
    if (!(flags & 0x0020)) break;
  }
  if (hasInstructions) {
    const length = glyphs.u255();
    out.u16(length);
    out.bytes(instructions.take(length));
  }
  return box[0];
}

function rebuildMetrics(data: Uint8Array, numberOfHMetrics: number, numGlyphs: number, minX: Int16Array): Uint8Array {
  const r = new Reader(data, 'the metrics table');
  const flags = r.u8();
  if (numberOfHMetrics < 1 || numberOfHMetrics > numGlyphs || numGlyphs > minX.length) {
    throw new Woff2Error('the metrics table is damaged');
  }
  const advances: number[] = [];
  for (let i = 0; i < numberOfHMetrics; i++) advances.push(r.u16());
  const out = new Writer(numGlyphs * 4);
  const bearings: number[] = [];
  for (let g = 0; g < numGlyphs; g++) {
    const fromGlyph = g < numberOfHMetrics ? flags & 1 : flags & 2;
    bearings.push(fromGlyph ? minX[g] : r.i16());
  }
  for (let g = 0; g < numGlyphs; g++) {
    if (g < numberOfHMetrics) out.u16(advances[g]);
    out.u16(bearings[g]);
  }
  return out.result();
}

function checksum(bytes: Uint8Array): number {
  let sum = 0;
  const whole = bytes.length & ~3;
  for (let i = 0; i < whole; i += 4) {
    sum = (sum + ((bytes[i] << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3])) >>> 0;
  }
  if (whole < bytes.length) {
    let last = 0;
    for (let i = 0; i < 4; i++) last = (last << 8) | (whole + i < bytes.length ? bytes[whole + i] : 0);
    sum = (sum + (last >>> 0)) >>> 0;
  }
  return sum;
}

function assemble(flavor: number, tables: Map<string, Uint8Array>): Uint8Array {
  const tags = [...tables.keys()].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const numTables = tags.length;
  let power = 1;
  let exponent = 0;
  while (power * 2 <= numTables) {
    power *= 2;
    exponent++;
  }
  let size = 12 + 16 * numTables;
  for (const tag of tags) size += (tables.get(tag)!.length + 3) & ~3;
  if (size > MAX_FONT_BYTES) throw new Woff2Error('the font is too large');

  const file = new Uint8Array(size);
  const view = new DataView(file.buffer);
  view.setUint32(0, flavor);
  view.setUint16(4, numTables);
  view.setUint16(6, 16 * power);
  view.setUint16(8, exponent);
  view.setUint16(10, 16 * numTables - 16 * power);
  let offset = 12 + 16 * numTables;
  let headOffset = -1;
  tags.forEach((tag, i) => {
    let data = tables.get(tag)!;
    if (tag === 'head' && data.length >= 12) {
      data = data.slice();
      data.fill(0, 8, 12);
      headOffset = offset;
    }
    file.set(data, offset);
    const record = 12 + 16 * i;
    for (let k = 0; k < 4; k++) file[record + k] = tag.charCodeAt(k);
    view.setUint32(record + 4, checksum(data));
    view.setUint32(record + 8, offset);
    view.setUint32(record + 12, data.length);
    offset += (data.length + 3) & ~3;
  });
  if (headOffset >= 0) view.setUint32(headOffset + 8, (0xb1b0afba - checksum(file)) >>> 0);
  return file;
}
