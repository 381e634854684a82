import { describe, expect, it } from 'vitest';
import { createPattern, type CraftId, type StartCorner } from '../../../src/core';
import {
  buildColorKey,
  EN_WORDING,
  filetFoundation,
  foundationChain,
  generateInstructions,
  instructionFailureState,
  InstructionError,
  InstructionVerificationError,
  runsOf,
  tryInstructions,
  tunisianFoundation,
  verifyRuns,
  writtenRowsCheck,
} from '../../../src/instructions';
import { chartOf, paletteOf } from './chart-helper';

const thrown = (f: () => unknown): unknown => {
  try {
    f();
  } catch (e) {
    return e;
  }
  throw new Error('expected a failure');
};

describe('runs and the self-check of a row', () => {
  it('encodes runs with the stitches per square', () => {
    expect(runsOf([1, 1, 2, 0, 0], 5, 2)).toEqual([
      { key: 1, count: 4 },
      { key: 2, count: 2 },
      { key: 0, count: 4 },
    ]);
  });

  it.each([
    [[{ key: 1, count: 3 }], [1, 1, 1], 2, 6, 'malformedRun', 'run 0 has count 3'],
    [[{ key: 1, count: 2 }, { key: 1, count: 2 }], [1, 1, 1, 1], 2, 8, 'malformedRun', 'runs 0 and 1 repeat the same color'],
    [[{ key: 1, count: 4 }], [1, 1, 1], 1, 3, 'totalMismatch', 'runs extend past the end of the row'],
    [[{ key: 1, count: 1 }, { key: 2, count: 2 }], [1, 1, 2], 1, 3, 'contentMismatch', 'cell 1 of the row is 1 but the instructions say 2'],
    [[{ key: 1, count: 2 }], [1, 1, 1], 1, 3, 'totalMismatch', 'runs stop before the end of the row'],
    [[{ key: 1, count: 3 }], [1, 1, 1], 1, 4, 'totalMismatch', 'sum of runs 3 ≠ expected 4'],
  ] as const)('refuses %j over %j', (runs, keys, mult, expected, failure, detail) => {
    const e = thrown(() => verifyRuns(7, runs, keys, keys.length, mult, expected)) as InstructionVerificationError;
    expect(e).toBeInstanceOf(InstructionVerificationError);
    expect([e.failure, e.message]).toEqual([failure, `Row 7 failed verification (${failure}): ${detail}`]);
  });
});

