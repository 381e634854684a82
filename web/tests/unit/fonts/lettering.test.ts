import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import type { Stamp } from '../../../src/core';
import { AUTO_THRESHOLDS, fixedThreshold, searchThreshold } from '../../../src/fonts/letteringEdges';
import { countTopology, SQUARE_LATTICE } from '../../../src/fonts/letteringTopology';
import { openOutlineFont, type OutlineFace } from '../../../src/fonts/outlineFont';
import {
  LetteringError,
  PLAIN_LETTERING,
  renderLettering,
  renderOutlineLettering,
  type LetteringGrid,
  type LetteringSettings,
} from '../../../src/fonts/renderLettering';

import { loadFontParser } from '../../../src/fonts/fontFile';

// The font reader is a chunk of its own, loaded before any font is read.
await loadFontParser();

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../fixtures/fonts/${name}`, import.meta.url)));
// Every capital and digit of the pixel fixture is the same 5 × 7 arch: a top bar on two legs.
const pixelFace = openOutlineFont(fixture('pixel-7.ttf'), { id: 'pixel' });
const dejavuFace = openOutlineFont(fixture('dejavu-sans.ttf'), { id: 'dejavu' });
const SQUARE: LetteringGrid = { cellAspect: 1 };
const ORIGIN = { col: 0, row: 0 };

const settings = (over: Partial<LetteringSettings>): LetteringSettings => ({ ...PLAIN_LETTERING, text: 'H', sizeRows: 7, key: 1, ...over });
const letter = (face: OutlineFace, over: Partial<LetteringSettings>, grid = SQUARE, anchor = ORIGIN) =>
  renderLettering({ kind: 'outline', face }, settings(over), grid, anchor);

/** The stamp as text rows: "." empty, else the cell's key. */
const picture = (stamp: Stamp) =>
  Array.from({ length: stamp.rows }, (_, r) =>
    Array.from({ length: stamp.cols }, (_, c) => {
      const v = stamp.cells[r * stamp.cols + c]!;
      return v === 0 ? '.' : String(v);
    }).join(''),
  );
const filledCount = (stamp: Stamp) => Array.from(stamp.cells).filter((v) => v !== 0).length;

const ARCH = ['11111', '1...1', '1...1', '1...1', '1...1', '1...1', '1...1'];

describe('renderLettering with a pixel font', () => {
  it('draws the letters exactly on whole multiples of its grid, capitals starting at the anchor', () => {
    const seven = letter(pixelFace, { text: 'HI' });
    expect(seven).toMatchObject({ dx: 0, dy: 0, threshold: 0.5, exact: true, missing: [] });
    expect(picture(seven.stamp)).toEqual(ARCH.map((row) => `${row}.${row}`));
    for (const m of [2, 3]) {
      const big = letter(pixelFace, { text: 'HI', sizeRows: 7 * m, edges: 1 });
      expect([big.exact, big.threshold, big.dx, big.dy]).toEqual([true, 0.5, 0, 0]);
      const expected = seven.stamp;
      expect([big.stamp.cols, big.stamp.rows]).toEqual([expected.cols * m, expected.rows * m]);
      const upscaled = Array.from({ length: big.stamp.rows * big.stamp.cols }, (_, i) => {
        const r = Math.floor(i / big.stamp.cols);
        const c = i % big.stamp.cols;
        return expected.cells[Math.floor(r / m) * expected.cols + Math.floor(c / m)];
      });
      expect(Array.from(big.stamp.cells)).toEqual(upscaled);
    }
  });

  it.each([
    ['a size between multiples', { sizeRows: 10 }, SQUARE],
    ['cells twice as wide as tall', {}, { cellAspect: 2 }],
    ['staggered rows', {}, { cellAspect: 1, offset: 'rows' as const }],
  ])('is not exact at %s', (_, over, grid) => {
    expect(letter(pixelFace, over, grid).exact).toBe(false);
  });

  it('turns by quarter turns exactly, clockwise about the anchor', () => {
    const turned = letter(pixelFace, { quarterTurns: 1 });
    expect(turned.exact).toBe(true);
    // The arch's top bar becomes the right-hand column.
    expect(picture(turned.stamp)).toEqual(['1111111', '......1', '......1', '......1', '1111111']);
    expect([turned.dx, turned.dy]).toEqual([-7, 0]);
  });

  it('turns by a free angle in whole font pixels', () => {
    const turned = letter(pixelFace, { sizeRows: 14, angle: 30 });
    expect([turned.exact, turned.threshold]).toEqual([false, 0.5]);
    const { cols, cells } = turned.stamp;
    // Every 2 × 2 block of cells is one font pixel (the block grid is anchored at the anchor, even).
    const col0 = turned.dx;
    const row0 = turned.dy;
    for (let r = 0; r < turned.stamp.rows; r++) {
      for (let c = 0; c < cols; c++) {
        const pr = r + row0 - ((r + row0) & 1);
        const pc = c + col0 - ((c + col0) & 1);
        const partner = (pr - row0) * cols + (pc - col0);
        if (pr - row0 >= 0 && pc - col0 >= 0) expect(cells[r * cols + c]).toBe(cells[partner]);
      }
    }
    // Turned, the top bar no longer lies along one row.
    expect(new Set(picture(letter(pixelFace, { angle: 30 }).stamp).map((row) => row.indexOf('1'))).size).toBeGreaterThan(2);
  });

  it('thickens for bold when the face has no real bold, one more cell per letter', () => {
    const bold = letter(pixelFace, { text: 'HI', bold: true });
    expect(bold.exact).toBe(true);
    const thick = ['111111', '11..11', '11..11', '11..11', '11..11', '11..11', '11..11'];
    expect(picture(bold.stamp)).toEqual(thick.map((row) => `${row}.${row}`));
  });

  it('asks a face with a real bold for its bold drawing instead of thickening', () => {
    const layoutLine = vi.fn(pixelFace.layoutLine);
    const realBold: OutlineFace = { ...pixelFace, hasRealBold: true, layoutLine };
    const drawn = letter(realBold, { bold: true });
    expect(layoutLine).toHaveBeenCalledWith('H', { bold: true, extraAdvance: 0 });
    expect(picture(drawn.stamp)).toEqual(ARCH);
  });

  it('adds the outline ring and the box, each in its own key, and maps the letters to the key', () => {
    const framed = letter(pixelFace, { key: 5, outlineKey: 3, boxKey: 4, boxPadding: 1 });
    expect(picture(framed.stamp)).toEqual([
      '444444444',
      '433333334',
      '435555534',
      '435333534',
      '435343534',
      '435343534',
      '435343534',
      '435343534',
      '435343534',
      '433343334',
      '444444444',
    ]);
    expect([framed.dx, framed.dy]).toEqual([-2, -2]);
    const withEffects = letter(pixelFace, { key: 5, outlineKey: 3, effects: { outline: { enabled: true } } });
    expect(picture(withEffects.stamp)).toEqual(ARCH.map((row) => row.replace(/1/g, '5')));
  });

  it('lines up lines left, centre, right and justified within the widest line', () => {
    const lines = (align: LetteringSettings['align'], text: string) => picture(letter(pixelFace, { text, align }).stamp)[0];
    // Each arch is 5 cells with a 1-cell gap.
    expect(letter(pixelFace, { text: 'H\nHHH', align: 'left' }).stamp.rows).toBeGreaterThan(14);
    expect(lines('left', 'H\nHHH')).toBe('11111............');
    expect(lines('center', 'H\nHHH')).toBe('......11111......');
    expect(lines('right', 'H\nHHH')).toBe('............11111');
    const justified = picture(letter(pixelFace, { text: 'H H\nHHHHH', align: 'justify' }).stamp)[0]!;
    expect(justified.startsWith('11111.')).toBe(true);
    // The word after the space is pushed to the widest line's right edge.
    expect(justified.endsWith('1')).toBe(true);
    expect(justified.length).toBe(29);
  });
});

describe('renderLettering with any outline font', () => {
  it('reports each missing character once', () => {
    expect(letter(dejavuFace, { text: 'WHW€\nW' }).missing).toEqual(['W', '€']);
  });

  it('keeps letters in proportion on cells of any aspect', () => {
    const square = letter(dejavuFace, { text: 'HOT', sizeRows: 20 }).stamp;
    const wide = letter(dejavuFace, { text: 'HOT', sizeRows: 20 }, { cellAspect: 2 }).stamp;
    const tall = letter(dejavuFace, { text: 'HOT', sizeRows: 20 }, { cellAspect: 0.5 }).stamp;
    expect(wide.rows).toBe(square.rows);
    expect(Math.abs(wide.cols - square.cols / 2)).toBeLessThanOrEqual(1);
    expect(Math.abs(tall.cols - square.cols * 2)).toBeLessThanOrEqual(2);
  });

  it.each(['rows', 'columns'] as const)('follows the chart stagger (%s) from the anchor and keeps the O whole', (offset) => {
    const grid = { cellAspect: 1, offset };
    const at = (col: number, row: number) => letter(dejavuFace, { text: 'O', sizeRows: 12 }, grid, { col, row });
    const even = at(0, 0);
    const moved = offset === 'rows' ? at(3, 2) : at(2, 3);
    const flipped = offset === 'rows' ? at(0, 1) : at(1, 0);
    expect(Array.from(moved.stamp.cells)).toEqual(Array.from(even.stamp.cells));
    expect(Array.from(flipped.stamp.cells)).not.toEqual(Array.from(even.stamp.cells));
    const lattice = { offset, colBase: even.dx, rowBase: even.dy };
    expect(countTopology(even.stamp.cells, even.stamp.cols, even.stamp.rows, lattice)).toEqual({ pieces: 1, holes: 1 });
  });

  it('keeps the pieces and holes of the fine reference with automatic edges', () => {
    for (const [text, rows] of [['A', 9], ['O', 6], ['0', 7]] as const) {
      const drawn = renderOutlineLettering(dejavuFace, settings({ text, sizeRows: rows }), SQUARE, ORIGIN, true);
      expect(AUTO_THRESHOLDS).toContain(drawn.threshold);
      expect(countTopology(drawn.stamp.cells, drawn.stamp.cols, drawn.stamp.rows)).toEqual(drawn.reference);
    }
  });

  it('uses the heavier threshold for a higher edges number, filling more cells', () => {
    const thin = letter(dejavuFace, { text: 'HOT', sizeRows: 9, edges: 0 });
    const heavy = letter(dejavuFace, { text: 'HOT', sizeRows: 9, edges: 1 });
    expect([thin.threshold, heavy.threshold]).toEqual([0.8, expect.closeTo(0.2, 9)]);
    expect(filledCount(heavy.stamp)).toBeGreaterThan(filledCount(thin.stamp));
  });

  it('answers an empty stamp for words without ink', () => {
    expect(letter(dejavuFace, { text: '  \n ' })).toMatchObject({ stamp: { cols: 0, rows: 0 }, dx: 0, dy: 0 });
  });

  it.each([
    ['a hundred thousand lines', { text: 'H\n'.repeat(100_000) }],
    ['a line wider than any chart', { text: 'H'.repeat(5000), sizeRows: 7 }],
    ['a size of a billion rows', { sizeRows: 1e9 }],
  ])('refuses %s quickly with a clear error', (_, over) => {
    const started = Date.now();
    expect(() => letter(dejavuFace, over)).toThrow(LetteringError);
    expect(Date.now() - started).toBeLessThan(5000);
  });
});

describe('letteringEdges', () => {
  it.each([
    ['auto', 12, null],
    ['auto', 39, null],
    ['auto', 40, 0.5],
    [0, 12, 0.8],
    [0.5, 12, 0.5],
    [1, 12, 0.2],
    [3, 12, 0.2],
    [-2, 12, 0.8],
    [Number.NaN, 50, 0.5],
  ] as const)('edges %s at %i rows gives threshold %s', (edges, rows, expected) => {
    const got = fixedThreshold(edges, rows);
    if (expected === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(expected, 9);
  });

  // Three cells in a row: full, partly covered, full. One piece is the reference.
  it.each([
    ['the middle threshold when it already matches', 0.6 * 256, { pieces: 1, holes: 0 }, 0.5],
    ['the first match in the search order', 0.47 * 256, { pieces: 1, holes: 0 }, 0.45],
    ['a lower threshold tried after a higher one', 0.42 * 256, { pieces: 1, holes: 0 }, 0.4],
    ['the least difference when nothing matches, the earliest on a tie', 0.6 * 256, { pieces: 5, holes: 0 }, 0.65],
  ])('chooses %s', (_, middle, reference, expected) => {
    const counts = Uint16Array.from([256, Math.round(middle), 256]);
    expect(searchThreshold({ counts, samplesPerCell: 256, cols: 3, rows: 1, lattice: SQUARE_LATTICE }, reference)).toBe(expected);
  });
});

describe('countTopology', () => {
  it.each([
    ['corner-touching cells are one piece on square cells', ['1.', '.1'], null, { pieces: 1, holes: 0 }],
    ['a ring has one hole; a corner gap does not open it', ['111', '1.1', '111'], null, { pieces: 1, holes: 1 }],
    ['on staggered rows the cell across the stagger is not a neighbour', ['1.', '.1'], 'rows', { pieces: 2, holes: 0 }],
    ['on staggered rows the shifted neighbour is', ['.1', '1.'], 'rows', { pieces: 1, holes: 0 }],
  ] as const)('%s', (_, rows, offset, expected) => {
    const cells = rows.join('').split('').map((ch) => (ch === '1' ? 1 : 0));
    expect(countTopology(cells, rows[0].length, rows.length, { offset, colBase: 0, rowBase: 0 })).toEqual(expected);
  });
});
