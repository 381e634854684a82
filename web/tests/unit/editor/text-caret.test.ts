import { describe, expect, it } from 'vitest';
import { stitchFonts } from '../../../src/lettering';
import { currentDraft, draftDragSession } from '../../../src/editor/drafts';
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

    const turned = wordsRig('HELLO', { quarterTurns: 1 });
    expect(caretAtPoint(turned.r.ctl, turned.box.col, turned.box.row)).toBeNull();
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