describe('crochet rows', () => {
  it('alternates sides and directions from the start corner, counting blanks once per chart row', () => {
    const { chart } = chartOf(['1122', '1012']);
    const plan = generateInstructions(chart, { cellRows: 3, cellStitches: 2 });
    expect(plan.rows.map((r) => [r.number, r.side, r.direction, r.chartRow, r.pass, r.total])).toEqual([
      [1, 'RS', 'rightToLeft', 1, 1, 8],
      [2, 'WS', 'leftToRight', 1, 2, 8],
      [3, 'RS', 'rightToLeft', 1, 3, 8],
      [4, 'WS', 'leftToRight', 0, 1, 8],
      [5, 'RS', 'rightToLeft', 0, 2, 8],
      [6, 'WS', 'leftToRight', 0, 3, 8],
    ]);
    expect(plan.rows[0]!.runs).toEqual([{ key: 2, count: 2 }, { key: 1, count: 2 }, { key: 0, count: 2 }, { key: 1, count: 2 }]);
    expect(plan.header.foundation).toEqual({ chains: 9, stitches: 8, turningChain: 1, firstStitchInChFromHook: 2, stitch: 'sc' });
    const empty = plan.warnings.find((w) => w.code === 'emptyCells')!;
    expect(empty.rows).toEqual([1]);
    expect(empty.message).toMatch(/^1 cell has no color/);
  });

  it.each([
    [{ rowOrder: 'alternating', leftHanded: true }, ['leftToRight', 'rightToLeft'], ['RS', 'WS']],
    [{ rowOrder: 'rightToLeft' }, ['rightToLeft', 'rightToLeft'], ['RS', 'RS']],
    [{ rowOrder: 'leftToRight', rowNumbering: 'topDown' }, ['leftToRight', 'leftToRight'], ['RS', 'RS']],
  ] as const)('settings %j', (settings, directions, sides) => {
    const { chart } = chartOf(['12', '21']);
    const plan = generateInstructions(chart, { settings });
    expect(plan.rows.map((r) => r.direction)).toEqual(directions);
    expect(plan.rows.map((r) => r.side)).toEqual(sides);
  });

  it('works side to side: columns from the corner, foundation along a column', () => {
    const { chart } = chartOf(['12', '13', '14']);
    const plan = generateInstructions(chart, { settings: { workDirection: 'sideToSide', startCorner: 'topLeft' } });
    expect(plan.rows.map((r) => [r.chartCol, r.direction, r.startEdge])).toEqual([
      [0, 'topToBottom', 'top'],
      [1, 'bottomToTop', 'bottom'],
    ]);
    expect(plan.header.sideToSide).toEqual({ startEdge: 'left', from: 'top' });
    expect(plan.header.foundation!.stitches).toBe(3);
  });

  it('warns about tapestry rows carrying more than three colours, not graphghan ones', () => {
    const lines = ['12341', '11111'];
    expect(generateInstructions(chartOf(lines, 'tapestry').chart).warnings.find((w) => w.code === 'tooManyCarriedColors')?.rows).toEqual([2]);
    expect(generateInstructions(chartOf(lines, 'graphghan').chart).warnings.map((w) => w.code)).not.toContain('tooManyCarriedColors');
  });

  it.each([
    [{ stitch: 'dtr' }, 'Unsupported row stitch "dtr".'],
    [{ cellStitches: 1.5 }, 'cellStitches must be a positive integer (got 1.5).'],
    [{ cellRows: 0 }, 'cellRows must be a positive integer (got 0).'],
    [{ cellRows: 5000 }, 'cellRows must be at most 100 (got 5000).'],
    [{ mode: 'garment' as const, settings: { workDirection: 'sideToSide' as const } }, 'Garment wording is written for rows worked across the piece, not side to side.'],
  ])('refuses %j', (options, message) => {
    const e = thrown(() => generateInstructions(chartOf(['12']).chart, options)) as InstructionError;
    expect([e.name, e.code, e.message]).toEqual(['InstructionError', 'invalidOption', message]);
  });
});

describe('C2C', () => {
  it('1 × 1 is one first diagonal without a corner marker; 3 × 2 has 1, 2, 2, 1 tiles', () => {
    const one = generateInstructions(createPattern({ craft: 'c2c', cols: 1, rows: 1 }));
    expect(one.rows.map((r) => [r.phase, r.cornerMarker])).toEqual([['first', undefined]]);
    const plan = generateInstructions(chartOf(['123', '456'], 'c2c').chart);
    expect(plan.rows.map((r) => r.total)).toEqual([1, 2, 2, 1]);
    expect(plan.header.c2c).toEqual({ tile: 'dc', row2Edge: 'bottom', row3Edge: 'top' });
  });

  it('square charts go increase … decrease; wide ones have mixed phases', () => {
    const square = generateInstructions(createPattern({ craft: 'c2c', cols: 3, rows: 3 }));
    expect(square.rows.map((r) => r.phase)).toEqual(['first', 'increase', 'increase', 'decrease', 'decrease']);
    expect(square.rows[2]!.cornerMarker).toEqual({ corners: ['bottomLeft', 'topRight'], increaseEdges: [], decreaseEdges: ['left', 'top'] });
    const wide = generateInstructions(createPattern({ craft: 'c2c', cols: 4, rows: 2 }));
    expect(wide.rows.map((r) => r.phase)).toEqual(['first', 'increase', 'decInc', 'incDec', 'decrease']);
    expect(wide.rows.map((r) => r.total)).toEqual([1, 2, 2, 2, 1]);
  });

  it.each([
    ['bottomRight', false, { row: 1, col: 2 }, 'upRight'],
    ['bottomLeft', false, { row: 1, col: 0 }, 'downRight'],
    ['topRight', false, { row: 0, col: 2 }, 'upLeft'],
    ['topLeft', false, { row: 0, col: 0 }, 'downLeft'],
    ['bottomRight', true, { row: 1, col: 2 }, 'downLeft'],
  ] as const)('starts at %s (left-handed %s)', (corner: StartCorner, leftHanded, first, row2Direction) => {
    const plan = generateInstructions(chartOf(['123', '456'], 'c2c').chart, { settings: { startCorner: corner, leftHanded } });
    expect(plan.rows[0]!.first).toEqual(first);
    expect(plan.rows[1]!.direction).toBe(row2Direction);
  });
});

