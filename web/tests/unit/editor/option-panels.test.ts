import { describe, expect, it } from 'vitest';
import { isEmptySelection, selectRect, type Selection } from '../../../src/core';
import {
  actionEnabled, colorsInArea, countShapes, defaultUiState, optionPatch, parseAngle, pieceFacts, reviewOutline, sameColorShape,
  SELECTION_GRID, SELECTION_LIST, selectionExists, showsSelectionView, shownActions,
} from '../../../src/editor';
import { pasteArea } from '../../../src/editor/tools/pieces';
import { toolCommands } from '../../../src/editor/commands/tool-commands';
import { pieceOf } from '../../../src/editor/tools/floats';
import { applyOutline, draftOf, editOutlineLayer, isOutlineLayer, startOutline, updateOutline } from '../../../src/editor/tools/outline';
import { layerStackOf } from '../../../src/core';
import { resizeChart } from '../../../src/editor/tools/chart-size';
import { documentPieces, piecesOf, renamePiece } from '../../../src/editor/no-stitch-pieces';
import { noStitchMark } from '../../../src/core';
import { chart, rig } from './harness';

function drawn(rows: string[], options: { aspect?: number } = {}) {
  const pattern = chart({ cols: rows[0]!.length, rows: rows.length, keys: [1, 2, 3] });
  if (options.aspect) pattern.grid.cellAspect = options.aspect;
  rows.forEach((line, r) => [...line].forEach((ch, c) => { pattern.cells[r * line.length + c] = ch === '.' ? 0 : Number(ch); }));
  return pattern;
}

const say = (r: ReturnType<typeof rig>, line: { key: string; vars?: Record<string, string | number> }) => r.ctl.t(line.key, line.vars);

describe('tool option keys', () => {
  it('takes only the values each key allows; grow is clamped to −5…10; inherited names are not keys', () => {
    const cases: [string, unknown, unknown][] = [
      ['brushSize', 5, { brushSize: 5 }],
      ['brushSize', 4, null],
      ['noStitchSize', 10, null],
      ['noStitchSize', 3, { noStitchSize: 3 }],
      ['mirror', 'both', { mirror: 'both', lastMirror: 'both' }],
      ['mirror', 'off', { mirror: 'off' }],
      ['mirror', 'sideways', null],
      ['selectShape', 'wandEverywhere', { selectShape: 'wandEverywhere' }],
      ['shapeKind', 'star', null],
      ['shapeFilled', 'yes', null],
      ['thingGrow', -9, { thingGrow: -5 }],
      ['thingGrow', 25, { thingGrow: 10 }],
      ['thingGrow', Number.NaN, null],
      ['eraseTo', 'noStitch', { eraseTo: 'noStitch' }],
      ['currentKey', 3, null],
      ['__proto__', {}, null],
      ['constructor', 'x', null],
    ];
    for (const [key, value, want] of cases) expect(optionPatch(key, value), `${key} = ${String(value)}`).toEqual(want);
  });

  it('"Same color" starts with touching squares unless a same-colour shape was already chosen', () => {
    expect(sameColorShape('box')).toBe('wandTouching');
    expect(sameColorShape('lasso')).toBe('wandTouching');
    expect(sameColorShape('wandEverywhere')).toBe('wandEverywhere');
  });

  it('the selection view shows for a floating piece, or a selection under select or pick with no tool panel over it', () => {
    const s = defaultUiState();
    expect(showsSelectionView({ ...s, tool: 'select' }, true)).toBe(true);
    expect(showsSelectionView({ ...s, tool: 'select' }, false)).toBe(false);
    expect(showsSelectionView({ ...s, tool: 'pick' }, true)).toBe(true);
    expect(showsSelectionView({ ...s, tool: 'draw' }, true)).toBe(false);
    expect(showsSelectionView({ ...s, tool: 'noStitch' }, true)).toBe(false);
    expect(showsSelectionView({ ...s, tool: 'select', toolOverSelection: true }, true)).toBe(false);
    expect(showsSelectionView({ ...s, tool: 'draw', floating: 'paste' }, false)).toBe(true);
  });

  it('a selection exists exactly when the selection cut to the chart holds a square, set cut or uncut', () => {
    const { ctl } = rig({ pattern: chart({ cols: 6, rows: 4 }) });
    const doc = ctl.doc;
    const sparse = { col: 4, row: 2, cols: 4, rows: 3, mask: Uint8Array.from([0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0]) };
    const cases: [string, () => void][] = [
      ['none', () => doc.setSelection(null)],
      ['a rectangle', () => doc.setSelection(selectRect(1, 1, 2, 2, 6, 4))],
      ['uncut, on the chart', () => doc.setSelectionUncut(selectRect(0, 0, 6, 4, 6, 4))],
      ['uncut, wholly off it', () => doc.setSelectionUncut({ ...selectRect(0, 0, 2, 2, 6, 4), col: 9 })],
      ['uncut, its set squares off it', () => doc.setSelectionUncut(sparse)],
      ['uncut, one set square on it', () => doc.setSelectionUncut({ ...sparse, col: 2 })],
    ];
    // A command that needs a selection asks the same question.
    const deleteRow = Object.values(toolCommands(ctl)).flat().find((c) => c.id === 'chart.deleteRow')!;
    for (const [what, set] of cases) {
      set();
      const exists = selectionExists(ctl);
      expect(deleteRow.isEnabled!(), what).toBe(exists);
      expect(exists, what).toBe(!isEmptySelection(doc.selection));
    }
  });
});

