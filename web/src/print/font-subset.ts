/**
 * Cutting a TrueType font down to the glyphs a document draws. Glyph ids
 * stay as they are (dropped glyphs become empty), so text written with the
 * full font's ids addresses the subset unchanged.
 */

/** What subsetting reads of a font. */
export interface SubsetSource {
  readonly bytes: Uint8Array;
  readonly numGlyphs: number;
  readonly tables: ReadonlyMap<string, { offset: number; length: number }>;
  glyphData(glyphId: number): Uint8Array;
  components(glyphId: number): number[];
}

/** Tables copied as they stand; head, post, loca and glyf are rebuilt, the rest dropped. */
const COPIED_TABLES = ['OS/2', 'cvt ', 'fpgm', 'hhea', 'hmtx', 'maxp', 'name', 'prep'];

export function subsetTrueType(font: SubsetSource, glyphIds: Iterable<number>): Uint8Array {
  const kept = keptGlyphs(font, glyphIds);
  const tables = new Map<string, Uint8Array>();
  const { glyf, loca } = glyphTables(font, kept);
  tables.set('glyf', glyf);
  tables.set('loca', loca);
  const head = tableBytes(font, 'head').slice();
  const headView = new DataView(head.buffer);
  headView.setUint32(8, 0);
  headView.setInt16(50, 1);
  tables.set('head', head);
  const post = font.tables.get('post');
  if (post && post.length >= 32) {
    const cut = tableBytes(font, 'post').slice(0, 32);
    new DataView(cut.buffer).setUint32(0, 0x00030000);
    tables.set('post', cut);
  }
  for (const tag of COPIED_TABLES) if (font.tables.has(tag)) tables.set(tag, tableBytes(font, tag));
  const file = assembleSfnt(tables);
  const headAt = tableOffsetIn(file, 'head');
  new DataView(file.buffer).setUint32(headAt + 8, (0xb1b0afba - checksum(file)) >>> 0);
  return file;
}

/** Glyph 0, the asked-for glyphs inside the font and every component they are built from. */
function keptGlyphs(font: SubsetSource, glyphIds: Iterable<number>): number[] {
  const kept = new Set<number>([0]);
  const todo: number[] = [0];
  for (const id of glyphIds) {
    if (Number.isInteger(id) && id >= 0 && id < font.numGlyphs && !kept.has(id)) { kept.add(id); todo.push(id); }
  }
  while (todo.length > 0) {
    for (const part of font.components(todo.pop()!)) {
      if (part < font.numGlyphs && !kept.has(part)) { kept.add(part); todo.push(part); }
    }
  }
  return [...kept].sort((a, b) => a - b);
}

function glyphTables(font: SubsetSource, kept: number[]): { glyf: Uint8Array; loca: Uint8Array } {
  const keep = new Set(kept);
  let size = 0;
  for (const id of kept) size += padded(font.glyphData(id).length);
  const glyf = new Uint8Array(size);
  const loca = new Uint8Array((font.numGlyphs + 1) * 4);
  const locaView = new DataView(loca.buffer);
  let at = 0;
  for (let id = 0; id < font.numGlyphs; id++) {
    locaView.setUint32(id * 4, at);
    if (!keep.has(id)) continue;
    const data = font.glyphData(id);
    glyf.set(data, at);
    at += padded(data.length);
  }
  locaView.setUint32(font.numGlyphs * 4, at);
  return { glyf, loca };
}

const padded = (n: number) => (n + 3) & ~3;

function tableBytes(font: SubsetSource, tag: string): Uint8Array {
  const { offset, length } = font.tables.get(tag)!;
  return font.bytes.subarray(offset, offset + length);
}

/** The sum of the big-endian 32-bit words, the last one padded with zeros, modulo 2^32. */
export function checksum(bytes: Uint8Array): number {
  let sum = 0;
  for (let i = 0; i < bytes.length; i += 4) {
    const word = ((bytes[i] << 24) | ((bytes[i + 1] ?? 0) << 16) | ((bytes[i + 2] ?? 0) << 8) | (bytes[i + 3] ?? 0)) >>> 0;
    sum = (sum + word) >>> 0;
  }
  return sum;
}

function compareTags(a: string, b: string): number {
  for (let i = 0; i < 4; i++) {
    const d = a.charCodeAt(i) - b.charCodeAt(i);
    if (d !== 0) return d;
  }
  return 0;
}

/** A TrueType file of these tables, sorted by tag behind their directory, each on a 4-byte boundary. */
export function assembleSfnt(tables: Map<string, Uint8Array>): Uint8Array {
  const tags = [...tables.keys()].sort(compareTags);
  const count = tags.length;
  let power = 1;
  let exponent = 0;
  while (power * 2 <= count) { power *= 2; exponent++; }
  let size = 12 + count * 16;
  for (const tag of tags) size += padded(tables.get(tag)!.length);
  const file = new Uint8Array(size);
  const view = new DataView(file.buffer);
  view.setUint32(0, 0x00010000);
  view.setUint16(4, count);
  view.setUint16(6, power * 16);
  view.setUint16(8, exponent);
  view.setUint16(10, count * 16 - power * 16);
  let at = 12 + count * 16;
  tags.forEach((tag, i) => {
    const data = tables.get(tag)!;
    const record = 12 + i * 16;
    for (let k = 0; k < 4; k++) file[record + k] = tag.charCodeAt(k);
    view.setUint32(record + 4, checksum(data));
    view.setUint32(record + 8, at);
    view.setUint32(record + 12, data.length);
    file.set(data, at);
    at += padded(data.length);
  });
  return file;
}

function tableOffsetIn(file: Uint8Array, tag: string): number {
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength);
  const count = view.getUint16(4);
  for (let i = 0; i < count; i++) {
    const record = 12 + i * 16;
    if (String.fromCharCode(...file.subarray(record, record + 4)) === tag) return view.getUint32(record + 8);
  }
  throw new Error(`no ${tag} table in the subset`);
}