describe('filet, knitting, Tunisian and beads', () => {
  it('filet: 10 squares with mesh 2 are 31 stitches; a space start needs 2 more chains', () => {
    const block = generateInstructions(chartOf(['1111111111'], 'filet').chart);
    const space = generateInstructions(chartOf(['1111111110'], 'filet').chart);
    expect(block.header.foundation).toEqual({ chains: 33, stitches: 31, turningChain: 3, firstStitchInChFromHook: 4, stitch: 'dc' });
    expect(space.header.foundation!.chains - block.header.foundation!.chains).toBe(2);
    expect(space.header.foundation!.firstStitchInChFromHook).toBe(8);
    expect(space.rows[0]!.runs).toEqual([{ key: 0, count: 1 }, { key: -1, count: 9 }]);
    expect(block.header.colorKey.map((e) => [e.key, e.label, e.cells])).toEqual([
      [-1, 'block', 10],
      [0, 'space', 0],
    ]);
    expect(space.warnings).toEqual([]);
  });

  it('knitting: flat rows purl on the WS; rounds all knit RS right to left; intarsia in the round warns', () => {
    const flat = generateInstructions(chartOf(['12', '21'], 'knitIntarsia').chart);
    expect(flat.rows.map((r) => [r.side, r.direction, r.knitStitch, r.colorChanges])).toEqual([
      ['RS', 'rightToLeft', 'knit', 1],
      ['WS', 'leftToRight', 'purl', 1],
    ]);
    const round = generateInstructions(chartOf(['12', '21'], 'knitIntarsia').chart, { settings: { knitConstruction: 'inTheRound', leftHanded: true } });
    expect(round.rows.map((r) => [r.side, r.direction, r.knitStitch, r.round])).toEqual([
      ['RS', 'rightToLeft', 'knit', true],
      ['RS', 'rightToLeft', 'knit', true],
    ]);
    expect(round.warnings.map((w) => w.code)).toContain('intarsiaInTheRound');
    expect(round.header.settings.rowOrder).toBe('rightToLeft');
  });

  it('Tunisian rows carry the checked return pass', () => {
    const plan = generateInstructions(chartOf(['112'], 'tunisian').chart);
    expect(plan.rows[0]!.runs).toEqual([{ key: 2, count: 1 }, { key: 1, count: 2 }]);
    expect(plan.rows[0]!.returnRuns).toEqual([{ key: 1, count: 2 }, { key: 2, count: 1 }]);
    expect(plan.rows[0]!.returnDirection).toBe('leftToRight');
    expect(plan.header.tunisian).toEqual({ foundationChains: 3, stitches: 3, plainStitches: 1 });
  });

  it('peyote with 5 columns alternates rows of 2 and 3 beads, starting with columns 1 and 3', () => {
    const plan = generateInstructions(chartOf(['12345', '12345'], 'beadPeyote').chart);
    expect(plan.rows.map((r) => [r.total, r.columnParity])).toEqual([
      [2, 1],
      [3, 0],
      [2, 1],
      [3, 0],
    ]);
    expect(plan.rows[0]!.runs.map((r) => r.key)).toEqual([4, 2]);
    expect(plan.header.peyote).toMatchObject({ count: 'odd', startBeads: 5, longRowBeads: 3, shortRowBeads: 2, totalBeads: 10 });
    expect(() => generateInstructions(chartOf(['12'], 'beadPeyote').chart, { cellRows: 2 })).toThrow(/cellRows must be 1 \(got 2\)/);
  });

  it('brick rows after the first put an edge bead at alternating ends; loom and weaving headers', () => {
    const brick = generateInstructions(chartOf(['11', '22', '11'], 'beadBrick').chart);
    expect(brick.rows.map((r) => r.edgeBead)).toEqual([undefined, 'right', 'left']);
    const loom = generateInstructions(chartOf(['10', '11'], 'beadLoom').chart);
    expect(loom.header.beads).toEqual({ beadsPerRow: 2, warpThreads: 3, totalBeads: 3, needsWarp: true });
    const weaving = generateInstructions(chartOf(['12'], 'weaving').chart, { endsPerInch: 7.25 });
    expect(weaving.header.weaving).toEqual({ ends: 2, picks: 1, endsPerInch: 7.3 });
  });

  it('granny squares count blanks for the layout', () => {
    expect(generateInstructions(chartOf(['10', '11'], 'grannyPixel').chart).header.granny).toEqual({ squares: 4, squaresPerRow: 2, squaresPerColumn: 2, blanks: 1 });
  });

  it('foundations refuse impossible counts', () => {
    expect(() => foundationChain(0)).toThrow('foundationChain: stitchesPerRow must be a positive integer (got 0).');
    expect(() => tunisianFoundation(-1)).toThrow('tunisianFoundation: stitches must be a positive integer (got -1).');
    expect(() => filetFoundation(0, 2, false)).toThrow('filetFoundation: squares must be ≥ 1 (got 0).');
    expect(() => filetFoundation(3, 0, false)).toThrow('filetFoundation: meshWidth must be ≥ 1 (got 0).');
  });
});

