import { describe, expect, it } from 'vitest';
import { buildPiece, defaultDirection, mirrorRows, readDirection, readPatternMakerRecord, RowCollapseError, shapingEvents, type Run, type Worked } from '../../../src/garment';

const gauge = { stitchesPer4in: 14, rowsPer4in: 16 };

describe('piece builder', () => {
  it('shifts runs to column 0 and derives counts, shaping and slit dividers', () => {
    const rows: Run[][] = [[[2, 8]], [[2, 8]], [[1, 9]], [[1, 4], [4, 9]], [[1, 4], [5, 9]], [[2, 7]]];
    const { piece, shift } = buildPiece({ id: 'front_left', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge, rows, slitRows: [4, 5] });
    expect(shift).toBe(-1);
    expect(piece.cols).toBe(8);
    expect(piece.profile[0]).toEqual([[1, 7]]);
    expect(piece.rowCounts).toEqual([6, 6, 8, 8, 7, 5]);
    expect(piece.totalStitches).toBe(40);
    expect(piece.shaping).toEqual([
      { row: 3, from: 6, to: 8, leftEdge: -1, rightEdge: -1, kind: 'shape' },
      { row: 4, from: 8, to: 8, leftEdge: 0, rightEdge: 0, kind: 'split' },
      { row: 5, from: 8, to: 7, leftEdge: 0, rightEdge: 0, kind: 'shape' },
      { row: 6, from: 7, to: 5, leftEdge: 1, rightEdge: 2, kind: 'join' },
    ]);
    expect(piece.dividers).toEqual([{ row: 4, col: 3 }, { row: 5, col: 4 }]);
    expect(piece.sectionByColumn).toEqual(new Array(8).fill('body'));
    expect(piece.constructionDirection).toEqual(defaultDirection('bottomUp'));
  });

  it.each([
    [[[[0, 4]], [[3, 3]]]],
    [[[[0, 4]], []]],
    [[[[0, 4]], [[5, 2]]]],
    [[]],
  ])('refuses a row without stitches with the row-collapse error', (rows) => {
    expect(() => buildPiece({ id: 'back', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge, rows: rows as Run[][] })).toThrow(
      new RowCollapseError('back'),
    );
    expect(new RowCollapseError('back').message).toBe('A row of the back has no stitches.');
  });

  it('mirrors runs across the base and reverses their order', () => {
    expect(mirrorRows([[[0, 3], [3, 7]], [[2, 9]]], 10)).toEqual([[[3, 7], [7, 10]], [[1, 8]]]);
    expect(shapingEvents([[[0, 4]], [[0, 4]]])).toEqual([]);
  });
});

describe('construction direction', () => {
  it.each(['bottomUp', 'sideways', 'folded', 'rounds', 'attachedRows', 'edging', 'inRound', 'round'] as Worked[])('reads back the default for %s', (worked) => {
    expect(readDirection(JSON.parse(JSON.stringify(defaultDirection(worked))))).toEqual(defaultDirection(worked));
  });

  it.each([
    [{ kind: 'bottomUp', rowsFrom: 'top', startLabel: 'hem', endLabel: 'end' }],
    [{ kind: 'sidewaysBand', rowsFrom: 'bottom', startLabel: 'start', endLabel: 'end' }],
    [{ kind: 'bottomUp', rowsFrom: 'bottom', startLabel: 'waist', endLabel: 'end' }],
    [{ kind: 'bottomUp', rowsFrom: 'bottom', startLabel: 'hem', endLabel: 'end', attachEdge: 'middle' }],
    [{ kind: 'sidewaysBand', rowsFrom: 'left', startLabel: 'start', endLabel: 'end', fold: { axis: 'columns', at: 1, visible: 'last', turn: true } }],
    [{ kind: 'bottomUp', rowsFrom: 'bottom', startLabel: 'hem', endLabel: 'end', railReverse: 'yes' }],
    [JSON.parse('{"kind":"bottomUp","rowsFrom":"bottom","startLabel":"hem","endLabel":"end","__proto__":{"x":1}}')],
    [null],
    [[]],
  ])('refuses a stored direction outside its values: %j', (value) => expect(readDirection(value)).toBeNull());
});

describe('pattern-maker record read back', () => {
  it('keeps a sound record and drops fields outside their bounds', () => {
    const direction = defaultDirection('sideways');
    const sound = { version: 1, chartOrientation: 'asWorn', constructionDirection: direction, ribJoinAdvances: [1, 2, 3], instructionConstruction: { foundationStitches: 1002 } };
    expect(readPatternMakerRecord(sound)).toEqual(sound);
    const bad = readPatternMakerRecord({
      version: 1,
      chartOrientation: 'asWorn',
      constructionDirection: { ...direction, rowsFrom: 'top' },
      ribJoinAdvances: [1, 4],
      instructionConstruction: { foundationStitches: 1003 },
      ribAttachment: { edgeStitches: 9, advances: [21] },
      frontNeckAttachment: { frontPieceId: 'front_left', edgeStitches: 3, advances: [-1, 4] },
      cardiganBand: { pickupSections: [1, 2, 3, 4, 5, 0], counts: [1, 1, 1, 1, 1, 1] },
      pieceId: 'cuff',
    });
    expect(bad).toEqual({ version: 1, pieceId: 'cuff' });
    expect(readPatternMakerRecord({ version: 2 })).toBeNull();
    expect(readPatternMakerRecord('x')).toBeNull();
  });
});
