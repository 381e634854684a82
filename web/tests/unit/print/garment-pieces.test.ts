import { describe, expect, it } from 'vitest';
import { createPattern, type Pattern } from '../../../src/core';
import { colorwaySetNames, joinMirroredSleeves, GarmentPackageError, type PackagePiece } from '../../../src/print/packages/garment-pieces';

const palette = [1, 2].map((key) => ({ key, name: `C${key}`, abbrev: '', rgb: { r: key, g: 0, b: 0 }, symbolId: '', order: key }));
function chart(rows: number[][]): Pattern {
  const pattern = createPattern({ craft: 'graphghan', cols: rows[0].length, rows: rows.length, palette });
  rows.flat().forEach((v, i) => { pattern.cells[i] = v; });
  return pattern;
}
const piece = (id: string, pattern: Pattern, extra: Partial<PackagePiece> = {}): PackagePiece => ({ id, name: id, quantity: 1, pattern, notes: [], ...extra });
const words = { sleeve: 'Sleeve', makeTwice: 'Make 2.' };
const leftChart = chart([[1, 1, 2], [1, 2, 2]]);
const mirrored = chart([[2, 1, 1], [2, 2, 1]]);

describe('garment package pieces', () => {
  it('mirror-image left and right sleeves, each made once, print as one sleeve made twice', () => {
    const joined = joinMirroredSleeves([piece('back', leftChart), piece('left', leftChart, { sleeveSide: 'left', notes: ['Cuff first.'] }), piece('right', mirrored, { sleeveSide: 'right' })], words);
    expect(joined.map((p) => [p.id, p.name, p.quantity, p.notes])).toEqual([['back', 'back', 1, []], ['left', 'Sleeve', 2, ['Cuff first.', 'Make 2.']]]);
  });

  it.each<[string, PackagePiece[]]>([
    ['charts that are not mirror images', [piece('left', leftChart, { sleeveSide: 'left' }), piece('right', leftChart, { sleeveSide: 'right' })]],
    ['a sleeve made twice already', [piece('left', leftChart, { sleeveSide: 'left', quantity: 2 }), piece('right', mirrored, { sleeveSide: 'right' })]],
    ['only one sleeve', [piece('left', leftChart, { sleeveSide: 'left' })]],
  ])('%s stay as they are', (_, pieces) => {
    expect(joinMirroredSleeves(pieces, words)).toEqual(pieces);
  });

  it('a quantity that is not a whole number of at least one is refused', () => {
    for (const quantity of [0, 1.5, -1, Number.NaN]) {
      expect(() => joinMirroredSleeves([piece('back', leftChart, { quantity })], words)).toThrow(GarmentPackageError);
    }
  });

  it('colorway sets take the shared name, else piece: colorway pairs', () => {
    expect(colorwaySetNames([
      { name: 'Front', colorways: [{ id: 'a', name: 'Harbour' }, { id: 'b', name: 'Dusk' }] },
      { name: 'Back', colorways: [{ id: 'a', name: 'Harbour' }, { id: 'c', name: 'Night' }] },
    ])).toEqual(['Harbour', 'Front: Dusk / Back: Night']);
    expect(colorwaySetNames([])).toEqual([]);
  });
});
