import { describe, expect, it } from 'vitest';
import {
  addBackstitch,
  addLayer,
  backstitchOf,
  BackstitchLines,
  ChartDocument,
  clearObjectLayers,
  encodeRle,
  fractionalOf,
  FractionalStitches,
  hitBackstitch,
  LetteringMarks,
  letteringMarksOf,
  letteringOwnedSquares,
  liveSourceOf,
  noStitchClearUnder,
  noStitchMark,
  noStitchOf,
  noStitchUnmark,
  plainExtensions,
  readLetteringRecords,
  readNoStitch,
  removeBackstitch,
  setCells,
  setFractional,
  snapToLattice,
  writeFractional,
  type Pattern,
} from '../../../src/core';
import { patternToJson, parsePatternJson } from '../../../src/format/document-codec';
import { coreErrorOf, smallChart, snapshot } from './helpers';

const record = (value: unknown) => JSON.parse(JSON.stringify(value)) as Record<string, unknown>;

describe('no-stitch marks', () => {
  it('keeps the colour under a mark, gives it back on unmark, and clearing under empties it', () => {
    const doc = new ChartDocument(smallChart());
    doc.execute(setCells([5], 3));
    doc.execute(noStitchMark([5]));
    const marks = noStitchOf(doc.pattern)!;
    expect([doc.pattern.cells[5], marks.under[5], marks.count()]).toEqual([0, 3, 1]);
    doc.execute(noStitchUnmark([5]));
    expect(doc.pattern.cells[5]).toBe(3);
    expect(doc.pattern.extensions['quillora.noStitch']).toBeUndefined();

    doc.execute(noStitchMark([5]));
    doc.execute(noStitchClearUnder());
    doc.execute(noStitchUnmark([5]));
    expect(doc.pattern.cells[5]).toBe(0);
  });

  it('reads only well-formed records; colours on marked squares move under the marks when opened', () => {
    const good = { version: 1, cols: 4, rows: 3, mask: encodeRle([0, 1, ...Array(10).fill(0)]), under: encodeRle(Array(12).fill(0)) };
    expect(readNoStitch({ ...good, version: undefined }, 4, 3)).toBeNull();
    expect(readNoStitch({ ...good, mask: encodeRle([2, ...Array(11).fill(0)]) }, 4, 3)).toBeNull();
    expect(readNoStitch({ ...good, cols: 5 }, 4, 3)).toBeNull();
    const pieces = [{ name: `  ${'x'.repeat(80)} `, anchor: { row: 0, col: 1 } }, { name: '  ', anchor: { row: 0, col: 0 } }, { name: 'out', anchor: { row: 9, col: 0 } }];
    expect(readNoStitch({ ...good, pieces }, 4, 3)!.names).toEqual([{ name: 'x'.repeat(60), anchor: { row: 0, col: 1 } }]);

    const pattern = smallChart();
    pattern.cells[1] = 4;
    pattern.extensions['quillora.noStitch'] = good;
    const doc = new ChartDocument(pattern);
    expect(doc.pattern.cells[1]).toBe(0);
    expect(noStitchOf(doc.pattern)!.under[1]).toBe(4);
  });
});

describe('fractional stitches', () => {
  it.each([
    // kind, quadrant, key, entry before, entry after
    ['half', 1, 5, { quarters: [0, 7, 0, 7], halves: [0, 0] }, { quarters: [0, 0, 0, 0], halves: [0, 5] }],
    ['quarter', 2, 0, { quarters: [1, 0, 2, 0], halves: [0, 0] }, { quarters: [1, 0, 0, 0], halves: [0, 0] }],
    ['quarter', 0, 6, { quarters: [0, 0, 0, 0], halves: [9, 0] }, { quarters: [6, 0, 0, 0], halves: [0, 0] }],
    ['threeQuarter', 0, 4, { quarters: [0, 3, 0, 3], halves: [8, 0] }, { quarters: [4, 0, 0, 0], halves: [0, 4] }],
  ] as const)('%s at quadrant %i with key %i', (kind, q, key, before, after) => {
    const e = writeFractional({ quarters: [...before.quarters], halves: [...before.halves] } as never, kind, q, key);
    expect(e).toEqual(after);
  });

  it('reads entries seven numbers at a time, skipping bad ones, and round-trips', () => {
    const rec = { version: 1, cols: 2, rows: 2, cells: [0, 1, 0, 0, 0, 0, 0, 9, 1, 1, 1, 1, 1, 1, 1, 70000, 0, 0, 0, 0, 2, 1.5, 1, 1, 1, 1, 1, 1] };
    const s = FractionalStitches.decode(rec, 2, 2);
    expect(s.indices()).toEqual([0, 1]);
    expect(s.get(1)).toEqual({ quarters: [0, 0, 0, 0], halves: [0, 2] });
    expect(FractionalStitches.decode({ ...rec, version: 2 }, 2, 2).isEmpty()).toBe(true);
    expect(s.quarterUnitsByKey()).toEqual(new Map([[1, 1], [2, 2]]));
    expect(FractionalStitches.decode(s.encode(2, 2), 2, 2).entries()).toEqual(s.entries());
  });

  it('edits through the document and removes the record when the last stitch goes', () => {
    const doc = new ChartDocument(smallChart({ craft: 'crossStitch' }));
    doc.execute(setFractional(2, 'quarter', 1, 3));
    expect(record(doc.pattern.extensions['quillora.fractional'])).toEqual({ version: 1, cols: 4, rows: 3, cells: [2, 0, 3, 0, 0, 0, 0] });
    expect(coreErrorOf(() => doc.execute(setFractional(2, 'quarter', 1, 99))).code).toBe('UNKNOWN_PALETTE_KEY');
    doc.execute(setFractional(2, 'quarter', 1, 0));
    expect(doc.pattern.extensions['quillora.fractional']).toBeUndefined();
    doc.undo();
    expect(fractionalOf(doc.pattern).get(2)!.quarters[1]).toBe(3);
  });
});

