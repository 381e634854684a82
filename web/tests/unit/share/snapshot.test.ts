import { describe, expect, it } from 'vitest';
import { isCoreError, type PaletteEntry } from '../../../src/core';
import type { InstructionPlan, RowPlan } from '../../../src/instructions';
import { buildSnapshot, encodeCells, rowHash, snapshotRowCount, type SnapshotInput } from '../../../src/share/snapshot';

const color = (key: number, name = `C${key}`): PaletteEntry => ({
  key,
  name,
  abbrev: `A${key}`,
  rgb: { r: key, g: 255.6, b: -3 },
  symbolId: '',
  order: key,
});

const row = (n: number, total: number, expectedTotal = total): RowPlan =>
  ({ number: n, total, expectedTotal, first: { row: n - 1, col: 0 }, last: { row: n - 1, col: 1 }, chartRow: n } as unknown as RowPlan);

const plan = (rows: RowPlan[]): InstructionPlan => ({ rows } as unknown as InstructionPlan);

function input(over: Partial<SnapshotInput> & { cols?: number; rows?: number; cells?: number[]; palette?: PaletteEntry[] } = {}): SnapshotInput {
  const cols = over.cols ?? 2;
  const rows = over.rows ?? 2;
  return {
    pattern: {
      craft: 'crochet',
      grid: { cols, rows, cellAspect: 1 },
      palette: over.palette ?? [color(1), color(2)],
      cells: over.cells ?? new Array(cols * rows).fill(1),
    },
    result: over.result ?? null,
    line: over.line ?? ((r) => `line ${r.number}`),
    rowNote: over.rowNote ?? (() => undefined),
    header: over.header ?? [],
    title: over.title,
    designer: over.designer,
    note: over.note,
  } as unknown as SnapshotInput;
}

describe('run-length cells', () => {
  it.each([
    // 130 squares of 1 (length over 127 takes two bytes), then 3 empty ones.
    [[...new Array(130).fill(1), 0, 0, 0], 'ggEBAwA'],
    // A value over 127 is written in two bytes too: 1 × 300 → 01 AC 02.
    [[300], 'AawC'],
    [[0], 'AQA'],
  ])('encodes %#', (cells, expected) => {
    expect(encodeCells(cells)).toBe(expected);
  });
});

describe('row hash', () => {
  it('hashes the total, U+0000 and the text, each UTF-16 unit whole', () => {
    expect(rowHash({ total: 5, text: 'ch 5' })).toMatch(/^[0-9a-f]{8}$/);
    // A unit above 0xff is XORed whole, so it differs from its low byte alone.
    expect(rowHash({ total: 1, text: '\u0141' })).not.toBe(rowHash({ total: 1, text: 'A' }));
    expect(rowHash({ total: 1, text: '' })).toBe(fnvReference('1\u0000'));
    expect(rowHash({ total: 12, text: 'sc 12 ✓' })).toBe(fnvReference('12\u0000sc 12 ✓'));
  });

  it('changes for one row alone when its count changes', () => {
    const a = [row(1, 4), row(2, 4), row(3, 4)];
    const before = a.map((r) => rowHash({ total: r.total, text: `sc ${r.total}` }));
    const after = [row(1, 4), row(2, 5), row(3, 4)].map((r) => rowHash({ total: r.total, text: `sc ${r.total}` }));
    expect(before.map((h, i) => h === after[i])).toEqual([true, false, true]);
  });
});

// A second, plain reading of FNV-1a to check the fast one against.
function fnvReference(text: string): string {
  let h = 2166136261n;
  for (const unit of Array.from({ length: text.length }, (_, i) => text.charCodeAt(i))) {
    h ^= BigInt(unit);
    h = (h * 16777619n) % 2n ** 32n;
  }
  return h.toString(16).padStart(8, '0');
}

