import { describe, expect, it } from 'vitest';
import { stitchFonts } from '../../../src/lettering';
import { currentDraft, moveDraft } from '../../../src/editor/drafts';
import { textTurnSession, turnTextByKey, turnTextTo } from '../../../src/editor/text-frame';
import { startTextDraft, stepText, textSpecOf, textStepCounts } from '../../../src/editor/text-place';
import { chart, rig } from './harness';

const block = stitchFonts.list.find((f) => f.height === 7)!;

function wordsRig() {
  const r = rig({ pattern: chart({ craft: 'crossStitch', cols: 80, rows: 80 }) });
  r.ctl.store.set({ tool: 'text', textSpec: { ...r.ctl.store.get().textSpec, alphabetId: block.id, text: 'HELLO', key: r.doc.pattern.palette[0]!.key, sizeRows: 7 } });
  startTextDraft(r.ctl, { col: 20, row: 30 });
  return r;
}

const middle = (r: ReturnType<typeof rig>) => {
  const d = currentDraft(r.ctl)!;
  return { col: d.col + d.stamp.cols / 2, row: d.row + d.stamp.rows / 2, cols: d.stamp.cols, rows: d.stamp.rows };
};

describe('turning a text draft', () => {
  it('turns about the middle of the words as they were when the turn began, through every quarter and back', () => {
    const r = wordsRig();
    const start = middle(r);
    for (const degrees of [90, 180, 270, 360]) {
      turnTextTo(r.ctl, degrees);
      const now = middle(r);
      expect(Math.abs(now.col - start.col) <= 0.5 && Math.abs(now.row - start.row) <= 0.5, `${degrees}°: ${JSON.stringify(now)}`).toBe(true);
    }
    expect([middle(r).cols, middle(r).rows]).toEqual([start.cols, start.rows]);
    expect([textSpecOf(r.ctl).quarterTurns, textSpecOf(r.ctl).angle]).toEqual([0, 0]);
    // A drag lets the pivot go: the next turn is about the words where they now are.
    moveDraft(r.ctl, currentDraft(r.ctl)!.col + 10, currentDraft(r.ctl)!.row);
    const moved = middle(r);
    turnTextTo(r.ctl, 90);
    expect(Math.abs(middle(r).col - moved.col)).toBeLessThanOrEqual(0.5);
  });

  it('a drag of the handle is one text step and cancelling puts the angle back; keys turn by 1° or 15°', () => {
    const r = wordsRig();
    const session = textTurnSession(r.ctl);
    for (const deg of [10, 25, 40]) session.to(deg);
    expect([textSpecOf(r.ctl).angle, textStepCounts(r.ctl).undo]).toEqual([40, 1]);
    stepText(r.ctl, 'undo');
    expect(textSpecOf(r.ctl).angle).toBe(0);

    const cancelled = textTurnSession(r.ctl);
    cancelled.to(-100);
    cancelled.cancel();
    expect([textSpecOf(r.ctl).quarterTurns, textSpecOf(r.ctl).angle]).toEqual([0, 0]);

    const turns: [string, boolean, [number, number]][] = [
      ['ArrowRight', false, [0, 1]], ['ArrowUp', true, [0, 16]], ['ArrowLeft', true, [0, 1]], ['ArrowDown', false, [0, 0]], ['ArrowDown', false, [0, -1]],
    ];
    for (const [key, shift, want] of turns) {
      expect(turnTextByKey(r.ctl, key, shift)).toBe(true);
      expect([textSpecOf(r.ctl).quarterTurns, textSpecOf(r.ctl).angle]).toEqual(want);
    }
    expect(turnTextByKey(r.ctl, 'a', false)).toBe(false);
  });
});
