import { describe, expect, it } from 'vitest';
import { createPattern, type Pattern } from '../../../src/core';
import {
  FINISHED_LOOK_KEY, finishedDisplay, readFinishedLook,
} from '../../../src/editor/finished-look';
import { setFinishedLook } from '../../../src/editor/finished-look-edit';
import { rig } from './harness';

function pattern(craft: string, record?: unknown, extra: Partial<Pattern['instructions']> = {}): Pattern {
  const p = createPattern({
    craft: craft as never, cols: 4, rows: 4, id: 'p', now: new Date(0),
    palette: [
      { key: 1, name: 'light', abbrev: '', rgb: { r: 240, g: 240, b: 200 }, symbolId: '', order: 0 },
      { key: 2, name: 'dark', abbrev: '', rgb: { r: 20, g: 30, b: 60 }, symbolId: '', order: 1 },
      { key: 3, name: 'mid', abbrev: '', rgb: { r: 120, g: 120, b: 120 }, symbolId: '', order: 2 },
    ],
  });
  if (record !== undefined) p.extensions[FINISHED_LOOK_KEY] = record;
  Object.assign(p.instructions, extra);
  return p;
}

describe('the finished-look record', () => {
  it.each([
    ['missing', 'graphghan', undefined, {}],
    ['not a record', 'graphghan', [1, 2], {}],
    ['a fringe on cross stitch', 'crossStitch', { edge: 'fringe' }, { edge: 'plain' }],
    ['a hoop on crochet', 'graphghan', { edge: 'hoop' }, { edge: 'plain' }],
    ['a hoop on cross stitch', 'crossStitch', { edge: 'hoop' }, { edge: 'hoop' }],
    ['any edge on beads', 'beadLoom', { edge: 'border' }, { edge: 'plain' }],
    ['rounds 4', 'graphghan', { edge: 'border', rounds: 4 }, { edge: 'border', rounds: 2 }],
    ['rounds as text', 'graphghan', { rounds: '3' }, { rounds: 2 }],
    ['bad keys', 'graphghan', { borderKey: -1, fringeKey: 1.5 }, { borderKey: null, fringeKey: null }],
    ['a long fringe', 'graphghan', { fringeLength: 'long', fabric: false }, { fringeLength: 'long', fabric: false }],
    ['odd length and fabric', 'graphghan', { fringeLength: 'LONG', fabric: 'no' }, { fringeLength: 'short', fabric: true }],
    ['inherited names', 'graphghan', JSON.parse('{"__proto__": {"edge": "border"}, "constructor": 3}'), { edge: 'plain' }],
  ])('reads %s defensively', (_name, craft, record, expected) => {
    const read = readFinishedLook(pattern(craft, record));
    expect(read).toEqual({ version: 1, edge: 'plain', borderKey: null, rounds: 2, fringeKey: null, fringeLength: 'short', fabric: true, ...expected });
  });
});

describe('what the renderer is given', () => {
  it('borders in the chosen colour, else the darkest, else plain', () => {
    expect(finishedDisplay(pattern('graphghan', { edge: 'border', borderKey: 3, rounds: 1 }), true).finishedEdge)
      .toEqual({ kind: 'border', rounds: 1, colour: { r: 120, g: 120, b: 120 } });
    // Colour 9 was deleted: the darkest left stands in.
    expect(finishedDisplay(pattern('graphghan', { edge: 'border', borderKey: 9 }), true).finishedEdge)
      .toEqual({ kind: 'border', rounds: 2, colour: { r: 20, g: 30, b: 60 } });
    const empty = pattern('graphghan', { edge: 'border' });
    empty.palette = [];
    expect(finishedDisplay(empty, true).finishedEdge).toEqual({ kind: 'plain' });
    expect(finishedDisplay(pattern('graphghan', { edge: 'fringe', fringeLength: 'long' }), true).finishedEdge).toEqual({ kind: 'fringe', length: 'long', colour: null });
  });

  it('with the redesign off is always plain and flat, whatever the record says', () => {
    const d = finishedDisplay(pattern('graphghan', { edge: 'border', fabric: true }), false);
    expect([d.finishedEdge, d.finishedDrape]).toEqual([{ kind: 'plain' }, false]);
    expect(finishedDisplay(pattern('graphghan'), true).finishedDrape).toBe(true);
  });

  it.each([
    ['graphghan', { workDirection: 'sideToSide', stitchesTurned: true, startCorner: 'bottomRight' }, 'left'],
    ['tapestry', { workDirection: 'sideToSide', stitchesTurned: true, startCorner: 'topLeft' }, 'right'],
    ['graphghan', { workDirection: 'sideToSide', stitchesTurned: false, startCorner: 'bottomRight' }, null],
    ['graphghan', { workDirection: 'rows', stitchesTurned: true }, null],
    ['c2c', { workDirection: 'sideToSide', stitchesTurned: true }, null],
  ] as const)('turns %s stitches only when worked side to side and asked (%o)', (craft, ins, turned) => {
    expect(finishedDisplay(pattern(craft, undefined, ins as never), true).finishedTurned).toBe(turned);
  });

  it('writes each setting as one undo step with its label, and the renderer gets the new edge', () => {
    const r = rig({ pattern: pattern('graphghan'), props: { finishedRedesign: true } });
    const shown: unknown[] = [];
    r.renderer.setDisplay = (d: { finishedEdge?: unknown }) => { shown.push(d.finishedEdge); };
    r.ctl.perform(setFinishedLook({ edge: 'border', rounds: 3 }, 'Finished look edges'), 'Finished look edges');
    r.ctl.perform(setFinishedLook({ fabric: false }, 'Lay it like fabric'), 'Lay it like fabric');
    expect(r.labels()).toEqual(['Finished look edges', 'Lay it like fabric']);
    expect(shown.at(-1)).toEqual({ kind: 'border', rounds: 3, colour: { r: 20, g: 30, b: 60 } });
    expect(r.doc.pattern.extensions[FINISHED_LOOK_KEY]).toEqual({ version: 1, edge: 'border', borderKey: null, rounds: 3, fringeKey: null, fringeLength: 'short', fabric: false });
    r.doc.undo();
    expect(readFinishedLook(r.doc.pattern)).toMatchObject({ edge: 'border', fabric: true });
    r.doc.undo();
    expect(Object.hasOwn(r.doc.pattern.extensions, FINISHED_LOOK_KEY)).toBe(false);
  });
});
