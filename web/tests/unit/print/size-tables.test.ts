import { describe, expect, it } from 'vitest';
import { continuedTables, oneSheetTable, sizeColumnGroups, sizingTablePages, SizeTableError } from '../../../src/print/packages/size-tables';
import { measureText } from '../../../src/print/print-text';
import { printFonts } from './print-fonts';

const fonts = printFonts();
const content = { w: 540, h: 700 };
const continued = (title: string) => `${title} (continued)`;
const sizes = (n: number) => Array.from({ length: n }, (_, i) => `Size ${i + 1}`);
const row = (label: string, n: number, value: (i: number) => string) => [label, ...Array.from({ length: n }, (_, i) => value(i))];

describe('size tables', () => {
  it('columns split evenly into groups of at most eight', () => {
    expect(sizeColumnGroups(12).map((g) => g.length)).toEqual([6, 6]);
    expect(sizeColumnGroups(8).map((g) => g.length)).toEqual([8]);
    expect(sizeColumnGroups(17).map((g) => g.length)).toEqual([6, 6, 5]);
    expect(sizeColumnGroups(0)).toEqual([]);
  });

  it('a small table fits one sheet at 9 points; wider numbers step the type down until none wraps', () => {
    const small = oneSheetTable(fonts, { title: 'Sizes', columns: ['', ...sizes(4)], rows: [row('Chest', 4, (i) => `${80 + i * 8} cm`)] }, content);
    expect(small?.fontSize).toBe(9);
    expect(small?.widths[0]).toBeCloseTo(162);
    const wide = oneSheetTable(fonts, { title: 'Sizes', columns: ['', ...sizes(12)], rows: [row('Yarn', 12, (i) => `${1200 + i} m`)] }, content)!;
    expect(wide.fontSize).toBeLessThan(9);
    expect(wide.padding).toBe(wide.fontSize >= 8 ? 4 : 2);
    const widest = (size: number) => Math.max(...Array.from({ length: 12 }, (_, i) => measureText(fonts, `${1200 + i} m`, 'sans', size)));
    const room = (size: number) => wide.widths[1] - 2 * (size >= 8 ? 4 : 2);
    expect(widest(wide.fontSize)).toBeLessThanOrEqual(room(wide.fontSize));
    expect(widest(wide.fontSize + 0.25)).toBeGreaterThan(room(wide.fontSize + 0.25));
  });

  it('12 sizes whose yarn cannot share the sheet: measurements on one sheet, yarn in two continued pages of 6 sizes', () => {
    const pages = sizingTablePages(fonts, {
      title: 'Finished sizes', columns: ['', ...sizes(12)],
      measurements: [row('Chest', 12, (i) => `${80 + 4 * i}`)],
      yarn: Array.from({ length: 4 }, (_, c) => row(`Colour ${c + 1}`, 12, (i) => `${10_000 + i} yd, about 123 skeins of 4 oz`)),
    }, content, continued);
    expect(pages[0].columns).toHaveLength(13);
    expect(pages.slice(1).map((p) => p.columns.length - 1)).toEqual([6, 6]);
    expect(pages.slice(1).map((p) => p.rows.length)).toEqual([4, 4]);
    expect(pages[2].title).toBe('Finished sizes (continued)');
  });

  it('an introduction that leaves no room for a row is refused', () => {
    expect(() => continuedTables(fonts, { title: 'T', columns: ['', 'S'], rows: [['a', '1']], lede: 'word '.repeat(5000) }, content, continued)).toThrow(SizeTableError);
  });
});