describe('snapshot', () => {
  it('keeps the field order, cleans texts and lists only used colours', () => {
    const s = buildSnapshot(
      input({
        cells: [2, 0, 2, 2],
        palette: [color(1), { ...color(2, '  Red\u0007 '), abbrev: 'R'.repeat(20) }],
        title: '   ',
        designer: '  ',
        note: ' hi\u0000 ',
        header: Array.from({ length: 45 }, (_, i) => `h${i}\u001f`),
      }),
    );
    expect(Object.keys(s)).toEqual(['v', 'title', 'designer', 'note', 'craft', 'unit', 'grid', 'palette', 'cells', 'header', 'rows']);
    expect(s.title).toBe('Untitled pattern');
    expect(s.designer).toBeNull();
    expect(s.note).toBe('hi');
    expect(s.grid).toEqual({ cols: 2, rows: 2, cellAspect: 1, offset: 'none' });
    expect(s.palette).toEqual([{ key: 2, name: 'Red', abbrev: 'R'.repeat(12), hex: '#02ff00' }]);
    expect(s.header).toHaveLength(40);
    expect(s.header[0]).toBe('h0');
    expect(s.rows).toEqual([]);
    expect(snapshotRowCount(s)).toBe(2);
  });

  it('gives an empty chart an empty palette and a single run', () => {
    const s = buildSnapshot(input({ cells: [0, 0, 0, 0] }));
    expect(s.palette).toEqual([]);
    expect(s.cells).toBe(encodeCells([0, 0, 0, 0]));
    expect(s.cells).toBe('BAA');
  });

  it('writes the rows of a plan, "Row n" for a blank line, with their notes and squares', () => {
    const s = buildSnapshot(
      input({
        result: plan([row(1, 2), row(2, 2)]),
        line: (r) => (r.number === 1 ? ' \u0001 ' : 'sc 2'),
        rowNote: (r) => (r.number === 2 ? 'turn' : undefined),
      }),
    );
    expect(s.rows).toEqual([
      { n: 1, text: 'Row 1', total: 2, chartRow: 1, first: [0, 0], last: [0, 1] },
      { n: 2, text: 'sc 2', total: 2, note: 'turn', chartRow: 2, first: [1, 0], last: [1, 1] },
    ]);
    expect(Object.keys(s.rows[1])).toEqual(['n', 'text', 'total', 'note', 'chartRow', 'first', 'last']);
    expect(snapshotRowCount(s)).toBe(2);
  });

  it('accepts the largest grid', () => {
    const s = buildSnapshot(input({ cols: 2000, rows: 2000, cells: new Array(4_000_000).fill(0) }));
    expect(s.grid.cols).toBe(2000);
  });

  it.each([
    ['a side over the most', input({ cols: 2001, rows: 10, cells: new Array(20010).fill(0) }), 'LIMIT_EXCEEDED', 'share: chart is 2001×10; the most is 2000 on a side'],
    ['cells not matching the grid', input({ cells: [1, 1, 1] }), 'INVALID_ARGUMENT', 'share: cells do not match the grid'],
    [
      'too many colours',
      input({ cols: 1025, rows: 1, cells: Array.from({ length: 1025 }, (_, i) => i + 1), palette: Array.from({ length: 1025 }, (_, i) => color(i + 1)) }),
      'LIMIT_EXCEEDED',
      'share: 1025 colours; the most is 1024',
    ],
    ['a key without a palette entry', input({ cells: [1, 7, 1, 1] }), 'UNKNOWN_PALETTE_KEY', 'share: cell key 7 is not in the palette'],
    [
      'too many rows',
      input({ result: plan(Array.from({ length: 20001 }, (_, i) => row(i + 1, 1))) }),
      'LIMIT_EXCEEDED',
      'share: 20001 rows; the most is 20000',
    ],
    ['a row that failed its check', input({ result: plan([row(1, 2), row(2, 3, 4)]) }), 'INVALID_ARGUMENT', 'share: row 2 is not verified'],
    // The grid is checked before the cells, the cells before the colours.
    ['the first refusal in order', input({ cols: 0, rows: 2, cells: [9] }), 'LIMIT_EXCEEDED', 'share: chart is 0×2; the most is 2000 on a side'],
  ])('refuses %s', (_name, given, code, message) => {
    let caught: unknown;
    try {
      buildSnapshot(given);
    } catch (e) {
      caught = e;
    }
    expect(isCoreError(caught)).toBe(true);
    expect((caught as { code: string }).code).toBe(code);
    expect((caught as Error).message).toBe(message);
  });
});
