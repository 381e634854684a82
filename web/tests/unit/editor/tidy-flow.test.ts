import { describe, expect, it } from 'vitest';
import { createPattern, flipH, LetteringMarks, letteringMarksValue, LETTERING_MARKS_KEY, selectRect, setCells } from '../../../src/core';
import { applyEnhanceReview, putBackEnhancePlace, setEnhanceStrength, startEnhance, tidyReviewOf } from '../../../src/editor/tools/tidy-review';
import { startCloseLines } from '../../../src/editor/tools/close-lines';
import { setEnhanceKeepDetails } from '../../../src/editor/tools/tidy-review';
import { KEPT_DETAILS_KEY, keptDetailsRecord } from '../../../src/chart-tools';
import { cellsOf, rig } from './harness';

function drawn(rows: string[]) {
  const pattern = createPattern({
    craft: 'graphghan', cols: rows[0]!.length, rows: rows.length, id: 'chart', now: new Date(0),
    palette: [[30, 60, 200], [210, 30, 30], [35, 62, 198]].map(([r, g, b], i) => ({ key: i + 1, name: ['Blue', 'Red', 'Navy'][i]!, abbrev: 'ABC'[i]!, rgb: { r: r!, g: g!, b: b! }, symbolId: '', order: i })),
  });
  rows.forEach((line, r) => [...line].forEach((ch, c) => { pattern.cells[r * line.length + c] = Number(ch); }));
  return pattern;
}

const SPECKS = ['1111111111111111', '1111111111111111', '2223232222222322', '1111111111111111'];