describe('selection panel', () => {
  it('lists the colours in the selected squares, most first, empty squares as key 0', () => {
    const pattern = drawn(['112.', '1.2.', '333.']);
    const sel: Selection = selectRect(0, 0, 2, 1, 4, 3);
    expect(colorsInArea(pattern, sel)).toEqual([{ key: 1, count: 3 }, { key: 2, count: 2 }, { key: 0, count: 1 }]);
    expect(colorsInArea(pattern, null)).toEqual([]);
    // A selection reaching past every edge counts only the squares on the chart.
    const wide: Selection = { col: -1, row: -1, cols: 6, rows: 5, mask: new Uint8Array(30).fill(1) };
    expect(colorsInArea(pattern, wide)).toEqual([{ key: 0, count: 4 }, { key: 1, count: 3 }, { key: 3, count: 3 }, { key: 2, count: 2 }]);
  });

  it('a read-only chart still allows copy, zoom to selection and deselect, and nothing else', () => {
    const all = [...SELECTION_GRID, ...SELECTION_LIST];
    const allowed = all.filter((a) => actionEnabled(a, false, () => true)).map((a) => a.command);
    expect(allowed).toEqual(['edit.copy', 'view.zoomSelection', 'edit.deselect']);
    expect(all.every((a) => actionEnabled(a, true, () => true))).toBe(true);
    expect(actionEnabled(SELECTION_GRID[0]!, true, () => false)).toBe(false);
  });

  it('no-stitch actions only on crafts with marks; actions of tools not built yet only where their commands exist', () => {
    const names = (craft: 'graphghan' | 'crossStitch', exists: (id: string) => boolean) => shownActions(SELECTION_LIST, craft, exists).map((a) => a.command);
    expect(names('graphghan', () => false)).toContain('noStitch.markSelection');
    expect(names('crossStitch', () => false)).not.toContain('noStitch.markSelection');
    expect(names('graphghan', () => false)).not.toContain('chart.enhance');
    expect(names('graphghan', (id) => id === 'chart.enhance')).toContain('chart.enhance');
  });
});

describe('floating-piece facts', () => {
  it('name, new or reopened, a signed angle and the stitches off the chart', () => {
    const r = rig({ pattern: drawn(['22..', '22..', '....']) });
    r.ctl.clipboard.set({ cols: 2, rows: 2, cells: Uint16Array.of(2, 2, 2, 2), palette: [{ key: 2, name: 'c2', abbrev: '', rgb: { r: 80, g: 0, b: 0 }, symbolId: '', order: 0 }] });
    expect(pieceFacts(r.ctl)).toBeNull();
    pasteArea(r.ctl, { col: 3, row: 0 });
    expect(pieceFacts(r.ctl)).toEqual({ name: 'Pasted 1', reopened: false, angle: 0, offChart: 2 });
    pieceOf(r.ctl)!.setAngle(270);
    expect(pieceFacts(r.ctl)!.angle).toBe(-90);
  });

  it.each([
    ['90', 90], ['−45', -45], [' -400° ', -360], ['720', 360], ['12.6', 13], ['', null], ['ten', null], ['1e3', null],
  ])('a typed angle %j is %j', (text, want) => {
    expect(parseAngle(text)).toBe(want);
  });
});

