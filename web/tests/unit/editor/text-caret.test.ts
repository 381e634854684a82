import { describe, expect, it } from 'vitest';
import { stitchFonts } from '../../../src/lettering';
import { currentDraft, draftDragSession, setOutlineLookup } from '../../../src/editor/drafts';
import type { OutlineCommand, OutlineFace } from '../../../src/fonts';
import { caretAtPoint, onTextWords, wordsPressSession } from '../../../src/editor/text-frame';
import { startTextDraft } from '../../../src/editor/text-place';
import { chart, rig } from './harness';

const block = stitchFonts.list.find((f) => f.height === 7)!;

function wordsRig(text: string, extra: Record<string, unknown> = {}) {
  const r = rig({ pattern: chart({ craft: 'crossStitch', cols: 120, rows: 60 }) });
  r.ctl.store.set({ tool: 'text', textSpec: { ...r.ctl.store.get().textSpec, alphabetId: block.id, text, key: r.doc.pattern.palette[0]!.key, sizeRows: 7, ...extra } });
  startTextDraft(r.ctl, { col: 5, row: 5 });
  const d = currentDraft(r.ctl)!;
  return { r, box: { col: d.col, row: d.row, cols: d.stamp.cols, rows: d.stamp.rows } };
}

const noSession = { sample() {}, flush() {}, end() {}, cancel() {} };

describe('a press on the words', () => {
  it('puts the caret at the nearest stop of the line under it', () => {
    const { r, box } = wordsRig('HELLO\nHI');
    const top = box.row + 1, bottom = box.row + box.rows - 1;
    expect(caretAtPoint(r.ctl, box.col, top)).toBe(0);
    expect(caretAtPoint(r.ctl, box.col + box.cols, top)).toBe(5);
    expect(caretAtPoint(r.ctl, box.col, bottom)).toBe(6);
    const second = caretAtPoint(r.ctl, box.col + box.cols / 2, top)!;
    expect(second > 1 && second < 4).toBe(true);
    expect([onTextWords(r.ctl, box.col, box.row), onTextWords(r.ctl, box.col - 1, box.row)]).toEqual([true, false]);
  });

  it('a press that stays moves the caret; a double press selects the word; turned words leave the caret alone', () => {
    const { r, box } = wordsRig('HELLO THERE');
    const hit = { col: box.col + 1, row: box.row + 2, fx: 0.5, fy: 0.5 };
    const single = wordsPressSession(r.ctl, hit as never, noSession, false);
    single.end();
    expect(r.ctl.store.get().textCaret).toEqual({ start: 0, end: 0 });
    wordsPressSession(r.ctl, hit as never, noSession, true).end();
    expect(r.ctl.store.get().textCaret).toEqual({ start: 0, end: 5 });

    r.ctl.store.set({ textCaret: null });
    const dragged = wordsPressSession(r.ctl, hit as never, noSession, false);
    dragged.sample(hit.col + 3, hit.row, 0.5, 0.5, true, false);
    dragged.end();
    expect(r.ctl.store.get().textCaret).toBeNull();
  });

  // Where the start and the end of "HELLO" lie on the turned stamp's box (the engine turns clockwise).
  it.each([
    { quarterTurns: 1, start: [0.5, 0], end: [0.5, 1] },
    { quarterTurns: 2, start: [1, 0.5], end: [0, 0.5] },
    { quarterTurns: 3, start: [0.5, 1], end: [0.5, 0] },
  ])('on words in a stitch font turned $quarterTurns quarters, finds the stops where the turned letters are', ({ quarterTurns, start, end }) => {
    const { r, box } = wordsRig('HELLO', { quarterTurns });
    const at = ([fx, fy]: number[]) => caretAtPoint(r.ctl, box.col + fx! * box.cols, box.row + fy! * box.rows);
    expect([at(start), at(end)]).toEqual([0, 5]);
  });
});

