// A small TrueType font built in the test: squares and chains of composite
// glyphs, a format 4 cmap, and tables that can be left out or spoiled.
import { assembleSfnt } from '../../../src/print/font-subset';

const u16 = (...values: number[]) => {
  const bytes = new Uint8Array(values.length * 2);
  const view = new DataView(bytes.buffer);
  values.forEach((v, i) => view.setUint16(i * 2, v & 0xffff));
  return bytes;
};
const join = (...parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
};

/** A 100-unit square at the origin, one contour of four on-curve points. */
export const squareGlyph = () => join(
  u16(1, 0, 0, 100, 100, 3, 0),
  new Uint8Array([1, 1, 1, 1]),
  u16(0, 100, 0, -100),
  u16(0, 0, 100, 0),
);

/** A glyph made of one other glyph moved by (dx, dy). */
export const compositeGlyph = (component: number, dx: number, dy: number) =>
  join(u16(-1, 0, 0, 100, 100), u16(0x0003, component, dx, dy));

/** A glyph made of the same other glyph many times over. */
export const repeatedComposite = (component: number, times: number) =>
  join(u16(-1, 0, 0, 100, 100), ...Array.from({ length: times }, (_, i) => u16(i + 1 < times ? 0x0023 : 0x0003, component, 0, 0)));

export interface TinyFontOptions {
  /** Glyph outlines by id; glyph 0 is the first. */
  glyphs: Uint8Array[];
  /** Code point → glyph id. */
  cmap: [number, number][];
  omit?: string[];
  /** Replaces a table's bytes as they stand. */
  replace?: Record<string, Uint8Array>;
  name?: string;
}

export function tinyFont(options: TinyFontOptions): Uint8Array {
  const count = options.glyphs.length;
  const padded = options.glyphs.map((g) => join(g, new Uint8Array((4 - (g.length % 4)) % 4)));
  const offsets: number[] = [0];
  for (const g of padded) offsets.push(offsets[offsets.length - 1] + g.length);
  const loca = new Uint8Array((count + 1) * 4);
  offsets.forEach((o, i) => new DataView(loca.buffer).setUint32(i * 4, o));
  const head = new Uint8Array(54);
  const hv = new DataView(head.buffer);
  hv.setUint32(0, 0x00010000);
  hv.setUint32(12, 0x5f0f3cf5);
  hv.setUint16(18, 1000);
  hv.setInt16(40, 100);
  hv.setInt16(42, 100);
  hv.setInt16(50, 1);
  const hhea = new Uint8Array(36);
  new DataView(hhea.buffer).setInt16(4, 800);
  new DataView(hhea.buffer).setInt16(6, -200);
  new DataView(hhea.buffer).setUint16(34, count);
  const maxp = join(u16(0, 0x5000), u16(count));
  const hmtx = join(...options.glyphs.map((_, i) => u16(500 + i * 10, 0)));
  const codes = [...options.cmap].sort((a, b) => a[0] - b[0]);
  const segments = codes.length + 1;
  const cmapSub = join(
    u16(4, 16 + segments * 8, 0, segments * 2, 0, 0, 0),
    u16(...codes.map(([c]) => c), 0xffff), u16(0),
    u16(...codes.map(([c]) => c), 0xffff),
    u16(...codes.map(([c, g]) => g - c), 1),
    u16(...codes.map(() => 0), 0),
  );
  const cmap = join(u16(0, 1, 3, 1), new Uint8Array([0, 0, 0, 12]), cmapSub);
  const tables = new Map<string, Uint8Array>([
    ['head', head], ['hhea', hhea], ['maxp', maxp], ['hmtx', hmtx], ['loca', loca], ['glyf', join(...padded)], ['cmap', cmap],
  ]);
  if (options.name !== undefined) {
    const text = u16(...[...options.name].map((c) => c.charCodeAt(0)));
    tables.set('name', join(u16(0, 1, 18, 3, 1, 0x409, 6, text.length, 0), text));
  }
  for (const [tag, bytes] of Object.entries(options.replace ?? {})) tables.set(tag, bytes);
  for (const tag of options.omit ?? []) tables.delete(tag);
  return assembleSfnt(tables);
}

/** Glyph 1 a square, glyph k > 1 glyph k − 1 moved 10 units right: glyph k nests k − 1 composite levels. */
export function nestedFont(levels: number): Uint8Array {
  const glyphs = [new Uint8Array(0), squareGlyph()];
  for (let k = 2; k <= levels + 1; k++) glyphs.push(compositeGlyph(k - 1, 10, 0));
  return tinyFont({ glyphs, cmap: [[0x41, 1]] });
}
