import { describe, expect, it } from 'vitest';
import {
  applyOutlineControl, cornerHandleAt, downloadSize, emptyTextBox, lineSpacingForLeading, movePlainOutlineIntoEffects, outlineControl, sizeFromScale,
  naturalLeading, sizeFromCornerDrag, snapToStitchHeight, stepSize, turnByKey, turnFromAngle, wordAt, type ObjectEffects,
} from '../../../src/lettering';
import { createLookup, mergeTables, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';

const t = createLookup(mergeTables(editorStrings, shellStrings), { locale: 'en' });

describe('sizes with a stitch font', () => {
  it.each([
    { name: 'choosing a 7-row font at 10 gives 7', run: () => snapToStitchHeight(10, 7), want: 7 },
    { name: 'at 11 gives 14', run: () => snapToStitchHeight(11, 7), want: 14 },
    { name: 'at 2 never below the height', run: () => snapToStitchHeight(2, 7), want: 7 },
    { name: 'at 300 the largest multiple inside 200', run: () => snapToStitchHeight(300, 7), want: 196 },
    { name: 'smaller from 14 gives 7', run: () => stepSize(14, -1, 7), want: 7 },
    { name: 'smaller from 7 stays 7', run: () => stepSize(7, -1, 7), want: 7 },
    { name: 'smaller from 10 gives 7', run: () => stepSize(10, -1, 7), want: 7 },
    { name: 'bigger from 10 gives 14', run: () => stepSize(10, 1, 7), want: 14 },
    { name: 'an outline font steps by one', run: () => stepSize(12, 1, null), want: 13 },
    { name: 'an outline font stops at 3', run: () => stepSize(3, -1, null), want: 3 },
    { name: 'scale 2.6 of a 5-row font', run: () => sizeFromScale(2.6, 5), want: 15 },
    { name: 'scale 0 of a 5-row font', run: () => sizeFromScale(0, 5), want: 5 },
    { name: 'a corner dragged to 1.6 times as far: 7 rows of a 7-row font become 14', run: () => sizeFromCornerDrag(7, 50, 80, 7), want: 14 },
    { name: 'a corner dragged onto the centre keeps one height', run: () => sizeFromCornerDrag(14, 50, 0, 7), want: 7 },
    { name: 'an outline font follows the pointer row by row', run: () => sizeFromCornerDrag(12, 40, 50, null), want: 15 },
    { name: 'an outline font never below 3 nor above 200', run: () => [sizeFromCornerDrag(12, 40, 1, null), sizeFromCornerDrag(12, 1, 1e6, null)], want: [3, 200] },
    { name: 'a press on the centre itself keeps the size', run: () => sizeFromCornerDrag(12, 0, 30, null), want: 12 },
  ])('$name', ({ run, want }) => {
    expect(run()).toEqual(want);
  });
});

describe('leading', () => {
  it.each([
    { above: 3, want: 3 },
    { above: 12, want: 8 },
    { above: -5, want: -2 },
  ])('$above rows above the natural one store $want', ({ above, want }) => {
    expect(lineSpacingForLeading(9 + above, 9)).toBe(want);
  });

  it('the natural leading of a 7-row font with leading 2 is 9 at 7 rows and 16 at 14', () => {
    expect([naturalLeading({ height: 7, leading: 2 }, 7), naturalLeading({ height: 7, leading: 2 }, 14)]).toEqual([9, 16]);
  });
});

describe('turning', () => {
  it.each([
    { degrees: 450, want: { quarterTurns: 1, angle: 0 } },
    { degrees: -190, want: { quarterTurns: 0, angle: 170 } },
    { degrees: 180, want: { quarterTurns: 2, angle: 0 } },
    { degrees: 45, want: { quarterTurns: 0, angle: 45 } },
    { degrees: 200.4, want: { quarterTurns: 0, angle: -160 } },
  ])('$degrees°', ({ degrees, want }) => {
    expect(turnFromAngle(degrees)).toEqual(want);
  });

  it('the handle’s keys add and take degrees, 15 with Shift, across quarter turns', () => {
    expect(turnByKey({ quarterTurns: 1, angle: 0 }, 'ArrowLeft', false)).toEqual({ quarterTurns: 0, angle: 89 });
    expect(turnByKey({ quarterTurns: 0, angle: 75 }, 'ArrowUp', true)).toEqual({ quarterTurns: 1, angle: 0 });
    expect(turnByKey({ quarterTurns: 0, angle: 180 }, 'ArrowRight', false)).toEqual({ quarterTurns: 0, angle: -179 });
    expect(turnByKey({ quarterTurns: 0, angle: 0 }, 'Home', false)).toBeNull();
  });
});

describe('the outline control over its two stored forms', () => {
  const spec = (outlineKey: number | null, effects?: ObjectEffects) => ({ outlineKey, effects });

  it('width 2 is stored as a styled outline; back to width 1 with no effects it is the plain outline key again', () => {
    const styled = applyOutlineControl(spec(3), { on: true, width: 2 }, 1);
    expect(styled.outlineKey).toBeNull();
    expect(styled.effects?.outline).toEqual({ enabled: true, key: 3, width: 2, position: 'outside', corners: 'square' });
    expect(outlineControl(styled)).toMatchObject({ on: true, styled: true, key: 3, width: 2 });
    const plain = applyOutlineControl(styled, { on: true, width: 1 }, 1);
    expect([plain.outlineKey, plain.effects?.outline?.enabled]).toEqual([3, false]);
    expect(outlineControl(plain)).toMatchObject({ on: true, styled: false, key: 3 });
  });

  it('stays styled at width 1 while other effects are on, and takes the current colour when none is chosen', () => {
    const withShadow: ObjectEffects = { shadow: { enabled: true, key: 2, direction: 'se', distance: 1, soft: false, softKey: 0 } };
    const on = applyOutlineControl(spec(null, withShadow), { on: true }, 5);
    expect([on.outlineKey, on.effects?.outline?.enabled, on.effects?.outline?.key, on.effects?.shadow?.enabled]).toEqual([null, true, 5, true]);
  });

  it('turning it off clears both forms but remembers the styled shape', () => {
    const styled = applyOutlineControl(spec(null), { on: true, key: 4, width: 3, position: 'center' }, 1);
    const off = applyOutlineControl(styled, { on: false }, 1);
    expect(outlineControl(off)).toEqual({ on: false, styled: false, key: 4, width: 3, position: 'center', corners: 'square' });
    expect(outlineControl(applyOutlineControl(off, { on: true }, 1))).toMatchObject({ on: true, styled: true, width: 3, position: 'center' });
  });

  it('effects turned on move a plain outline into the effects', () => {
    const moved = movePlainOutlineIntoEffects(spec(6, { innerShading: { enabled: true, highlightKey: 1, shadeKey: 2 } }));
    expect([moved.outlineKey, moved.effects?.outline]).toEqual([null, { enabled: true, key: 6, width: 1, position: 'outside', corners: 'square' }]);
  });
});

describe('the draft box', () => {
  it.each([
    { size: 7, aspect: 1, turns: 0, want: { cols: 14, rows: 7 } },
    { size: 7, aspect: 2, turns: 0, want: { cols: 7, rows: 7 } },
    { size: 1, aspect: 1, turns: 0, want: { cols: 4, rows: 1 } },
    { size: 7, aspect: 1, turns: 3, want: { cols: 7, rows: 14 } },
  ])('empty at size $size, aspect $aspect, $turns quarter turns', ({ size, aspect, turns, want }) => {
    expect(emptyTextBox(size, aspect, turns)).toEqual(want);
  });

  it('corner handles take presses within 12 px, 22 for touch', () => {
    const frame = { left: 100, top: 100, right: 300, bottom: 200 };
    expect(cornerHandleAt({ x: 108, y: 108 }, frame, false)).toBe('nw');
    expect(cornerHandleAt({ x: 115, y: 100 }, frame, false)).toBeNull();
    expect(cornerHandleAt({ x: 315, y: 200 }, frame, true)).toBe('se');
  });
});

describe('the word a double press selects', () => {
  it.each([
    { text: 'Happy birthday, Ann', index: 8, want: [6, 14] },
    { text: 'Happy birthday, Ann', index: 14, want: [14, 14] },
    { text: "Ann's day", index: 1, want: [0, 5] },
    { text: 'x', index: 9, want: [1, 1] },
  ])('in "$text" at $index, by the fallback rule', ({ text, index, want }) => {
    expect(wordAt(text, index, null)).toEqual(want);
  });

  it('by the platform segmenter when there is one', () => {
    expect(wordAt('Happy birthday, Ann', 8)).toEqual([6, 14]);
  });
});

describe('the download size of "Get {name} · {size}"', () => {
  it.each([
    { bytes: 1_048_576, want: '1.0 MB' },
    { bytes: 1_500_000, want: '1.4 MB' },
    { bytes: 1_048_575, want: '1024 KB' },
    { bytes: 10, want: '1 KB' },
    { bytes: null, want: null },
  ])('$bytes bytes', ({ bytes, want }) => {
    const size = downloadSize(bytes);
    expect(size && t(size.key, size.vars)).toBe(want);
  });
});