describe('outline panel', () => {
  it('shapes are counted through all eight neighbours and stop at 99', () => {
    const two = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1];
    expect(countShapes(two, 4, 4)).toBe(2);
    const specks = new Uint8Array(30 * 30);
    for (let i = 0; i < 150; i++) specks[(Math.floor(i / 15) * 2) * 30 + (i % 15) * 2] = 1;
    expect(countShapes(specks, 30, 30)).toBe(99);
  });

  it('a selection holding two separate shapes gives the lede with the count 2; one shape reads in the singular', () => {
    const r = rig({ pattern: drawn(['11111111', '12111211', '11111111', '11111111']) });
    r.doc.setSelection(selectRect(0, 0, 7, 3, 8, 4));
    startOutline(r.ctl);
    const review = reviewOutline(r.ctl, draftOf(r.ctl)!);
    expect(review.shapes).toBe(2);
    expect(say(r, review.lede)).toBe('Around the 2 shapes you selected.');
    r.doc.setSelection(selectRect(0, 0, 3, 3, 8, 4));
    startOutline(r.ctl);
    expect(say(r, reviewOutline(r.ctl, draftOf(r.ctl)!).lede)).toBe('Around the shape you selected.');
  });

  it('squares 1.5 times as tall as wide: width 2 in real size reads 2 blocks at the sides and 3 rows at top and bottom', () => {
    const rows = Array.from({ length: 12 }, (_, r) => (r >= 5 && r <= 6 ? '1111122111111' : '1111111111111'));
    const r = rig({ pattern: drawn(rows, { aspect: 1.5 }) });
    startOutline(r.ctl);
    updateOutline(r.ctl, { width: 2 });
    const review = reviewOutline(r.ctl, draftOf(r.ctl)!);
    expect(say(r, review.realSize!)).toBe('Even all round in real size: 2 blocks at the sides, 3 rows at the top and bottom.');
    expect(say(r, review.realSizeLink!)).toBe('Count blocks instead');
    updateOutline(r.ctl, { craftReal: false });
    const flat = reviewOutline(r.ctl, draftOf(r.ctl)!);
    expect(flat.realSize).toBeNull();
    expect(say(r, flat.realSizeLink!)).toBe('Count real size instead');
  });

  it('nearly square squares show no real-size line or link', () => {
    const r = rig({ pattern: drawn(['11111', '11211', '11111'], { aspect: 1.04 }) });
    startOutline(r.ctl);
    const review = reviewOutline(r.ctl, draftOf(r.ctl)!);
    expect([review.realSize, review.realSizeLink]).toEqual([null, null]);
  });

  it('result texts: what it adds, the places it stops, the solid chart, and nothing inside a background-only selection', () => {
    const r = rig({ pattern: drawn(['11111', '11211', '11311', '11111', '11111']) });
    startOutline(r.ctl);
    updateOutline(r.ctl, { key: 3 });
    let review = reviewOutline(r.ctl, draftOf(r.ctl)!);
    expect(review.result.map((l) => say(r, l))).toEqual([
      'Adds 10 blocks of c3. Only the background changes, so nothing else in your chart is covered.',
      'The outline is the same color as the shape, so you won\'t see it.',
    ]);
    expect(review.canApply).toBe(true);

    const solid = rig({ pattern: drawn(['222', '232', '222']) });
    startOutline(solid.ctl);
    updateOutline(solid.ctl, { background: 1, key: 1 });
    review = reviewOutline(solid.ctl, draftOf(solid.ctl)!);
    expect(review.result.map((l) => say(solid, l))).toEqual([
      'Your whole chart is filled, so there\'s no outside to draw on. Choose Inside, or select a shape first.',
    ]);
    expect(review.canApply).toBe(false);

    const empty = rig({ pattern: drawn(['11111', '11211', '11111']) });
    empty.doc.setSelection(selectRect(0, 0, 0, 0, 5, 3));
    startOutline(empty.ctl);
    review = reviewOutline(empty.ctl, draftOf(empty.ctl)!);
    expect(review.result.map((l) => say(empty, l))).toEqual(['There\'s nothing to outline in your selection, just background.']);
    expect(review.canApply).toBe(false);
  });

  it('a draft closed by a tool no longer fits once the chart changed size: "Open it again" says so and opens nothing', () => {
    const r = rig({ pattern: chart({ cols: 40, rows: 40 }) });
    r.doc.pattern.cells[20 * 40 + 20] = 2;
    startOutline(r.ctl);
    r.ctl.setTool('fill');
    const closed = r.toasts.at(-1)!;
    expect(closed.message).toBe('Add outline closed');
    expect(resizeChart(r.ctl, 50, 40, { x: 0, y: 0 } as never)).toBe(true);
    closed.action!.run();
    expect(r.toasts.at(-1)!.message).toBe('Your chart changed size or layer since, so that outline no longer fits. Select the shape and choose Add outline again.');
    expect(draftOf(r.ctl)).toBeNull();
  });

  it('a draft closed by a tool comes back as it was when nothing changed', () => {
    const r = rig({ pattern: chart({ cols: 12, rows: 12 }) });
    r.doc.pattern.cells[6 * 12 + 6] = 2;
    startOutline(r.ctl);
    updateOutline(r.ctl, { width: 3 });
    r.ctl.setTool('fill');
    r.toasts.at(-1)!.action!.run();
    expect(draftOf(r.ctl)?.width).toBe(3);
  });

  it('an outline layer reopens with its settings, reviews as an update, and applies as one changed step', () => {
    const r = rig({ pattern: drawn(['1111111', '1111111', '1112111', '1111111', '1111111']) });
    startOutline(r.ctl);
    applyOutline(r.ctl);
    const outlineId = layerStackOf(r.doc.pattern)!.layers.at(-1)!.id;
    expect(isOutlineLayer(r.ctl, outlineId)).toBe(true);
    expect(isOutlineLayer(r.ctl, layerStackOf(r.doc.pattern)!.layers[0]!.id)).toBe(false);
    expect(editOutlineLayer(r.ctl, outlineId)).toBe(true);
    expect(draftOf(r.ctl)).toMatchObject({ editingLayerId: outlineId, width: 1, guessed: false });
    updateOutline(r.ctl, { width: 2 });
    const review = reviewOutline(r.ctl, draftOf(r.ctl)!);
    expect(review.canApply).toBe(true);
    expect(say(r, review.result[0]!)).toBe('Adds 24 blocks of c3. Only the background changes, so nothing else in your chart is covered.');
    expect(applyOutline(r.ctl)).toBe(true);
    expect(r.labels()).toEqual(['Added outline', 'Changed outline']);
  });
});