describe('backstitch', () => {
  it('normalises lines, skips duplicates and zero-length lines, and refuses the empty colour', () => {
    const doc = new ChartDocument(smallChart({ craft: 'crossStitch' }));
    const line = { x0: 4, y0: 6, x1: 0, y1: 0, key: 3 };
    doc.execute(addBackstitch([line, line, { x0: 1, y0: 1, x1: 1, y1: 1, key: 3 }]));
    expect(backstitchOf(doc.pattern).lines()).toEqual([{ x0: 0, y0: 0, x1: 4, y1: 6, key: 3 }]);
    expect(doc.execute(addBackstitch([line]))).toBe(false);
    expect(coreErrorOf(() => doc.execute(addBackstitch([{ ...line, key: 0 }]))).message).toBe('Backstitch needs a thread color.');
    doc.execute(addBackstitch([{ x0: 0, y0: 0, x1: 2, y1: 0, key: 4 }]));
    doc.execute(removeBackstitch([0]));
    expect(backstitchOf(doc.pattern).lines().map((l) => l.key)).toEqual([4]);
    doc.undo();
    expect(backstitchOf(doc.pattern).lines().map((l) => l.key)).toEqual([3, 4]);
  });

  it('reads lines five numbers at a time and drops those off the lattice', () => {
    const b = BackstitchLines.decode({ version: 1, unit: 2, cols: 2, rows: 2, lines: [0, 0, 4, 4, 3, 0, 0, 5, 0, 3, 0, 0, 1, 1, 70000] }, 2, 2);
    expect(b.lines()).toEqual([{ x0: 0, y0: 0, x1: 4, y1: 4, key: 3 }, { x0: 0, y0: 0, x1: 1, y1: 1, key: 0 }]);
    expect(BackstitchLines.decode({ version: 1, unit: 1, cols: 2, rows: 2, lines: [0, 0, 4, 4, 3] }, 2, 2).isEmpty()).toBe(true);
    expect(hitBackstitch(b.lines(), 1, 1.2)).toBe(0);
    expect(hitBackstitch(b.lines(), 2, 0)).toBe(-1);
    expect(snapToLattice(0.74, 9, 2, 2)).toEqual({ x: 1, y: 4 });
  });

  it('removing a colour from object stitches clears quarters, halves and lines of it', () => {
    const doc = new ChartDocument(smallChart({ craft: 'crossStitch' }));
    doc.execute(setFractional(0, 'half', 0, 3));
    doc.execute(setFractional(0, 'quarter', 1, 4));
    doc.execute(addBackstitch([{ x0: 0, y0: 0, x1: 2, y1: 2, key: 3 }]));
    const before = snapshot(doc.pattern);
    doc.execute(clearObjectLayers(3));
    expect(fractionalOf(doc.pattern).get(0)).toEqual({ quarters: [0, 4, 0, 0], halves: [0, 0] });
    expect(doc.pattern.extensions['quillora.backstitch']).toBeUndefined();
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });
});

