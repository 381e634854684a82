import { describe, expect, it } from 'vitest';
import {
  fontFileName, glyphTable, putChartFont, readChartFonts, readFontFile, sameWidth, setMetrics, withFontExtension, writeFontFile,
  MAX_FONT_FILE_GLYPHS, type StitchFont,
} from '../../../src/lettering';

function font(over: Partial<StitchFont> = {}): StitchFont {
  const glyphs = glyphTable();
  glyphs.A = { width: 3, rows: ['.#.', '#.#', '###', '#.#', '#.#'] };
  return { id: 'font.x', name: 'Mine', description: '', height: 5, baseline: 4, tracking: 1, leading: 2, spaceWidth: 2, glyphs, fallback: '', ...over };
}

const fileOf = (f: unknown, over: Record<string, unknown> = {}) => ({ format: 'quillora-font', version: 1, savedAt: 'x', font: f, ...over });

describe('font files', () => {
  it('reads back what it writes, two-space JSON ending in a line feed', () => {
    const text = writeFontFile(font(), new Date(Date.UTC(2026, 0, 2)));
    expect(text.endsWith('}\n')).toBe(true);
    expect(text).toContain('\n  "format": "quillora-font"');
    const read = readFontFile(text);
    expect(read.ok && read.font.glyphs.A).toEqual(font().glyphs.A);
  });

  it.each([
    { name: 'not JSON', input: '{oops', reason: 'notAFont' },
    { name: 'a list', input: '[]', reason: 'notAFont' },
    { name: 'another format', input: JSON.stringify(fileOf(font(), { format: 'other' })), reason: 'notAFont' },
    { name: 'version 2', input: JSON.stringify(fileOf(font(), { version: 2 })), reason: 'newerVersion' },
    { name: 'version "1" as text', input: JSON.stringify(fileOf(font(), { version: '1' })), reason: 'newerVersion' },
    { name: 'a glyph one row short', input: JSON.stringify(fileOf({ ...font(), glyphs: { A: { width: 3, rows: ['###'] } } })), reason: 'damaged' },
    { name: 'an empty name', input: JSON.stringify(fileOf(font({ name: '  ' }))), reason: 'damaged' },
    { name: 'over 4 MiB', input: JSON.stringify(fileOf(font(), { pad: 'x'.repeat(4 * 1024 * 1024) })), reason: 'damaged' },
  ])('$name reads as $reason', ({ input, reason }) => {
    const read = readFontFile(input);
    expect(read.ok ? 'ok' : read.reason).toBe(reason);
  });

  it('says which problem made a short glyph damaged', () => {
    const read = readFontFile(fileOf({ ...font(), glyphs: { A: { width: 3, rows: ['###'] } } }));
    expect(read.ok ? [] : read.problems).toEqual(['the font is missing or unreadable']);
  });

  it('refuses more than the glyph limit as damaged', () => {
    const glyphs: Record<string, unknown> = {};
    for (let i = 0; i <= MAX_FONT_FILE_GLYPHS; i++) glyphs[String.fromCodePoint(0x4e00 + i)] = { width: 1, rows: ['#', '#', '#', '#', '#'] };
    const read = readFontFile(fileOf({ ...font(), glyphs }));
    expect(read.ok ? 'ok' : read.reason).toBe('damaged');
  });

  it('reads "#x o" as main, main, empty, second colour', () => {
    const read = readFontFile(fileOf({ ...font(), glyphs: { A: { width: 4, rows: ['#x o', '....', '....', '....', '....'] } } }));
    expect(read.ok && read.font.glyphs.A!.rows[0]).toBe('##.o');
  });

  it('keeps "__proto__" and "constructor" as ordinary letters', () => {
    const text = `{"format":"quillora-font","version":1,"font":{"id":"f","name":"F","height":3,"glyphs":{"__proto__":{"width":1,"rows":["#","#","#"]},"constructor":{"width":1,"rows":["#",".","#"]}}}}`;
    const read = readFontFile(text);
    expect(read.ok && Object.keys(read.font.glyphs).sort()).toEqual(['__proto__', 'constructor']);
  });

  it.each([
    { name: 'a/b: c', id: 'font.1', file: 'a b c.quillora-font' },
    { name: '///', id: 'font.1', file: 'font.1.quillora-font' },
    { name: '  Two   words ', id: 'font.1', file: 'Two words.quillora-font' },
  ])('names the file for "$name"', ({ name, id, file }) => {
    expect(fontFileName({ id, name })).toBe(file);
  });

  it('adds the extension only when the chosen path lacks it, ignoring case', () => {
    expect(withFontExtension('/x/Mine')).toBe('/x/Mine.quillora-font');
    expect(withFontExtension('/x/Mine.QUILLORA-FONT')).toBe('/x/Mine.QUILLORA-FONT');
  });
});

describe('font maker operations', () => {
  it('keeps the bottom of every glyph when the height goes 7 → 9 → 5', () => {
    const seven = font({ height: 7, baseline: 6, glyphs: Object.assign(glyphTable(), { I: { width: 1, rows: ['1', '2', '3', '4', '5', '6', '7'].map(() => '#') } }) });
    const tall = setMetrics(seven, { height: 9 });
    expect(tall.glyphs.I!.rows).toEqual(['.', '.', '#', '#', '#', '#', '#', '#', '#']);
    const short = setMetrics(tall, { height: 5 });
    expect(short.glyphs.I!.rows).toEqual(['#', '#', '#', '#', '#']);
    expect(short.baseline).toBe(4);
    expect(seven.glyphs.I!.rows).toHaveLength(7);
  });

  it('gives glyphs 3 and 5 wide one common width of 5, the narrow one centred', () => {
    const glyphs = glyphTable();
    glyphs.A = { width: 3, rows: ['###', '#.#', '###'] };
    glyphs.B = { width: 5, rows: ['#####', '#...#', '#####'] };
    const out = sameWidth(font({ height: 3, baseline: 2, glyphs }), 1);
    expect(out.glyphs.A).toEqual({ width: 5, rows: ['.###.', '.#.#.', '.###.'] });
    expect(out.glyphs.B).toEqual(glyphs.B);
  });
});

describe('the chart fonts record', () => {
  it('keeps valid fonts once each and answers null for an identical copy', () => {
    const f = font();
    const fonts = readChartFonts({ version: 1, fonts: [f, { ...f, name: 'again' }, { id: '', height: 5, glyphs: {} }, 'x'] });
    expect(fonts.map((x) => x.name)).toEqual(['Mine']);
    expect(putChartFont(fonts, font())).toBeNull();
    expect(putChartFont(fonts, font({ name: 'Renamed' }))!.map((x) => x.name)).toEqual(['Renamed']);
    expect(readChartFonts({ version: 2, fonts: [f] })).toEqual([]);
  });
});