describe('no-stitch pieces', () => {
  const names = (r: ReturnType<typeof rig>) => {
    const answer = documentPieces(r.doc);
    return answer && 'pieces' in answer ? answer.pieces.map((p) => `${p.tag} ${p.name} ${p.fromRow}-${p.toRow}`) : answer;
  };

  it('a marked column splits a chart into two named pieces; a name is one step, and clearing it gives the default back', () => {
    const r = rig({ pattern: chart({ cols: 7, rows: 4 }) });
    expect(documentPieces(r.doc)).toBeNull();
    r.doc.execute(noStitchMark([3, 10, 17, 24]));
    expect(names(r)).toEqual(['A Piece 1 1-4', 'B Piece 2 1-4']);
    const first = (documentPieces(r.doc) as { pieces: Parameters<typeof renamePiece>[1][] }).pieces[0]!;
    expect(renamePiece(r.ctl, first, '  Left panel ')).toBe(true);
    expect(names(r)).toEqual(['A Left panel 1-4', 'B Piece 2 1-4']);
    const named = (documentPieces(r.doc) as { pieces: Parameters<typeof renamePiece>[1][] }).pieces[0]!;
    expect(renamePiece(r.ctl, named, 'Left panel')).toBe(false);
    expect(renamePiece(r.ctl, named, '')).toBe(true);
    expect(names(r)).toEqual(['A Piece 1 1-4', 'B Piece 2 1-4']);
    expect(r.labels().slice(-2)).toEqual(['Renamed a piece', 'Renamed a piece']);
  });

  it('a corner-to-corner chart with a hole says why it has no pieces', () => {
    const pattern = chart({ cols: 7, rows: 4, craft: 'c2c' });
    const r = rig({ pattern });
    r.doc.execute(noStitchMark([10]));
    expect(piecesOf(r.doc.pattern)).toEqual({ reason: 'c2cHole' });
    expect(r.ctl.t('opt.noStitch.reason.c2cHole')).not.toBe('opt.noStitch.reason.c2cHole');
  });
});
