import { describe, expect, it } from 'vitest';
import { combineSizeTexts, CombineSizeError, splitNumbers } from '../../../src/print/packages/combine-size-texts';

const wording = { sizeHeading: (size: string) => `Size ${size}:`, allSizes: 'All sizes:' };

describe('combining written instructions across sizes', () => {
  it('a row with the same wording prints once with its counts as 20 (24, 28)', () => {
    const combined = combineSizeTexts([
      { size: 'S', text: 'Chain 21.\nRow 1: sc 20, turn. (20 sts)\nRow 2: ch 1, sc across.' },
      { size: 'M', text: 'Chain 25.\nRow 1: sc 24, turn. (24 sts)\nRow 2: ch 1, sc across.' },
      { size: 'L', text: 'Chain 29.\nRow 1: sc 28, turn. (28 sts)\nRow 2: ch 1, sc across.' },
    ], wording);
    expect(combined.lines).toEqual(['Chain 21 (25, 29).', 'Row 1: sc 20 (24, 28), turn. (20 (24, 28) sts)', 'Row 2: ch 1, sc across.']);
    expect(combined.expand('M')).toEqual(['Chain 25.', 'Row 1: sc 24, turn. (24 sts)', 'Row 2: ch 1, sc across.']);
  });

  it('a row only the largest size has prints under its heading, then the all-sizes heading before the next shared row', () => {
    const combined = combineSizeTexts([
      { size: 'S', text: 'Row 1: sc 10.\nRow 2: sc 10.\nFasten off.' },
      { size: 'L', text: 'Row 1: sc 14.\nRow 2: sc 14.\nRow 3: dec 2.\nFasten off.' },
    ], wording, { headingMark: '*' });
    expect(combined.lines).toEqual(['Row 1: sc 10 (14).', 'Row 2: sc 10 (14).', '*Size L:', 'Row 3: dec 2.', '*All sizes:', 'Fasten off.']);
    expect(combined.expand('S')).toEqual(['Row 1: sc 10.', 'Row 2: sc 10.', 'Fasten off.']);
  });

  it('forced size blocks give every size its heading and own lines; a repeated size is refused', () => {
    const combined = combineSizeTexts([{ size: 'S', text: 'a 1' }, { size: 'M', text: 'a 2' }], wording, { forceSizeBlocks: true });
    expect(combined.lines).toEqual(['Size S:', 'a 1', 'Size M:', 'a 2']);
    expect(combineSizeTexts([{ size: 'S', text: 'a 1' }], wording, { forceSizeBlocks: true }).lines).toEqual(['Size S:', 'a 1']);
    expect(() => combineSizeTexts([{ size: 'S', text: '' }, { size: 'S', text: '' }], wording)).toThrow('duplicate combined size');
  });

  it('a line that would read back differently is refused instead of printed wrong', () => {
    expect(() => combineSizeTexts([{ size: 'S', text: 'sc 5 (3) times' }, { size: 'M', text: 'sc 6 (3) times' }], wording)).toThrow(CombineSizeError);
  });

  it('with row provenance only the leading lines worded alike are shared; a split just after a heading moves back to it', () => {
    const texts = [
      { size: 'S', text: 'Chain 21.\nRow 1: sc 20.\nRow 2: sc 18, dec.' },
      { size: 'M', text: 'Chain 25.\nRow 1: sc 24.\nRow 2: inc, sc 24.' },
    ];
    expect(combineSizeTexts(texts, wording, { rowProvenance: true }).lines)
      .toEqual(['Chain 21 (25).', 'Row 1: sc 20 (24).', 'Size S:', 'Row 2: sc 18, dec.', 'Size M:', 'Row 2: inc, sc 24.']);
    const headed = [
      { size: 'S', text: '*Body\nChain 21.\nRow 1: sc 18, dec.' },
      { size: 'M', text: '*Body\nChain 25.\nRow 1: inc, sc 24.' },
    ];
    expect(combineSizeTexts(headed, wording, { rowProvenance: true, headingMark: '*' }).lines)
      .toEqual(['*Size S:', '*Body', 'Chain 21.', 'Row 1: sc 18, dec.', '*Size M:', '*Body', 'Chain 25.', 'Row 1: inc, sc 24.']);
    expect(combineSizeTexts([{ size: 'S', text: 'a 1\nb 2' }], wording, { rowProvenance: true, forceSizeBlocks: true }).lines).toEqual(['Size S:', 'a 1', 'b 2']);
    expect(combineSizeTexts([], wording, { rowProvenance: true }).lines).toEqual([]);
  });

  it('plain rows worded alike print as one line over their range; every verified row must be covered once', () => {
    const ranged = { ...wording, rowRange: (from: number, to: number) => `Rows ${from}–${to}` };
    const rowsOf = (text: string) => text.split('\n').filter((l) => l.startsWith('Row ')).map((line) => ({ number: Number(/\d+/.exec(line)![0]), line, verified: true }));
    const s = 'Chain 21.\nRow 1: sc 20.\nRow 2: sc 20.\nRow 3: sc 20.\nRow 4: dec, sc 18.\nRow 5: sc 19.\nWork loosely.\nRow 6: sc 19.';
    const m = s.replace(/sc 20/g, 'sc 24').replace('sc 18', 'sc 22').replace(/sc 19/g, 'sc 23').replace('Chain 21', 'Chain 25');
    const combined = combineSizeTexts([{ size: 'S', text: s, rows: rowsOf(s) }, { size: 'M', text: m, rows: rowsOf(m) }], ranged, { tightenRows: true });
    // Row 5 has a note line of its own, so it does not join row 6.
    expect(combined.lines).toEqual(['Chain 21 (25).', 'Rows 1–3: sc 20 (24).', 'Row 4: dec, sc 18 (22).', 'Row 5: sc 19 (23).', 'Work loosely.', 'Row 6: sc 19 (23).']);
    expect(combined.expand('M')[1]).toBe('Rows 1–3: sc 24.');
    // Without tightening the rows stay as written.
    expect(combineSizeTexts([{ size: 'S', text: s, rows: rowsOf(s) }], ranged).lines).toEqual(s.split('\n'));
    const missing = [...rowsOf(s), { number: 7, line: 'Row 7: sc 19.', verified: true }];
    expect(() => combineSizeTexts([{ size: 'S', text: s, rows: missing }], ranged, { tightenRows: true })).toThrow('combined writing does not cover verified rows for S');
    expect(combineSizeTexts([{ size: 'S', text: s, rows: missing.map((r) => (r.number === 7 ? { ...r, verified: false } : r)) }], ranged).lines).toHaveLength(8);
    const backwards = 'Row 2: sc 20.\nRow 1: sc 20.';
    expect(() => combineSizeTexts([{ size: 'S', text: backwards, rows: [{ number: 2, line: 'Row 2: sc 20.', verified: true }, { number: 1, line: 'Row 1: sc 20.', verified: true }] }], ranged))
      .toThrow('invalid combined row provenance for S');
  });

  it('numbers are digit runs with . or , groups that do not touch letters', () => {
    expect(splitNumbers('Row 12: 1,234 sc, 2.5 cm, R2 x3_4 5mm').numbers).toEqual(['12', '1,234', '2.5']);
  });

  it('expanding gives back every size exactly, for generated instructions', () => {
    let seed = 42;
    const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32);
    const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)];
    const words = ['Row', 'sc', 'dc', 'inc', 'dec', 'ch', 'turn.', 'across', 'sts', 'repeat', 'to end', 'Rnd', 'sl st', 'in next', 'times'];
    for (let trial = 0; trial < 200; trial++) {
      const template = Array.from({ length: 1 + Math.floor(random() * 12) }, () => Array.from({ length: 1 + Math.floor(random() * 5) }, () => (random() < 0.4 ? '#' : pick(words))));
      const sizes = Array.from({ length: 1 + Math.floor(random() * 5) }, (_, i) => `S${i}`);
      const texts = sizes.map((size) => ({
        size,
        text: template.filter(() => random() > 0.2).map((parts) => parts.map((p) => (p === '#' ? String(Math.floor(random() * (random() < 0.5 ? 5 : 200))) : p)).join(random() < 0.5 ? ' ' : ', ')).join('\n'),
      }));
      for (const options of [{}, { rowProvenance: true }]) {
        const combined = combineSizeTexts(texts, wording, options);
        for (const { size, text } of texts) expect(combined.expand(size)).toEqual(text.split('\n').map((l) => l.trim()).filter(Boolean));
      }
    }
  });
});