describe('colour key', () => {
  it('two entries abbreviated "A": the second prints as "A (2)" with a warning only when letters print', () => {
    const palette = paletteOf(2).map((e) => ({ ...e, abbrev: 'A' }));
    const counts = new Map([
      [1, 3],
      [2, 1],
    ]);
    const letters = buildColorKey(palette, counts, 'letters', EN_WORDING);
    expect(letters.entries.map((e) => e.label)).toEqual(['A', 'A (2)']);
    expect(letters.warnings.map((w) => w.message)).toEqual(['Two colors share the label "A"; the second one is shown as "A (2)". Rename one in the palette.']);
    const names = buildColorKey(palette, counts, 'names', EN_WORDING);
    expect(names.entries.map((e) => [e.label, e.letter])).toEqual([
      ['Colour 1', 'A'],
      ['Colour 2', 'A (2)'],
    ]);
    expect(names.warnings).toEqual([]);
  });

  it('gives letters to entries without one, yarn details, unknown keys and blanks', () => {
    const palette = paletteOf(3);
    palette[0] = { ...palette[0]!, abbrev: ' ', name: '', yarn: { brand: 'Fenwool', line: 'Soft', colorCode: '##12 ' } };
    palette[1] = { ...palette[1]!, abbrev: 'a', thread: { brand: 'Floss', code: '310', name: 'Black' } };
    const key = buildColorKey(palette, new Map([[1, 2], [2, 1], [77, 4], [0, 5]]), 'letters', EN_WORDING);
    expect(key.entries.map((e) => [e.key, e.label, e.name, e.detail, e.missing ?? false])).toEqual([
      [1, 'B', 'B', 'Fenwool Soft #12', false],
      [2, 'a', 'Colour 2', 'Floss 310', false],
      [77, '#77', '#77', '', true],
      [0, 'blank', 'blank', '', false],
    ]);
    expect(key.entries[1]!.yarn).toEqual({ brand: 'Floss', line: '', colorName: 'Black', code: '310' });
    expect(key.warnings.map((w) => w.code)).toEqual(['unknownKey']);
    expect(buildColorKey(palette, new Map([[0, 3]]), 'letters', EN_WORDING).warnings.map((w) => w.code)).toEqual(['noColors']);
  });

  it('a plan with a key missing from the palette is still made', () => {
    const { chart } = chartOf(['19'], 'graphghan', paletteOf(1));
    const plan = generateInstructions(chart);
    expect(plan.header.colorKey.find((e) => e.key === 9)).toMatchObject({ label: '#9', missing: true });
  });
});