describe('lettering records and marks', () => {
  const marksRecord = (extra: Record<string, unknown>) => ({ version: 1, cols: 4, rows: 3, fonts: ['f'], runs: [[0, 0, 2]], ...extra });

  it('reads marks all or nothing', () => {
    expect(LetteringMarks.decode(marksRecord({}), 4, 3).indices()).toEqual([0, 1]);
    expect(LetteringMarks.decode(marksRecord({ runs: [[0, 10, 5]] }), 4, 3).indices()).toEqual([10, 11]);
    for (const bad of [
      { runs: [[0, 0, 8], [0, 0, 8]] },
      { runs: [[1, 0, 1]] },
      { fonts: [''] },
      { sources: [[5, 'L2']] },
      { wrote: [[0, 0]] },
      { patches: [[0, '', 3]] },
      { patchLayers: [{ layerId: 'L2', cells: [[0, 3], [0, 4]] }] },
    ]) {
      expect(LetteringMarks.decode(marksRecord(bad), 4, 3).isEmpty()).toBe(true);
    }
  });

  it('writes runs, sources, wrote and patches back as they were read', () => {
    const rec = marksRecord({ fonts: ['f', 'g'], runs: [[0, 0, 2], [1, 2, 1], [0, 5, 1]], sources: [[2, 'L2']], wrote: [[0, 3]], patchLayers: [{ layerId: 'L2', cells: [[7, 4]] }, { layerId: 'L3', cells: [[1, 5]] }] });
    expect(LetteringMarks.decode(rec, 4, 3).encode(4, 3)).toEqual(rec);
    const one = marksRecord({ patches: [[3, 'L2', 4]] });
    expect(LetteringMarks.decode(one, 4, 3).encode(4, 3)).toEqual(one);
  });

  it('keeps readable records, drops broken ones and repeated ids', () => {
    const r = { id: 'a', words: 'Hi', font: { id: 'f', source: 'quillora' }, settings: {}, align: 'left', box: [0, 0, 2, 1], orientation: [0, 0], cells: [0, 3, 0, 1, 3, 0] };
    const read = readLetteringRecords({ version: 1, cols: 4, rows: 3, records: [r, { ...r }, { ...r, id: 'b', cells: [1, 3, 0, 0, 3, 0] }, { ...r, id: 'c', align: 'middle' }, { ...r, id: 'd' }] }, 4, 3);
    expect(read.map((x) => x.id)).toEqual(['a', 'd']);
    expect(readLetteringRecords({ version: 1, cols: 5, rows: 3, records: [r] }, 4, 3)).toEqual([]);
  });

  it('knows which squares show lettering: records and marks still holding what they wrote', () => {
    const pattern = smallChart();
    pattern.cells.set([4, 4, 3, 5]);
    pattern.extensions['quillora.lettering'] = marksRecord({ runs: [[0, 2, 2]], wrote: [[2, 4]] });
    pattern.extensions['quillora.letteringRecords'] = {
      version: 1, cols: 4, rows: 3,
      records: [{ id: 'a', words: 'x', font: { id: 'f', source: 'quillora' }, settings: {}, align: 'left', box: [0, 0, 2, 1], orientation: [0, 0], cells: [0, 4, 0, 1, 3, 0] }],
    };
    const doc = new ChartDocument(pattern);
    expect(Array.from(letteringOwnedSquares(doc.pattern)!.slice(0, 4))).toEqual([1, 0, 0, 1]);
    expect(letteringOwnedSquares(smallChart())).toBeNull();
  });

  it('drawing over lettered squares drops their marks; undo restores them', () => {
    const pattern = smallChart();
    pattern.cells.set([3, 3]);
    pattern.extensions['quillora.lettering'] = marksRecord({ runs: [[0, 0, 3]], wrote: [[2, 5]] });
    const doc = new ChartDocument(pattern);
    const before = snapshot(doc.pattern);
    doc.execute(setCells([0, 2], 4));
    expect(letteringMarksOf(doc.pattern)!.indices()).toEqual([1, 2]);
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });
});

describe('live extension records', () => {
  it('encode on demand, follow changes, and turn into plain JSON for a worker', () => {
    const doc = new ChartDocument(smallChart({ craft: 'crossStitch' }));
    doc.execute(setFractional(1, 'half', 0, 3));
    const view = doc.pattern.extensions['quillora.fractional'];
    expect(liveSourceOf(view)).toBe(fractionalOf(doc.pattern));
    expect(Object.keys(view as object)).toEqual(['version', 'cols', 'rows', 'cells']);
    doc.execute(setFractional(2, 'half', 0, 4));
    expect((view as { cells: number[] }).cells).toHaveLength(14);
    const plain = plainExtensions(doc.pattern);
    expect(liveSourceOf(plain['quillora.fractional'])).toBeUndefined();
    expect(structuredClone(plain)).toEqual(record(doc.pattern.extensions));
  });

  it('are written by the file format as stored records and read back the same', () => {
    const doc = new ChartDocument(smallChart({ craft: 'crossStitch' }));
    doc.execute(setFractional(1, 'half', 0, 3));
    doc.execute(addBackstitch([{ x0: 0, y0: 0, x1: 2, y1: 2, key: 4 }]));
    doc.execute(addLayer());
    doc.execute(setCells([5], 5));
    const text = patternToJson(doc.pattern);
    const reopened = new ChartDocument(parsePatternJson(text).pattern);
    expect(reopened.layersOutcome).toBeNull();
    expect(snapshot(reopened.pattern)).toBe(snapshot(doc.pattern));
  });

  it('read stored records once and write them back byte for byte', () => {
    const stored: Pattern = smallChart();
    stored.extensions = {
      'quillora.noStitch': { version: 1, cols: 4, rows: 3, mask: encodeRle([1, ...Array(11).fill(0)]), under: encodeRle([3, ...Array(11).fill(0)]) },
      'quillora.lettering': { version: 1, cols: 4, rows: 3, fonts: ['f'], runs: [[0, 4, 2]] },
      'other.thing': { kept: [1, 2] },
    };
    const text = snapshot(stored);
    const doc = new ChartDocument(stored);
    expect(snapshot(doc.pattern)).toBe(text);
  });
});
