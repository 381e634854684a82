import { describe, expect, it } from 'vitest';
import {
  builtInAlphabets, builtInBorders, builtInMotifItems, builtInMotifs, DEFAULT_ALPHABET_ID, findAlphabet, findBorder, GRADIENT_FAMILIES,
  gradientPresets, gradientPresetsByFamily, motifFromRows, motifLibraryItems, newLibraryItemId, uniqueItemName,
} from '../../../src/motifs';

const SAMPLER_CHARS = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789', ...".,:;!?'-+=&*/()#<>%@"];
const TINY_CHARS = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789', ...".,:!?'-+&/()*"];

describe('built-in motifs', () => {
  it('hold eight motifs whose cells match their size; the heart is 7 × 6 with 27 main squares and the leaf uses both colours', () => {
    expect(builtInMotifs.map((m) => m.id)).toEqual([
      'ql.motif.heart', 'ql.motif.star', 'ql.motif.snowflake', 'ql.motif.leaf', 'ql.motif.tulip', 'ql.motif.check', 'ql.motif.plume',
      'ql.motif.border-corner',
    ]);
    for (const m of builtInMotifs) {
      expect(m.cells).toHaveLength(m.cols * m.rows);
      expect(m.swatches.map((s) => s.name)).toEqual(['Motif', 'Accent']);
      expect(m).toMatchObject({ kind: 'motif', builtIn: true, createdAt: '2026-09-19T00:00:00.000Z' });
    }
    const heart = builtInMotifs[0]!;
    expect([heart.cols, heart.rows]).toEqual([7, 6]);
    expect(heart.cells.filter((c) => c === 1)).toHaveLength(27);
    const leaf = builtInMotifs.find((m) => m.id === 'ql.motif.leaf')!;
    expect(new Set(leaf.cells)).toEqual(new Set([0, 1, 2]));
  });

  it('refuses rows of unequal width with the row named', () => {
    expect(() => motifFromRows({ id: 'x', name: 'X', category: 'c', tags: [], rows: ['##', '#'] })).toThrow('motif x: row "#" is 1 wide, expected 2');
  });
});

describe('built-in borders', () => {
  it('have sides and corners of their stated size, and are symmetric exactly when their side reads the same reversed', () => {
    expect(builtInBorders).toHaveLength(6);
    for (const b of builtInBorders) {
      expect(b.side).toHaveLength(b.width);
      for (const row of b.side) expect(row).toHaveLength(b.period);
      expect(b.corner).toHaveLength(b.width);
      for (const row of b.corner) expect(row).toHaveLength(b.width);
      expect(b.symmetric).toBe(b.side.every((row) => row === [...row].reverse().join('')));
      expect(findBorder(b.id)).toBe(b);
    }
    expect(findBorder('nope')).toBeUndefined();
  });
});

