import { describe, expect, it } from 'vitest';
import { BACKSTITCH_KEY, ChartDocument, FRACTIONAL_KEY, backstitchOf, fractionalOf } from '../../../src/core';
import {
  ChartFileError,
  ChartReadError,
  PatReadError,
  bringInChartFile,
  mapPcStitch,
  mapUrsa,
  readPcStitch,
  readUrsa,
} from '../../../src/imports';
import { pcStitchFixed, pcStitchPrefixed, ursa, type FixedThread, type PrefixedThread } from './writers/charts';

const RED: FixedThread = { code: '321', name: 'Red', rgb: [200, 20, 30] };
const BLUE: FixedThread = { code: '820', name: 'Blue', rgb: [10, 20, 150] };
const GREEN: FixedThread = { code: '700', name: 'Green', rgb: [10, 150, 20] };
const P_RED: PrefixedThread = { code: '321', name: 'Red', rgb: [200, 20, 30] };
const P_BLUE: PrefixedThread = { code: '820', name: 'Blue', rgb: [10, 20, 150] };

function failure<E extends Error>(run: () => unknown): E {
  try {
    run();
  } catch (err) {
    return err as E;
  }
  throw new Error('expected a failure');
}

const texts = { label: 'Brought in a chart file', untitled: 'Imported chart' };

describe('PCStitch, fixed-width layout', () => {
  it('reads the grid in column order, drops unused threads and gives letter labels', () => {
    const bytes = pcStitchFixed({ cols: 3, rows: 2, countX: 18, threads: [RED, BLUE, GREEN], cells: [[2, 1, 1], [1, 0, 255], [3, 3, 1]] });
    const chart = readPcStitch(bytes);
    expect([chart.cols, chart.rows, chart.countX]).toEqual([3, 2, 18]);
    const mapped = mapPcStitch(chart);
    expect(mapped.unusedColorsDropped).toBe(1);
    expect(mapped.pattern.palette.map((e) => [e.key, e.name, e.abbrev, e.thread?.brand])).toEqual([
      [1, 'Red', 'A', 'DMC Cotton'],
      [2, 'Green', 'B', 'DMC Cotton'],
    ]);
    // Column 0 is Red, column 1 blank then Green, column 2 Green; squares are row by row.
    expect([...mapped.pattern.cells]).toEqual([1, 0, 2, 1, 2, 2]);
    expect(mapped.pattern.fabric).toEqual({ count: 18, color: { r: 250, g: 240, b: 230 } });
  });

  it.each([
    ['runs covering 99 of 100 cells', { cols: 10, rows: 10, threads: [RED], cells: [[99, 1, 1]] as [number, number, number][] }],
    ['a stitch type other than 1 or 255', { cols: 1, rows: 1, threads: [RED], cells: [[1, 1, 7]] as [number, number, number][] }],
    ['a thread the palette does not list', { cols: 1, rows: 1, threads: [RED], cells: [[1, 2, 1]] as [number, number, number][] }],
    ['no end marker', { cols: 1, rows: 1, threads: [RED], cells: [[1, 1, 1]] as [number, number, number][], end: false }],
  ])('refuses %s', (_name, options) => {
    const bytes = pcStitchFixed(options);
    const e = failure<PatReadError>(() => readPcStitch((options as { end?: boolean }).end === false ? bytes.subarray(0, bytes.length - 4) : bytes));
    expect(e).toBeInstanceOf(PatReadError);
    expect(e.message).toBe('The stitch grid cannot be verified: its length, end marker, stitch types, or colour references are invalid.');
  });

  it('warns of a new version, odd padding, a non-square count and thread copies that disagree', () => {
    const odd = { ...RED, second: { code: '321', name: 'Christmas Red', rgb: [200, 20, 30] as [number, number, number] } };
    const chart = readPcStitch(pcStitchFixed({ version: '11', cols: 1, rows: 1, countX: 0, countY: 16, padding: 12, threads: [odd], cells: [[1, 1, 1]] }));
    expect(chart.warnings.map((w) => w.kind)).toEqual(['unverifiedVersion', 'nonSquareFabric', 'unexpectedPadding', 'skippedSection', 'threadCopiesDisagree']);
    expect(chart.warnings[2]!.detail).toBe('12 bytes sat between the notes and the palette, not the usual 8.');
    expect(chart.warnings[4]!.detail).toBe('1 thread stored two different descriptions of itself; the second was used.');
    expect(chart.palette[0]!.name).toBe('Christmas Red');
    expect(mapPcStitch(chart).pattern.fabric!.count).toBe(14);
  });

  it('reads outline lines, skipping odd sub-positions and missing colours', () => {
    const chart = readPcStitch(
      pcStitchFixed({
        cols: 2, rows: 2, threads: [RED, BLUE], cells: [[4, 1, 1]],
        outline: [[1, 1, 1, 3, 3, 1, 2], [1, 1, 2, 2, 2, 1, 2], [1, 1, 1, 2, 1, 1, 9], [2, 2, 1, 2, 2, 1, 1], [1, 1, 1, 3, 3, 1, 2]],
      }),
    );
    expect(chart.backstitch).toEqual([{ x0: 0, y0: 0, x1: 4, y1: 4, index: 2 }, { x0: 0, y0: 0, x1: 4, y1: 4, index: 2 }]);
    expect(chart.warnings.map((w) => w.kind)).toEqual(
      expect.arrayContaining(['unverifiedBackstitchSubCell', 'paletteIndexOutOfRange', 'truncated']),
    );
    expect(chart.warnings.find((w) => w.kind === 'unverifiedBackstitchSubCell')!.detail).toBe(
      'Outline lines used sub-cell position 2, which we have never seen; those lines were skipped because their positions cannot be verified.',
    );
    const mapped = mapPcStitch(chart);
    expect(mapped.backstitchLines).toBe(1);
    expect(new ChartDocument(mapped.pattern) && backstitchOf(mapped.pattern).size).toBe(1);
  });

  it('cuts long notes to 8,192 characters', () => {
    const chart = readPcStitch(pcStitchFixed({ cols: 1, rows: 1, threads: [RED], cells: [[1, 1, 1]], notes: 'n'.repeat(60_000) }));
    expect(chart.notes.length).toBe(8192);
  });
});