describe('crafts without rows and shaped charts that cannot be written', () => {
  it.each([
    ['crossStitch', 'notYet', '"crossStitch" is worked by symbol off the chart, not row by row: it has no written instructions.'],
    ['mosaicInset', 'notYet', '"mosaicInset" is worked from the chart one colour per row: which stitches are dropped is not recorded in a color grid, so there are no written rows to generate.'],
  ] as const)('%s', (craft, state, message) => {
    const e = thrown(() => generateInstructions(createPattern({ craft, cols: 2, rows: 2 }))) as InstructionError;
    expect([e.code, e.message]).toEqual(['unsupportedCraft', message]);
    expect(instructionFailureState(e)).toEqual({ state, message });
    expect(tryInstructions(createPattern({ craft, cols: 2, rows: 2 }))).toEqual({ state: 'noneForCraft' });
  });

  it.each([
    ['c2c', ['111', '1.1', '111'], 'c2cHole', 'A No stitch mark makes a hole inside a C2C diagonal; one C2C piece cannot have one.'],
    ['c2c', ['11.', '111'], 'comingSoon', 'Shaped rows for "c2c" are not written yet.'],
    ['beadLoom', ['1.'], 'comingSoon', 'Shaped rows for "beadLoom" are not written yet.'],
  ] as const)('%s %j', (craft: CraftId, lines, reason, message) => {
    const { chart, mask } = chartOf([...lines], craft);
    const e = thrown(() => generateInstructions(chart, { noStitch: { mask } })) as InstructionError;
    expect([e.code, e.reason, e.message]).toEqual(['shapingNotSupported', reason, message]);
    expect(instructionFailureState(e)).toEqual({ state: 'shapingSoon', reason, message });
  });

  it('side-to-side and round shapes, garment wording for other crafts', () => {
    const { chart, mask } = chartOf(['1.', '11']);
    expect((thrown(() => generateInstructions(chart, { noStitch: { mask }, settings: { workDirection: 'sideToSide' } })) as InstructionError).reason).toBe('sideToSide');
    const knit = chartOf(['1.', '11'], 'knitStranded');
    const round = thrown(() => generateInstructions(knit.chart, { noStitch: { mask: knit.mask }, settings: { knitConstruction: 'inTheRound' } })) as InstructionError;
    expect([round.reason, round.message]).toEqual(['inTheRound', 'Shaping with No stitch marks is not written for knitting in the round yet.']);
    expect(() => generateInstructions(chartOf(['1'], 'c2c').chart, { mode: 'garment' })).toThrow('Garment wording is written for crochet rows, not "c2c".');
  });

  it('an all-marked chart is empty; a grid of the wrong size is a range error; the rescale check reports rows', () => {
    const { chart, mask } = chartOf(['..']);
    expect(tryInstructions(chart, { noStitch: { mask } })).toEqual({ state: 'empty' });
    expect(() => generateInstructions({ ...chart, cells: new Uint16Array(3) })).toThrow(RangeError);
    expect(writtenRowsCheck(chartOf(['12', '21']).chart)).toEqual({ state: 'verified', rows: 2 });
    expect(writtenRowsCheck(createPattern({ craft: 'crossStitch', cols: 1, rows: 1 }))).toEqual({ state: 'none' });
    expect(writtenRowsCheck(chartOf(['1'], 'beadPeyote').chart, { cellRows: 2 })).toMatchObject({ state: 'failed', row: 0 });
  });
});
