import { describe, expect, it } from 'vitest';
import {
  generateInstructions,
  instructionShape,
  InstructionVerificationError,
  verifyShapedPlan,
  type InstructionPlan,
} from '../../../src/instructions';
import { chartOf } from './chart-helper';

function shaped(lines: string[], options: Parameters<typeof generateInstructions>[1] = {}, craft: Parameters<typeof chartOf>[1] = 'graphghan') {
  const { chart, mask } = chartOf(lines, craft);
  const names = options.noStitch && 'names' in options.noStitch ? options.noStitch.names : undefined;
  const plan = generateInstructions(chart, { ...options, noStitch: { mask, names } });
  return { plan, chart, mask };
}

const summary = (plan: InstructionPlan) =>
  plan.pieces!.map((p) => ({ name: p.name, parents: p.parents, rows: plan.rows.slice(p.rowStart, p.rowEnd + 1).map((r) => r.number) }));

describe('shaped pieces', () => {
  it('a rectangle with a hole is one piece: gaps over the hole, over-gaps on the row above it', () => {
    const { plan } = shaped(['11111', '1...1', '1...1', '11111']);
    expect(plan.pieces).toHaveLength(1);
    expect(plan.pieces![0]!.name).toBe('Main piece');
    expect(plan.rows.map((r) => [r.number, r.gaps, r.overGaps])).toEqual([
      [1, undefined, undefined],
      [2, [{ at: 1, count: 3 }], undefined],
      [3, [{ at: 1, count: 3 }], undefined],
      [4, undefined, [{ after: 1, count: 3 }]],
    ]);
    expect(plan.rows[0]!.lead).toEqual({ kind: 'foundation', stitches: 5, chains: 6 });
    expect(plan.header.foundation?.chains).toBe(6);
    expect(plan.rows[3]!.end).toBe('fastenOff');
  });

  it('a "V" gives a main piece and two arms: the first met continues with a divide, the other joins', () => {
    const { plan } = shaped(['1...1', '11.11', '11111', '11111']);
    expect(summary(plan)).toEqual([
      { name: 'Main piece', parents: [], rows: [1, 2] },
      { name: 'Right side', parents: [0], rows: [3, 4] },
      { name: 'Left side', parents: [0], rows: [3, 4] },
    ]);
    const [main, right, left] = plan.pieces!.map((p) => plan.rows[p.rowStart]!);
    expect(main!.lead?.kind).toBe('foundation');
    expect(plan.rows[1]!.end).toBeUndefined();
    expect(right!.lead).toEqual({ kind: 'continue', from: 0 });
    expect(right!.divide).toEqual({ leave: 3, later: [2] });
    expect(left!.lead).toEqual({ kind: 'join', from: 0, after: 1, skip: 1, belowRow: 2, key: 1 });
    expect(plan.rows[3]!.end).toBe('fastenOff');
    expect(plan.rows[5]!.end).toBe('fastenOff');
    expect(plan.rows[3]!.shaping).toEqual({ startDec: 1, startInc: 0, endDec: 0, endInc: 0 });
  });

  it('a given mask is read as marked or not, whatever byte marks it', () => {
    const { chart } = chartOf(['111', '111']);
    const plan = generateInstructions(chart, { noStitch: { mask: Uint8Array.from([0, 0, 7, 0, 0, 0]) } });
    expect(plan.rows.map((r) => r.total)).toEqual([3, 2]);
  });

  it('scattered holes inside the work leave one piece; marks reaching the edge split it', () => {
    const holes = shaped(['11111', '1.111', '111.1', '11111']).plan;
    expect(holes.pieces).toHaveLength(1);
    expect(holes.rows.map((r) => [r.gaps?.length ?? 0, r.overGaps?.length ?? 0])).toEqual([
      [0, 0],
      [1, 0],
      [1, 1],
      [0, 1],
    ]);
    expect(shaped(['11.11', '11.11', '11111']).plan.pieces).toHaveLength(3);
  });

  it('rows wholly marked before the first stitched row are not counted', () => {
    const { plan } = shaped(['.11', '111', '...', '...']);
    expect(plan.rows.map((r) => [r.number, r.side, r.chartRow])).toEqual([
      [1, 'RS', 1],
      [2, 'WS', 0],
    ]);
  });

  it('two separate blobs are Piece 1 and Piece 2, each with its own foundation', () => {
    const { plan } = shaped(['11.22', '11.22']);
    expect(plan.pieces!.map((p) => [p.name, p.tag, plan.rows[p.rowStart]!.lead?.kind])).toEqual([
      ['Piece 1', 'A', 'foundation'],
      ['Piece 2', 'B', 'foundation'],
    ]);
    expect(plan.header.foundation).toBeUndefined();
  });

  it('a named mark renames its piece; a second piece with the same default name is numbered', () => {
    const named = shaped(['1...1', '11.11', '11111'], { noStitch: { mask: new Uint8Array(0), names: [{ name: 'Ear', anchor: { row: 0, col: 0 } }] } });
    expect(named.plan.pieces!.map((p) => [p.name, p.named, p.defaultName])).toEqual([
      ['Main piece', false, 'Main piece'],
      ['Ear', true, 'Left side'],
      ['Right side', false, 'Right side'],
    ]);
    // Two trunks, each splitting into two arms: the second pair repeats the names.
    const twice = shaped(['1.1.1.1', '111.111']);
    expect(twice.plan.pieces!.map((p) => p.name)).toEqual(['Piece 1', 'Left side', 'Right side', 'Piece 2', 'Left side 2', 'Right side 2']);
  });

  it("the pattern maker's piece name names the pieces that start from a foundation", () => {
    const { chart, mask } = chartOf(['11.11', '11.11']);
    chart.extensions['quillora.patternMaker'] = { version: 1, pieceName: ' Sleeve ' };
    expect(generateInstructions(chart, { noStitch: { mask } }).pieces!.map((p) => p.name)).toEqual(['Sleeve', 'Sleeve 2']);
  });

  it('a chart speckled into more pieces than can be written is refused in bounded time', () => {
    // Single stitched squares in a grid of marks that reach the edge: each one its own piece.
    const n = 300;
    const lines = Array.from({ length: n }, (_, r) => Array.from({ length: n }, (_, c) => (r % 2 || c % 2 ? '.' : '1')).join(''));
    const { chart, mask } = chartOf(lines);
    expect(() => generateInstructions(chart, { noStitch: { mask } })).toThrow('This chart falls apart into more than 20000 pieces; written rows are made for at most 20000.');
  });

  it('two parts joining into one make a merge with the bridge over the gap', () => {
    const { plan } = shaped(['11111', '11.11', '11.11']);
    const merge = plan.rows[plan.pieces![2]!.rowStart]!;
    expect(merge.lead).toMatchObject({ kind: 'merge', bridges: [1], belowRow: 2 });
    expect(plan.pieces![2]!.name).toBe('Joined piece');
    expect(plan.pieces!.slice(0, 2).map((p) => plan.rows[p.rowEnd]!.end)).toEqual(['hold', 'hold']);
  });

  it('dividers split a full-width row into lanes that never join the other lane', () => {
    const { chart } = chartOf(['1111', '1111', '1111']);
    chart.extensions['quillora.patternMaker'] = { version: 1, dividers: [1, 2, 3].map((row) => ({ row, col: 2 })) };
    const plan = generateInstructions(chart);
    expect(plan.pieces!.map((p) => [p.name, p.fromRow, p.toRow, p.firstTotal])).toEqual([
      ['Piece 1', 1, 3, 2],
      ['Piece 2', 1, 3, 2],
    ]);
    chart.extensions['quillora.patternMaker'] = { version: 1, worked: 'round', dividers: [{ row: 1, col: 2 }] };
    expect(generateInstructions(chart, { mode: 'standard' }).pieces).toBeUndefined();
  });

  it('with two passes per chart row the second pass carries no shaping', () => {
    const { plan } = shaped(['.11', '111'], { cellRows: 2 });
    expect(plan.rows.map((r) => [r.number, r.pass, (r.shaping?.startDec ?? 0) + (r.shaping?.endDec ?? 0), r.total])).toEqual([
      [1, 1, 0, 3],
      [2, 2, 0, 3],
      [3, 1, 1, 2],
      [4, 2, 0, 2],
    ]);
  });

  it('flat knitting is planned by pieces with cast-on leads and no turning chain', () => {
    const { plan } = shaped(['.11', '111'], {}, 'knitStranded');
    expect(plan.rows[0]!.lead).toEqual({ kind: 'foundation', stitches: 3, chains: 3 });
    expect(plan.header.knit).toEqual({ construction: 'flat', intarsia: false, castOn: 3 });
    expect(plan.rows.map((r) => r.knitStitch)).toEqual(['knit', 'purl']);
    const intarsia = shaped(['112', '1.2', '112'], {}, 'knitIntarsia').plan;
    expect(intarsia.rows.map((r) => r.colorChanges)).toEqual([1, 0, 1]);
  });

  it('the whole-plan check refuses an altered run, shaping or bridge with the right failure', () => {
    const cases: [string[], (p: InstructionPlan) => void, string][] = [
      [['11111', '1...1', '11111'], (p) => (p.rows[1]!.gaps![0]!.count = 2), 'contentMismatch'],
      [['12221', '11111'], (p) => (p.rows[1]!.runs[1]!.key = 1), 'contentMismatch'],
      [['.1111', '11111'], (p) => (p.rows[1]!.shaping = { startDec: 0, startInc: 0, endDec: 2, endInc: 0 }), 'shapingMismatch'],
      [['11111', '11.11', '11.11'], (p) => ((p.rows[p.pieces![2]!.rowStart]!.lead as { bridges: number[] }).bridges[0] = 2), 'pieceMismatch'],
      [['1...1', '11.11', '11111'], (p) => ((p.rows[p.pieces![2]!.rowStart]!.lead as { skip: number }).skip = 0), 'pieceMismatch'],
      [['11111', '11111'], (p) => (p.rows[0]!.runs[0]!.count = 4), 'totalMismatch'],
    ];
    for (const [lines, alter, failure] of cases) {
      const { plan, chart, mask } = shaped(lines);
      alter(plan);
      let error: unknown = null;
      try {
        verifyShapedPlan(plan, chart.grid && { cols: chart.grid.cols, rows: chart.grid.rows, cells: chart.cells }, mask);
      } catch (e) {
        error = e;
      }
      expect([lines, (error as InstructionVerificationError | null)?.failure]).toEqual([lines, failure]);
    }
  });
});

