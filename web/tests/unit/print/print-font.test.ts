import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { checksum } from '../../../src/print/font-subset';
import { FontError, PrintFont } from '../../../src/print/print-font';
import { createPrintFontSet } from '../../../src/print/print-font-set';
import { fontBytes, printFonts } from './print-fonts';
import { nestedFont, repeatedComposite, squareGlyph, tinyFont } from './tiny-font';

const spoil = (bytes: Uint8Array, change: (view: DataView, tableAt: (tag: string) => number) => void) => {
  const copy = bytes.slice();
  const view = new DataView(copy.buffer);
  const tableAt = (tag: string) => {
    for (let i = 0; i < view.getUint16(4); i++) {
      if (String.fromCharCode(...copy.subarray(12 + i * 16, 16 + i * 16)) === tag) return 12 + i * 16;
    }
    throw new Error(`no ${tag}`);
  };
  change(view, tableAt);
  return copy;
};
const tiny = () => tinyFont({ glyphs: [new Uint8Array(0), squareGlyph()], cmap: [[0x41, 1]] });

describe('PrintFont reading', () => {
  it('reads the print fonts: names, metrics, widths without kerning, and glyph 0 for missing characters', () => {
    const { sans, monoBold } = printFonts();
    expect(sans.postScriptName).toBe('SchibstedGrotesk-Regular');
    expect(monoBold.postScriptName).toBe('IBMPlexMono-Bold');
    expect(monoBold.metrics.fixedPitch).toBe(true);
    expect(monoBold.metrics.weight).toBe(700);
    expect(sans.metrics.capHeight).toBeGreaterThan(0);
    const [a, v] = sans.glyphs('AV');
    expect(sans.measure('AV', 10)).toBeCloseTo(((sans.advance(a) + sans.advance(v)) * 10) / sans.metrics.unitsPerEm, 9);
    expect(sans.glyphId(0x10ffff)).toBe(0);
    expect(sans.hasGlyph(0x10ffff)).toBe(false);
    expect(sans.advance(-1)).toBe(0);
    expect(sans.advance(sans.numGlyphs)).toBe(0);
  });

  it('outlines simple and composite glyphs, as moves, lines, curves and closes', () => {
    const { sans } = printFonts();
    const eacute = sans.outline(sans.glyphId(0xe9));
    const e = sans.outline(sans.glyphId(0x65));
    expect(eacute.filter((c) => c.op === 'M').length).toBeGreaterThan(e.filter((c) => c.op === 'M').length);
    expect(eacute.some((c) => c.op === 'Q')).toBe(true);
    const square = new PrintFont(tiny()).outline(1);
    expect(square).toEqual([
      { op: 'M', x: 0, y: 0 }, { op: 'L', x: 100, y: 0 }, { op: 'L', x: 100, y: 100 }, { op: 'L', x: 0, y: 100 },
      { op: 'L', x: 0, y: 0 }, { op: 'Z' },
    ]);
  });

  it('follows composite glyphs eight levels deep and no deeper', () => {
    const font = new PrintFont(nestedFont(9));
    const firstMove = (id: number) => font.outline(id).find((c) => c.op === 'M');
    expect(firstMove(9)).toEqual({ op: 'M', x: 80, y: 0 });
    expect(font.outline(10)).toEqual([]);
  });

  it('cuts short a composite that repeats its parts at every level instead of multiplying them', () => {
    // 64 copies at each of 8 levels would be 64^8 squares.
    const glyphs = [new Uint8Array(0), squareGlyph()];
    for (let k = 2; k <= 9; k++) glyphs.push(repeatedComposite(k - 1, 64));
    const font = new PrintFont(tinyFont({ glyphs, cmap: [[0x41, 9]] }));
    const outline = font.outline(9);
    expect(outline.length).toBeGreaterThan(0);
    expect(outline.length).toBeLessThan(2_000_000);
    expect(new PrintFont(font.subset([9])).numGlyphs).toBe(10);
  });

  it('names a font without a name table "QuilloraFont"', () => {
    expect(new PrintFont(tiny()).postScriptName).toBe('QuilloraFont');
    expect(new PrintFont(tinyFont({ glyphs: [new Uint8Array(0)], cmap: [], name: 'My (Font)/1' })).postScriptName).toBe('MyFont1');
  });

  const refusals: [string, () => Uint8Array, string | RegExp][] = [
    ['too short', () => new Uint8Array(11), 'Font file is too short.'],
    ['an OpenType CFF font', () => spoil(tiny(), (v) => v.setUint32(0, 0x4f54544f)), 'Only TrueType (glyf) fonts are supported.'],
    ['no loca', () => tinyFont({ glyphs: [new Uint8Array(0)], cmap: [], omit: ['loca'] }), 'Font is missing the loca table.'],
    ['no head', () => tinyFont({ glyphs: [new Uint8Array(0)], cmap: [], omit: ['head'] }), 'Font is missing the head table.'],
    ['no Unicode cmap', () => spoil(tiny(), (v, at) => v.setUint16(v.getUint32(at('cmap') + 8) + 4, 1)), 'Font has no Unicode cmap.'],
    ['a table past the end', () => spoil(tiny(), (v, at) => v.setUint32(at('glyf') + 12, 0x7fffffff)), /table glyf runs past the end/],
    ['a directory past the end', () => spoil(tiny(), (v) => v.setUint16(4, 4000)), /directory runs past the end/],
    ['loca past the glyf table', () => spoil(tiny(), (v, at) => v.setUint32(v.getUint32(at('loca') + 8) + 8, 1 << 30)), /loca table points past/],
    ['a cmap subtable offset past the end', () => spoil(tiny(), (v, at) => v.setUint32(v.getUint32(at('cmap') + 8) + 8, 1 << 30)), /cmap table runs past its end/],
    ['a truncated hmtx', () => spoil(tiny(), (v, at) => v.setUint16(v.getUint32(at('hhea') + 8) + 34, 0)), /metrics count/],
  ];
  it.each(refusals)('refuses %s with a FontError', (_, make, message) => {
    let failure: unknown;
    try { new PrintFont(make()); } catch (error) { failure = error; }
    expect(failure).toBeInstanceOf(FontError);
    expect((failure as Error).name).toBe('FontError');
    expect((failure as Error).message).toMatch(message);
  });

  it('refuses a cmap that claims every code point many times over instead of walking it', () => {
    const groups = 4096;
    const sub = new Uint8Array(16 + groups * 12);
    const v = new DataView(sub.buffer);
    v.setUint16(0, 12);
    v.setUint32(4, sub.length);
    v.setUint32(12, groups);
    for (let g = 0; g < groups; g++) { v.setUint32(16 + g * 12, 0); v.setUint32(20 + g * 12, 0xffffffff); v.setUint32(24 + g * 12, 1); }
    const cmap = new Uint8Array(12 + sub.length);
    new DataView(cmap.buffer).setUint16(2, 1);
    new DataView(cmap.buffer).setUint16(4, 3);
    new DataView(cmap.buffer).setUint16(6, 10);
    new DataView(cmap.buffer).setUint32(8, 12);
    cmap.set(sub, 12);
    const font = tinyFont({ glyphs: [new Uint8Array(0), squareGlyph()], cmap: [], replace: { cmap } });
    expect(() => new PrintFont(font)).toThrow(/too many codes/);
  });

  it('reads a glyph whose outline data stops short as damaged, not past its end', () => {
    const cut = squareGlyph().subarray(0, 14);
    const font = new PrintFont(tinyFont({ glyphs: [new Uint8Array(0), cut], cmap: [[0x41, 1]] }));
    expect(() => font.outline(1)).toThrow(FontError);
  });
});