describe('PCStitch, length-prefixed layout', () => {
  it('reads threads, credits and runs', () => {
    const chart = readPcStitch(
      pcStitchPrefixed({ cols: 2, rows: 2, threads: [P_RED, P_BLUE], designer: 'Ada', title: 'Roses', notes: 'Hello', runs: [{ length: 1, colour: 1 }, { length: 2, colour: -1 }, { length: 1, colour: 0 }] }),
    );
    expect([chart.cols, chart.rows, chart.designer, chart.title, chart.notes]).toEqual([2, 2, 'Ada', 'Roses', 'Hello']);
    expect(chart.palette.map((t) => [t.code, t.name, t.brand])).toEqual([['321', 'Red', 'DMC Cotton'], ['820', 'Blue', 'DMC Cotton']]);
    expect([...mapPcStitch(chart).pattern.cells]).toEqual([2, 0, 0, 1]);
  });

  it('believes cell positions that only line up the other way round', () => {
    const runs = Array.from({ length: 120 }, () => ({ length: 10, colour: 0 }));
    const chart = readPcStitch(pcStitchPrefixed({ cols: 30, rows: 40, labelled: [40, 30], threads: [P_RED], runs }));
    expect([chart.cols, chart.rows]).toEqual([30, 40]);
    expect(chart.warnings.find((w) => w.kind === 'transposedGrid')!.detail).toBe(
      'The file labelled the chart 40×30, but the cell positions in it only line up as 30×40; the cell positions were believed.',
    );
  });

  it('fills a square whose two part stitches share a diagonal, and keeps others as halves', () => {
    const chart = readPcStitch(
      pcStitchPrefixed({
        cols: 2, rows: 1, threads: [P_RED, P_BLUE],
        runs: [{ length: 1, colour: 0, kind: 31, parts: [[0, 34]] }, { length: 1, colour: 0, kind: 31, parts: [[0, 32]] }],
      }),
    );
    const mapped = mapPcStitch(chart);
    expect(mapped.pattern.cells[0]).toBe(1);
    expect(mapped.warnings.find((w) => w.kind === 'partStitchesMerged')!.detail).toBe(
      '1 square held two part-stitches that together fill it; it came in as a whole stitch.',
    );
    new ChartDocument(mapped.pattern);
    expect(fractionalOf(mapped.pattern).get(1)).toEqual({ quarters: [0, 0, 0, 0], halves: [1, 1] });
    expect(mapped.fractionalCells).toBe(1);
  });

  it('refuses a stated palette count that the threads do not match, and a run past the grid', () => {
    expect(failure(() => readPcStitch(pcStitchPrefixed({ cols: 1, rows: 1, threads: [P_RED], statedCount: 2, runs: [{ length: 1, colour: 0 }] }))).message).toBe(
      'The palette is incomplete; stitch colours cannot be verified.',
    );
    expect(failure(() => readPcStitch(pcStitchPrefixed({ cols: 1, rows: 2, threads: [P_RED], runs: [{ length: 1, colour: 0 }, { length: 2, colour: 0 }] }))).message).toBe(
      'A stitch run extends beyond the chart grid.',
    );
  });

  it('keeps 300,000 characters of notes, which the bring-in then cuts', () => {
    const bytes = pcStitchPrefixed({ cols: 1, rows: 1, threads: [P_RED], notes: 'x'.repeat(300_000), runs: [{ length: 1, colour: 0 }] });
    expect(readPcStitch(bytes).notes.length).toBe(300_000);
    const result = bringInChartFile(bytes, 'roses.pat', texts, 'metric');
    expect(result.pattern.meta.notes.length).toBe(262_144);
    expect(result.report.cautions.find((c) => c.key === 'notesTrimmed')!.detail).toBe('300000 characters; kept 262144');
  });

  it('goes on past unreadable credits', () => {
    const chart = readPcStitch(pcStitchPrefixed({ cols: 1, rows: 1, threads: [P_RED], brokenCredits: true, runs: [{ length: 1, colour: 0 }] }));
    expect(chart.warnings.map((w) => w.kind)).toContain('creditsUnreadable');
    expect(chart.skippedSections.map((s) => s.type)).toContain('unreadable credits and optional header');
  });
});