describe('work orientation and shape-only plans', () => {
  const band = (fold?: unknown) => {
    const { chart } = chartOf(['12', '34', '56']);
    chart.instructions = { ...chart.instructions, workDirection: 'sideToSide', rowNumbering: 'topDown', startCorner: 'topLeft' };
    chart.extensions['quillora.patternMaker'] = {
      version: 1,
      chartOrientation: 'asWorn',
      constructionDirection: { kind: 'sidewaysBand', rowsFrom: 'left', stitchesFrom: 'bottom', ...(fold ? { fold } : {}) },
    };
    return chart;
  };

  it('a sideways band is planned as worked and mapped back to its columns', () => {
    const plan = generateInstructions(band());
    expect(plan.rows.map((r) => [r.number, r.chartCol, r.direction, r.startEdge, r.first, r.last])).toEqual([
      [1, 0, 'topToBottom', 'top', { row: 0, col: 0 }, { row: 2, col: 0 }],
      [2, 1, 'bottomToTop', 'bottom', { row: 2, col: 1 }, { row: 0, col: 1 }],
    ]);
    expect(plan.rows[0]!.runs.map((r) => r.key)).toEqual([1, 3, 5]);
    expect(plan.header.sideToSide).toEqual({ startEdge: 'left', from: 'top' });
    expect(plan.header.settings.workDirection).toBe('sideToSide');
  });

  it('a folded band mirrors its visible half and says which way each row goes about the fold', () => {
    const plan = generateInstructions(band({ axis: 'rows', at: 0.4, visible: 'last', turn: true }));
    expect(plan.rows[0]!.chartPath).toEqual([
      { row: 0, col: 0 },
      { row: 2, col: 0 },
      { row: 1, col: 0 },
    ]);
    expect(plan.rows.map((r) => r.foldDirection)).toEqual(['awayFromFold', 'awayFromFold']);
    expect(plan.rows[1]!.chartPath!.map((s) => s.row)).toEqual([1, 2, 0]);
    expect(plan.rows[0]!.runs.map((r) => r.key)).toEqual([1, 5, 3]);
  });

  it.each([
    [{ kind: 'sidewaysBand', rowsFrom: 'top' }, 'This piece has invalid construction direction data.'],
    [{ kind: 'bottomUp', rowsFrom: 'bottom' }, 'The chart settings disagree with its declared construction direction.'],
  ])('refuses %j on a side-to-side chart', (direction, message) => {
    const chart = band();
    (chart.extensions['quillora.patternMaker'] as Record<string, unknown>).constructionDirection = direction;
    expect(() => generateInstructions(chart)).toThrow(message);
    chart.instructions.startCorner = 'bottomLeft';
  });

  it('a band whose settings disagree is refused', () => {
    const chart = band();
    chart.instructions.startCorner = 'bottomLeft';
    expect(() => generateInstructions(chart)).toThrow('The band settings disagree with its declared construction direction.');
  });

  it('shape-only plans keep the outline and the key without reading colours', () => {
    const { chart, mask } = chartOf(['1...1', '10.01', '11111']);
    chart.extensions['quillora.noStitch'] = { version: 1, cols: 5, rows: 3, mask: { e: 'rle1', d: [...mask].flatMap((v) => [v, 1]) }, under: { e: 'rle1', d: [0, 15] } };
    const shape = instructionShape(chart)!;
    expect(shape.pieces!.map((p) => p.name)).toEqual(['Main piece', 'Left side', 'Right side']);
    expect(shape.rows.every((r) => r.runs.length === 1)).toBe(true);
    expect(shape.header.colorKey.map((e) => e.key)).toEqual([1, 0]);
    const c2c = chartOf(['11.', '111'], 'c2c');
    c2c.chart.extensions['quillora.noStitch'] = { version: 1, cols: 3, rows: 2, mask: { e: 'rle1', d: [0, 2, 1, 1, 0, 3] }, under: { e: 'rle1', d: [0, 6] } };
    expect(instructionShape(c2c.chart)!.header.c2c).toMatchObject({ shapingMethodMissing: 'shape', row2Edge: 'bottom' });
    expect(instructionShape(chartOf(['1'], 'filet').chart)).toBeNull();
    const sideways = chartOf(['11', '1.', '11']);
    sideways.chart.instructions.workDirection = 'sideToSide';
    sideways.chart.extensions['quillora.noStitch'] = { version: 1, cols: 2, rows: 3, mask: { e: 'rle1', d: [0, 3, 1, 1, 0, 2] }, under: { e: 'rle1', d: [0, 6] } };
    const sidewaysShape = instructionShape(sideways.chart)!;
    expect(sidewaysShape.rows.map((r) => [r.chartCol, r.direction, r.total])).toEqual([
      [1, 'bottomToTop', 1],
      [1, 'bottomToTop', 1],
      [0, 'topToBottom', 3],
    ]);
  });
});