describe('tidy rows and colors in the editor', () => {
  it('reviews the specks with their places, applies them as one edit with its toast, and undo restores the chart', () => {
    const r = rig({ pattern: drawn(SPECKS) });
    const before = cellsOf(r.doc);
    startEnhance(r.ctl);
    const review = tidyReviewOf(r.ctl)!;
    expect(review.plan.indices.length).toBe(4);
    expect(review.place).toBe(0);
    expect(applyEnhanceReview(r.ctl)).toBe(true);
    expect(r.labels()).toEqual(['Tidied rows and colors']);
    expect(r.toasts.at(-1)?.message).toMatch(/^Tidied\. /);
    r.ctl.undo();
    expect(cellsOf(r.doc)).toEqual(before);
  });

  it('leaves lettering alone and counts the lettering squares inside what it tidies', () => {
    const lettered = () => {
      const pattern = drawn(SPECKS);
      const marks = new LetteringMarks();
      marks.add([2 * 16 + 3, 2 * 16 + 5], 'block7', 'L1', 3);
      pattern.extensions[LETTERING_MARKS_KEY] = letteringMarksValue(marks, 16, 4);
      return pattern;
    };
    const plain = rig({ pattern: drawn(SPECKS) });
    startEnhance(plain.ctl);
    expect([...tidyReviewOf(plain.ctl)!.plan.indices]).toEqual(expect.arrayContaining([35, 37]));
    expect(tidyReviewOf(plain.ctl)!.lettering).toBe(0);

    const r = rig({ pattern: lettered() });
    startEnhance(r.ctl);
    const review = tidyReviewOf(r.ctl)!;
    expect(review.plan.indices).not.toContain(35);
    expect(review.plan.indices).not.toContain(37);
    expect(review.lettering).toBe(2);
    expect(r.ctl.t('tidy.letteringLeftOut', { count: 2 })).toBe('2 squares of lettering were left out of this.');

    const scoped = rig({ pattern: lettered() });
    scoped.doc.setSelection(selectRect(0, 0, 4, 3, 16, 4));
    startEnhance(scoped.ctl);
    expect(tidyReviewOf(scoped.ctl)!.lettering).toBe(1);
  });

  it('"Not this one" plans again with the place\'s box locked', () => {
    const r = rig({ pattern: drawn(SPECKS) });
    startEnhance(r.ctl);
    const first = tidyReviewOf(r.ctl)!.plan.places[0]!;
    putBackEnhancePlace(r.ctl);
    const again = tidyReviewOf(r.ctl)!;
    expect(again.putBack).toEqual([first]);
    const cols = 16;
    for (const i of again.plan.indices) {
      const c = i % cols;
      const row = Math.floor(i / cols);
      expect(c >= first.col && c < first.col + first.cols && row >= first.row && row < first.row + first.rows).toBe(false);
    }
  });

  it('writes nothing when the chart changed before Apply, and says so', () => {
    const r = rig({ pattern: drawn(SPECKS) });
    startEnhance(r.ctl);
    r.ctl.perform(setCells([0], 2), 'Draw');
    expect(applyEnhanceReview(r.ctl)).toBe(false);
    expect(r.labels()).toEqual(['Draw']);
    expect(r.toasts.at(-1)?.message).toBe('Your chart changed while Tidy rows and colors was looking. Nothing was written — press Tidy rows and colors again.');
  });

  it('a stronger strength plans again; close lines starting closes the review', () => {
    const r = rig({ pattern: drawn(SPECKS) });
    startEnhance(r.ctl);
    const gentle = tidyReviewOf(r.ctl)!.plan;
    setEnhanceStrength(r.ctl, 'medium');
    expect(r.ctl.store.get().enhanceStrength).toBe('medium');
    expect(tidyReviewOf(r.ctl)!.plan).not.toBe(gentle);
    expect(tidyReviewOf(r.ctl)!.plan.id).toBeGreaterThan(gentle.id);
    startCloseLines(r.ctl);
    expect(tidyReviewOf(r.ctl)).toBeNull();
  });

  it('choosing another tool closes it with "Open it again", which brings it back while the chart is unchanged', () => {
    const r = rig({ pattern: drawn(SPECKS) });
    startEnhance(r.ctl);
    r.ctl.setTool('fill');
    expect(tidyReviewOf(r.ctl)).toBeNull();
    const toast = r.toasts.at(-1)!;
    expect(toast.message).toBe('Tidy rows and colors closed');
    expect(toast.action?.label).toBe('Open it again');
    toast.action!.run();
    expect(tidyReviewOf(r.ctl)).not.toBeNull();
  });

  it('"Leave kept details alone" locks the photo\'s kept squares, counts those in scope, and switching it off plans them in again', () => {
    const withKept = (record: unknown) => {
      const pattern = drawn(SPECKS);
      pattern.extensions[KEPT_DETAILS_KEY] = record;
      return pattern;
    };
    const mask = new Uint8Array(64);
    mask[2 * 16 + 3] = 1; // a speck
    mask[2 * 16 + 5] = 1; // another speck
    mask[0] = 1; // a blue square tidy leaves anyway
    const r = rig({ pattern: withKept(keptDetailsRecord(mask, 16, 4)) });
    startEnhance(r.ctl);
    let review = tidyReviewOf(r.ctl)!;
    expect(review.plan.indices).not.toContain(35);
    expect(review.plan.indices).not.toContain(37);
    expect(review.kept).toBe(3);
    expect(review.hasKept).toBe(true);
    expect(r.ctl.t('tidy.keptLeftAlone', { count: 3 })).toBe('Left the faces and details kept from the photo alone (3 squares).');

    setEnhanceKeepDetails(r.ctl, false);
    review = tidyReviewOf(r.ctl)!;
    expect([...review.plan.indices]).toEqual(expect.arrayContaining([35, 37]));
    expect(review.kept).toBe(0);
    expect(review.hasKept).toBe(true);

    // A selection counts only the kept squares inside it.
    const scoped = rig({ pattern: withKept(keptDetailsRecord(mask, 16, 4)) });
    scoped.doc.setSelection(selectRect(0, 0, 4, 3, 16, 4));
    startEnhance(scoped.ctl);
    expect(tidyReviewOf(scoped.ctl)!.kept).toBe(2);

    // A record for another grid, or one that cannot be read, locks nothing.
    for (const bad of [keptDetailsRecord(new Uint8Array(60).fill(1), 15, 4), { version: 1, cols: 16, rows: 4, cells: { e: 'rle1', d: [2, 64] } }, { __proto__: null, constructor: 1 }]) {
      const other = rig({ pattern: withKept(bad) });
      startEnhance(other.ctl);
      expect(tidyReviewOf(other.ctl)!.hasKept).toBe(false);
      expect([...tidyReviewOf(other.ctl)!.plan.indices]).toEqual(expect.arrayContaining([35, 37]));
    }
  });

  it('kept squares follow a flip of the chart: tidy leaves the specks where they went, and plans the one that was never kept', () => {
    const pattern = drawn(SPECKS);
    const mask = new Uint8Array(64);
    mask[2 * 16 + 3] = mask[2 * 16 + 5] = 1;
    pattern.extensions[KEPT_DETAILS_KEY] = keptDetailsRecord(mask, 16, 4);
    const r = rig({ pattern });
    r.doc.execute(flipH());
    startEnhance(r.ctl);
    const review = tidyReviewOf(r.ctl)!;
    expect(review.kept).toBe(2);
    expect(review.plan.indices).not.toContain(2 * 16 + 12);
    expect(review.plan.indices).not.toContain(2 * 16 + 10);
    expect(review.plan.indices).toContain(2 * 16 + 2);
  });
});