describe('Ursa charts', () => {
  const colours = [
    { code: 'Vanna 100', name: 'White', rgb: [250, 250, 250] as [number, number, number] },
    { code: '200', name: 'Black', rgb: [5, 5, 5] as [number, number, number] },
    { code: '', name: '', rgb: [9, 9, 9] as [number, number, number] },
  ];

  it('reads 3 colours declared as 5, and maps to a graphghan with yarn records', () => {
    const chart = readUrsa(ursa({ cols: 2, rows: 2, colours, declared: 5, cells: [[1, 0], [2, 1]] }));
    expect(chart.warnings.map((w) => w.kind)).toEqual(['paletteCountMismatch']);
    const mapped = mapUrsa(chart);
    expect(mapped.pattern.craft).toBe('graphghan');
    expect(mapped.pattern.fabric).toBeUndefined();
    expect(mapped.unusedColorsDropped).toBe(1);
    expect(mapped.pattern.palette.map((e) => e.yarn)).toEqual([{ line: 'Vanna', colorCode: '100', colorName: 'White' }, { colorCode: '200', colorName: 'Black' }]);
    expect([...mapped.pattern.cells]).toEqual([1, 0, 2, 1]);
    const stitched = mapUrsa(chart, { craft: 'crossStitch' });
    expect(stitched.pattern.fabric).toEqual({ count: 14, color: { r: 10, g: 20, b: 30 } });
  });

  it('reads 300 colours, which its one-byte count cannot state', () => {
    const many = Array.from({ length: 300 }, (_, k) => ({ code: String(k), name: `C${k}`, rgb: [k & 255, 0, 0] as [number, number, number] }));
    const chart = readUrsa(ursa({ cols: 1, rows: 1, colours: many, declared: 300 & 255, cells: [[1]] }));
    expect(chart.palette.length).toBe(300);
    expect(chart.warnings).toEqual([]);
  });

  it.each([
    ['a row numbered 7 at position 6', { rowNumbers: [0, 1, 2, 3, 4, 5, 7] }, 'The stitch grid is incomplete or its row positions and colour references cannot be verified.'],
    ['two plausible grid boundaries', { rows: 1, cells: [[1]], extraBeforeGrid: [0, 0, 1, 0, 1, 0] }, 'More than one grid boundary matches; stitch positions cannot be verified.'],
  ])('refuses %s', (_name, extra, message) => {
    const rows = (extra as { rows?: number }).rows ?? 7;
    const e = failure<ChartReadError>(() => readUrsa(ursa({ cols: 1, rows, colours, cells: Array.from({ length: rows }, () => [1]), ...extra })));
    expect(e).toBeInstanceOf(ChartReadError);
    expect(e.message).toBe(message);
  });
});

