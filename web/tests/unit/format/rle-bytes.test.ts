// The run-length lists written straight as bytes must be exactly what the JSON
// writer gives for the same values, at every depth, so files keep their bytes.
import { describe, expect, it } from 'vitest';
import { addLayer, ChartDocument, encodeRle, noStitchMark, plainExtensions, setCells } from '../../../src/core';
import { patternToJson } from '../../../src/format/document-codec';
import { jsonBytes } from '../../../src/format/json-text';
import { Rle1Section, RleRowsSection, withRleSections } from '../../../src/format/rle-bytes';
import { encodeRleRow } from '../../../src/format/rle-rows';
import { seededRandom, smallChart } from '../core/helpers';

const text = (value: unknown) => new TextDecoder().decode(jsonBytes(value, '\n'));
const expected = (value: unknown) => JSON.stringify(value, null, 2) + '\n';

describe('run-length lists written as bytes', () => {
  const random = seededRandom(7);
  const lists = [
    [],
    [0],
    [65535, 65535, 0, 9, 10, 10, 99, 100, 1000],
    Array.from({ length: 3000 }, () => (random() < 0.9 ? 4 : Math.floor(random() * 70000))),
  ];

  it.each(lists.map((values, n) => ({ n, values })))('list $n matches the JSON writer at several depths', ({ values }) => {
    const cells = Uint32Array.from(values);
    expect(text(Rle1Section.ofValues(cells))).toBe(expected(encodeRle(cells)));
    expect(text({ a: [{ b: Rle1Section.ofValues(cells), c: 1 }] })).toBe(expected({ a: [{ b: encodeRle(cells), c: 1 }] }));
    expect(text(withRleSections({ x: { y: [encodeRle(cells)] } }))).toBe(expected({ x: { y: [encodeRle(cells)] } }));
  });

  it('leaves stored lists the writer would write otherwise to the JSON writer', () => {
    for (const d of [[1, -1], [2.5, 1], [-0, 3], ['1', 2], [null, 1]]) {
      expect(Rle1Section.ofStored(d)).toBeNull();
      expect(text(withRleSections({ r: { e: 'rle1', d } }))).toBe(expected({ r: { e: 'rle1', d } }));
    }
    const other = { d: [1, 2], e: 'rle1' };
    expect(withRleSections(other)).toBe(other);
  });

  it('writes chart rows as the row texts', () => {
    const cols = 7, rows = 5;
    const cells = Uint16Array.from({ length: cols * rows }, () => (random() < 0.6 ? 3 : Math.floor(random() * 12)));
    const rowTexts = Array.from({ length: rows }, (_, r) => encodeRleRow(cells, r * cols, cols));
    expect(text({ cells: { encoding: 'rle', rows: new RleRowsSection(cells, cols, rows) } })).toBe(expected({ cells: { encoding: 'rle', rows: rowTexts } }));
  });

  it('writes an open chart (live layers and marks) as its plain stored form', () => {
    const doc = new ChartDocument(smallChart({ craft: 'crossStitch', cols: 9, rows: 6 }));
    doc.execute(setCells([1, 2, 3, 40], 4));
    doc.execute(noStitchMark([10, 11, 30]));
    doc.execute(addLayer());
    doc.execute(setCells([20, 21, 22], 5));
    const plain = { ...doc.pattern, extensions: plainExtensions(doc.pattern) };
    expect(patternToJson(doc.pattern)).toBe(patternToJson(plain));
    expect(JSON.parse(patternToJson(doc.pattern)).extensions['quillora.layers'].layers).toHaveLength(2);
  });
});

describe('deeply nested extension values', () => {
  it('are searched for run-length lists only near the top, in bounded time and stack', () => {
    let deep: unknown = { e: 'rle1', d: [1, 2] };
    for (let i = 0; i < 100_000; i++) deep = [deep];
    expect(withRleSections(deep)).toBe(deep);
    expect(() => jsonBytes({ x: deep })).toThrow(RangeError);
  });
});