describe('PrintFont subsets', () => {
  it('keeps glyph ids, components and valid checksums, as our reader and fontTools read them', () => {
    const font = new PrintFont(fontBytes('sans'));
    const wanted = font.glyphs('Aé½');
    const subset = new PrintFont(font.subset(wanted));
    expect(subset.numGlyphs).toBe(font.numGlyphs);
    for (const id of [0, ...wanted, ...font.components(wanted[1])]) {
      expect(subset.outline(id)).toEqual(font.outline(id));
      expect(subset.advance(id)).toBe(font.advance(id));
    }
    expect(subset.outline(font.glyphId(0x42))).toEqual([]);
    expect(subset.unicodeMap.size).toBe(0);
    expect(checksum(subset.bytes)).toBe(0xb1b0afba);
    expect(subset.bytes.length).toBeLessThan(font.bytes.length / 4);

    const dir = mkdtempSync(join(tmpdir(), 'quillora-subset-'));
    const file = join(dir, 'subset.ttf');
    writeFileSync(file, subset.bytes);
    const script = [
      'import sys, json',
      'from fontTools.ttLib import TTFont',
      'f = TTFont(sys.argv[1], checkChecksums=2)',
      'for tag in f.keys(): f[tag]',
      'g = f["glyf"]',
      'ids = [int(a) for a in sys.argv[2:]]',
      'names = [f.getGlyphName(i) for i in ids]',
      'print(json.dumps({"count": f["maxp"].numGlyphs, "names": names, "points": [len(g[n].getCoordinates(g)[0]) for n in names]}))',
    ].join('\n');
    const read = JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file, ...wanted.map(String)], { encoding: 'utf8' }));
    expect(read.count).toBe(font.numGlyphs);
    expect(read.points.every((n: number) => n > 0)).toBe(true);
  });

  it('ignores ids outside the font and keeps glyph 0', () => {
    const font = new PrintFont(tiny());
    const subset = new PrintFont(font.subset([5000, -1, 1.5]));
    expect(subset.outline(0)).toEqual([]);
    expect(subset.outline(1)).toEqual([]);
    expect(checksum(subset.bytes)).toBe(0xb1b0afba);
  });
});

describe('PrintFontSet', () => {
  const answer = (bytes: Uint8Array | null, status = 200) => ({
    ok: bytes !== null, status, arrayBuffer: async () => (bytes ?? new Uint8Array(0)).slice().buffer,
  });

  it('loads the four fonts once for callers that ask together, and tries again after a failure', async () => {
    const asked: string[] = [];
    let failing = true;
    const set = createPrintFontSet(async (url) => {
      asked.push(url);
      if (failing && url.includes('Mono-Bold')) return answer(null, 404);
      return answer(tiny());
    });
    const [one, two] = [set.load(), set.load()];
    await expect(one).rejects.toThrow('print font fonts/print/IBMPlexMono-Bold.ttf: HTTP 404');
    await expect(two).rejects.toThrow('HTTP 404');
    expect(asked.length).toBe(4);
    failing = false;
    const fonts = await set.load();
    expect(Object.keys(fonts)).toEqual(['sans', 'sansBold', 'mono', 'monoBold']);
    expect(await set.load()).toBe(fonts);
    expect(asked.length).toBe(8);
  });
});