describe('bringing in a chart file', () => {
  const pat = () => pcStitchFixed({ cols: 3, rows: 2, threads: [RED, BLUE, GREEN], cells: [[2, 1, 1], [1, 0, 255], [3, 3, 1]] });
  const problem = (bytes: Uint8Array, name = 'a.pat') => failure<ChartFileError>(() => bringInChartFile(bytes, name, texts, 'metric')).problem;

  it('recognises by content, not the name', () => {
    expect(problem(Uint8Array.of(0x38, 0x42, 0x50, 0x54, 0, 1))).toBe('photoshopPattern');
    expect(problem(new TextEncoder().encode('Ursa Version 3.1 ....'), 'a.chart')).toBe('lockedChartFile');
    expect(problem(new Uint8Array(100))).toBe('notAChartFile');
    const asPat = bringInChartFile(ursa({ cols: 1, rows: 1, colours: [{ code: '1', name: 'Red', rgb: [1, 2, 3] }], cells: [[1]] }), 'yarn.pat', texts, 'metric');
    expect(asPat.pattern.craft).toBe('graphghan');
    expect(asPat.report.carriesCredits).toBe(false);
  });

  it('maps reader kinds to problems, with the reason cut to 300 characters', () => {
    expect(problem(pcStitchFixed({ cols: 3000, rows: 1, threads: [], cells: [] }))).toBe('badGrid');
    const e = failure<ChartFileError>(() => bringInChartFile(pcStitchFixed({ cols: 10, rows: 10, threads: [RED], cells: [[99, 1, 1]] }), 'a.pat', texts, 'metric'));
    expect([e.problem, e.vars.reason]).toEqual(['damaged', 'The stitch grid cannot be verified: its length, end marker, stitch types, or colour references are invalid.']);
  });

  it('makes an empty chart of the size whose first edit brings the content, undone in one step', () => {
    const result = bringInChartFile(pat(), '  .pat', texts, 'metric');
    expect(result.baseName).toBe('Imported chart');
    expect(result.pattern.meta.title).toBe('Imported chart');
    expect(result.pattern.units).toBe('metric');
    expect([...result.pattern.cells]).toEqual([0, 0, 0, 0, 0, 0]);
    expect(result.report).toMatchObject({ cols: 3, rows: 2, unusedColorsDropped: 1, fabricCount: 14, carriesCredits: true });
    expect(result.report.colors.every((c) => c.symbolId !== '')).toBe(true);
    const doc = new ChartDocument(result.pattern);
    doc.execute(result.command);
    expect([...doc.pattern.cells]).toEqual([1, 0, 2, 1, 2, 2]);
    expect(doc.pattern.palette.length).toBe(2);
    doc.undo();
    expect([...doc.pattern.cells]).toEqual([0, 0, 0, 0, 0, 0]);
    expect([doc.pattern.grid.cols, doc.pattern.grid.rows, doc.pattern.palette.length]).toEqual([3, 2, 0]);
    expect(doc.pattern.extensions[FRACTIONAL_KEY] ?? doc.pattern.extensions[BACKSTITCH_KEY]).toBeUndefined();
  });
});
