import { describe, expect, it } from 'vitest';
import { motifLibraryItems, type LibraryItem } from '../../../src/motifs';
import { filterLibrary, libraryItemId, readLibrary, stitchFontId, uniqueName, writeLibrary } from '../../../src/lettering';

const motif = (over: Record<string, unknown> = {}) => ({
  id: 'motif.a', kind: 'motif', name: 'Dot', cols: 2, rows: 1, cells: [1, 0], swatches: [{ name: 'Red', rgb: { r: 200, g: 0, b: 0 } }], ...over,
});

describe('reading library.json', () => {
  it.each([
    { name: 'cells one short', item: motif({ cells: [1] }) },
    { name: 'a bad swatch', item: motif({ swatches: [{ rgb: { r: 256, g: 0, b: 0 } }] }) },
    { name: 'a fractional size', item: motif({ cols: 1.5 }) },
    { name: 'no id', item: motif({ id: '' }) },
    { name: 'an unknown kind', item: motif({ kind: 'sticker' }) },
    { name: 'a border that is not symmetric as it claims', item: { id: 'b', kind: 'border', border: { id: 'b', width: 1, period: 2, side: ['#.'], corner: ['#'], symmetric: true } } },
    { name: 'an alphabet with a short glyph', item: { id: 'a', kind: 'alphabet', alphabet: { id: 'f', height: 3, baseline: 2, glyphs: { A: { width: 1, rows: ['#'] } } } } },
  ])('drops $name and keeps the rest', ({ item }) => {
    const read = readLibrary({ version: 1, items: [item, motif({ id: 'motif.ok' })] });
    expect(read.items.map((i) => i.id)).toEqual(['motif.ok']);
    expect(read.dropped).toBe(1);
  });

  it('fills defaults and sets cells outside the swatches to 0', () => {
    const [item] = readLibrary({ version: 1, items: [motif({ name: undefined, tags: ['a', 3], cells: [5, 1] })] }).items;
    expect(item).toMatchObject({ name: 'motif.a', category: '', tags: ['a'], createdAt: '1970-01-01T00:00:00.000Z', cells: [0, 1] });
  });

  it.each([{ version: 2, items: [motif()] }, { version: 1 }, null, []])('reads %j as no items', (raw) => {
    const read = readLibrary(raw);
    expect([read.items, read.foreign]).toEqual([[], true]);
  });

  it('writes what it reads, two-space JSON without the built-in mark', () => {
    const items = readLibrary({ version: 1, items: [motif()] }).items;
    const text = writeLibrary(items);
    expect(text).toContain('\n  "version": 1');
    expect(text).not.toContain('builtIn');
    expect(readLibrary(JSON.parse(text)).items).toEqual(items);
  });

  it('lets a user item with a built-in id replace it', () => {
    const list = motifLibraryItems([{ ...motif({ id: 'ql.motif.heart', name: 'My heart' }), updatedAt: '2027-01-01T00:00:00.000Z' } as LibraryItem]);
    const heart = list.find((i) => i.id === 'ql.motif.heart')!;
    expect([heart.name, heart.builtIn]).toEqual(['My heart', false]);
    expect(list.filter((i) => i.id === 'ql.motif.heart')).toHaveLength(1);
  });
});

describe('names and ids', () => {
  it.each([
    { name: 'Motif', taken: [], out: 'Motif' },
    { name: 'Motif', taken: ['motif '], out: 'Motif 2' },
    { name: 'Motif', taken: ['Motif', 'Motif 2'], out: 'Motif 3' },
    { name: 'Motif', taken: ['Motif', ...Array.from({ length: 998 }, (_, i) => `Motif ${i + 2}`)], out: 'Motif' },
  ])('$name among $taken.length names gives $out', ({ name, taken, out }) => {
    expect(uniqueName(name, taken)).toBe(out);
  });

  it('makes ids from the time and a random number in base 36', () => {
    expect(libraryItemId('motif', 36, () => 0.5)).toBe('motif.10.' + (500000).toString(36));
    expect(stitchFontId(36, () => 0.999999999)).toBe('font.10.' + (999999999).toString(36));
  });
});

describe('filterLibrary', () => {
  const items = motifLibraryItems([]);
  it.each([
    { kind: 'all' as const, query: '  LOVE ', ids: ['ql.motif.heart'] },
    { kind: 'border' as const, query: 'diamond', ids: ['builtin.border.ql.open-diamond'] },
    { kind: 'motif' as const, query: 'nature', ids: ['ql.motif.leaf', 'ql.motif.tulip'] },
  ])('$kind and "$query"', ({ kind, query, ids }) => {
    expect(filterLibrary(items, kind, query).map((i) => i.id)).toEqual(ids);
  });
});