describe('a press on words in an outline font', () => {
  // A face whose every character is a box 600 units wide, capitals 700 tall: at 7 rows, six squares a letter.
  const boxes: OutlineFace = {
    id: 'user:boxes', family: 'Boxes', unitsPerEm: 1000, capHeight: 700, descenderDepth: 0, grid: null, hasRealBold: false,
    hasChar: () => true,
    layoutLine(text) {
      const commands: OutlineCommand[] = [];
      const carets = [0];
      let pen = 0;
      for (const _ of text) {
        commands.push({ type: 'M', x: pen + 50, y: 0 }, { type: 'L', x: pen + 550, y: 0 }, { type: 'L', x: pen + 550, y: -700 }, { type: 'L', x: pen + 50, y: -700 });
        pen += 600;
        carets.push(pen);
      }
      return { commands, advance: pen, carets: text === '' ? [0, 0] : carets };
    },
  };
  function outlineRig(spec: Record<string, unknown>, cellAspect = 1) {
    const r = rig({ pattern: chart({ craft: 'crossStitch', cols: 160, rows: 120 }) });
    r.doc.pattern.grid.cellAspect = cellAspect;
    setOutlineLookup(r.ctl, (id) => ({ face: id === boxes.id ? boxes : null, loading: false }));
    r.ctl.store.set({ tool: 'text', textSpec: { ...r.ctl.store.get().textSpec, alphabetId: boxes.id, text: 'ABCD\nEF', key: r.doc.pattern.palette[0]!.key, sizeRows: 7, ...spec } });
    startTextDraft(r.ctl, { col: 60, row: 50 });
    return { r, anchor: currentDraft(r.ctl)!.anchor! };
  }
  // A point 13 rows across and 3 down from the anchor in the upright words (between C's start at 12 and its end at 18), and one on the second line.
  const turn = (x: number, y: number, degrees: number) => {
    const a = (degrees * Math.PI) / 180;
    return [x * Math.cos(a) - y * Math.sin(a), x * Math.sin(a) + y * Math.cos(a)] as const;
  };
  it.each([
    { name: 'upright', spec: {}, degrees: 0, aspect: 1 },
    { name: 'a quarter turn', spec: { quarterTurns: 1 }, degrees: 90, aspect: 1 },
    { name: 'turned 30°', spec: { angle: 30 }, degrees: 30, aspect: 1 },
    { name: 'turned a half and 20° more on squares twice as wide', spec: { quarterTurns: 2, angle: 20 }, degrees: 200, aspect: 2 },
  ])('finds the stop under the press: $name', ({ spec, degrees, aspect }) => {
    const { r, anchor } = outlineRig(spec, aspect);
    const press = (x: number, y: number) => {
      const [tx, ty] = turn(x, y, degrees);
      return caretAtPoint(r.ctl, anchor.col + tx / aspect, anchor.row + ty);
    };
    expect(press(13, 3)).toBe(2);
    expect(press(-4, 3)).toBe(0);
    expect(press(40, 3)).toBe(4);
    expect(press(7, 13)).toBe(6);
  });

  it('leaves the caret alone while the face is not loaded', () => {
    const { r, anchor } = outlineRig({});
    setOutlineLookup(r.ctl, () => ({ face: null, loading: true }));
    expect(caretAtPoint(r.ctl, anchor.col + 1, anchor.row + 1)).toBeNull();
  });
});

describe('a drag of the draft under a fast pointer', () => {
  // Chromium adds a predicted point ahead of a moving pointer; it may show, but the drag ends where the pointer is.
  it('lands where the last real sample was, not where the pointer was predicted to go', () => {
    const { r, box } = wordsRig('HI');
    const press = { col: box.col - 1, row: box.row + 2, fx: 0.5, fy: 0.5 };
    const drag = draftDragSession(r.ctl, press as never);
    drag.sample(press.col - 2, press.row - 1, 0.5, 0.5, true, false);
    drag.sample(press.col - 3, press.row - 1, 0.5, 0.5, true, true);
    drag.flush();
    drag.end();
    expect([currentDraft(r.ctl)!.col, currentDraft(r.ctl)!.row]).toEqual([box.col - 2, box.row - 1]);

    const { r: r2, box: box2 } = wordsRig('HELLO THERE');
    const hit = { col: box2.col + 1, row: box2.row + 2, fx: 0.5, fy: 0.5 };
    const still = wordsPressSession(r2.ctl, hit as never, noSession, false);
    still.sample(hit.col + 2, hit.row, 0.5, 0.5, true, true);
    still.end();
    expect(r2.ctl.store.get().textCaret).toEqual({ start: 0, end: 0 });
  });
});