describe('built-in alphabets', () => {
  it.each([
    ['ql.sampler-block', SAMPLER_CHARS, 56, 5, (ch: string) => (ch === 'I' ? 3 : 5)],
    ['ql.tiny-sans', TINY_CHARS, 49, 3, (ch: string) => ('MNW'.includes(ch) ? 4 : 3)],
  ] as const)('%s has every listed character at its metrics', (id, chars, count, _w, widthOf) => {
    const a = findAlphabet(id)!;
    expect(Object.keys(a.glyphs).sort()).toEqual([...chars].sort());
    expect(chars).toHaveLength(count);
    for (const ch of chars) {
      const g = a.glyphs[ch]!;
      expect(g.rows, ch).toHaveLength(a.height);
      for (const row of g.rows) {
        expect(row, ch).toHaveLength(g.width);
        expect(row, ch).toMatch(/^[#.]+$/);
      }
      if (/[A-Z0-9]/.test(ch)) expect(g.width, ch).toBe(widthOf(ch));
      else expect(g.width, ch).toBeGreaterThanOrEqual(1), expect(g.width, ch).toBeLessThanOrEqual(4);
      const below = g.rows.slice(a.baseline + 1).join('');
      if (!',;'.includes(ch)) expect(below, ch).not.toContain('#');
      expect(g.rows.join(''), ch).toContain('#');
    }
    expect(a.glyphs[a.fallback]).toBeDefined();
  });

  it('draw "A" as given and keep the tails of "," and ";" below the baseline', () => {
    expect(findAlphabet('ql.sampler-block')!.glyphs.A!.rows).toEqual(['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '.....']);
    expect(findAlphabet('ql.tiny-sans')!.glyphs.A!.rows).toEqual(['.#.', '#.#', '###', '#.#', '#.#']);
    const sampler = findAlphabet(DEFAULT_ALPHABET_ID)!;
    expect(sampler.glyphs[',']!.rows[6]).toContain('#');
    expect(sampler.glyphs[';']!.rows[6]).toContain('#');
    expect(findAlphabet('__proto__')).toBeUndefined();
    expect(sampler.glyphs.__proto__).toBeUndefined();
  });
});

describe('gradient presets', () => {
  it('are fifty, cherry blossom first, grouped in family order with sorted stops', () => {
    expect(gradientPresets).toHaveLength(50);
    expect(gradientPresets[0]).toMatchObject({ presetId: 'cherry-blossom', name: 'Cherry Blossom', type: 'linear', steps: 5, blend: 'bands' });
    const families = gradientPresets.map((p) => GRADIENT_FAMILIES.indexOf(p.family));
    expect(families).toEqual([...families].sort((a, b) => a - b));
    expect(new Set(gradientPresets.map((p) => p.presetId)).size).toBe(50);
    for (const p of gradientPresets) {
      const at = p.stops.map((s) => s.location);
      expect(at[0]).toBe(0);
      expect(at[at.length - 1]).toBe(1);
      expect(at).toEqual([...at].sort((a, b) => a - b));
    }
    const byFamily = gradientPresetsByFamily();
    expect([...byFamily.keys()]).toEqual([...GRADIENT_FAMILIES]);
    expect(byFamily.get('yellows')!.map((p) => p.presetId)).toEqual(['lemon-drop', 'honeycomb', 'golden-wheat', 'buttercup-sun']);
    expect(gradientPresets.find((p) => p.presetId === 'sherbet-swirl')).toMatchObject({ steps: 6, blend: 'dither', stops: [{}, { location: 0.5, color: { r: 220, g: 245, b: 220 } }, {}] });
  });
});

describe('motif library', () => {
  it('lists motifs, alphabets and borders, then user items newest first; a user item replaces a built-in and loses its mark', () => {
    const builtIns = builtInMotifItems();
    expect(builtIns).toHaveLength(16);
    expect(builtIns[8]).toMatchObject({ id: 'builtin.alphabet.ql.sampler-block', kind: 'alphabet', category: 'Alphabets', tags: ['alphabet', 'text'] });
    expect(builtIns[15]).toMatchObject({ id: 'builtin.border.ql.vine-and-leaf', kind: 'border', category: 'Borders', tags: ['border', 'edging'] });
    const list = motifLibraryItems([
      { id: 'user.a', name: 'Old', updatedAt: '2026-01-01T00:00:00.000Z' },
      { id: 'ql.motif.heart', name: 'My heart', updatedAt: '2026-02-01T00:00:00.000Z', builtIn: true },
      { id: 'user.b', name: 'New', updatedAt: '2026-03-01T00:00:00.000Z' },
      { id: 'user.a', name: 'Older copy', updatedAt: '2025-01-01T00:00:00.000Z' },
    ]);
    expect(list[0]).toMatchObject({ id: 'ql.motif.heart', name: 'My heart', builtIn: false });
    expect(list.slice(16).map((i) => i.name)).toEqual(['New', 'Old']);
    expect(list).toHaveLength(18);
  });

  it('names and ids new items', () => {
    expect(uniqueItemName('Heart', ['heart'])).toBe('Heart 2');
    expect(uniqueItemName('Heart', ['Heart', 'HEART 2'])).toBe('Heart 3');
    expect(uniqueItemName('Star', ['Heart'])).toBe('Star');
    expect(uniqueItemName('x', ['x', ...Array.from({ length: 998 }, (_, i) => `x ${i + 2}`)])).toBeNull();
    expect(newLibraryItemId('motif', 36 ** 3, () => 0.5)).toBe(`motif.1000.${(500000).toString(36)}`);
  });
});
