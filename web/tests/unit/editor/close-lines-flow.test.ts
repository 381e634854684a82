import { describe, expect, it } from 'vitest';
import { createPattern, backstitchOf, setCells, type CraftId } from '../../../src/core';
import { applyCloseLines, closeLinesPreviewScreen, reviewOf, startCloseLines, updateCloseLines } from '../../../src/editor/tools/close-lines';
import { cellsOf, rig } from './harness';

const BROKEN = ['2222222222', '2111121112', '2222222222'];

function drawn(rows: string[], craft: CraftId, colors: [number, number, number][] = [[20, 20, 20], [240, 240, 240]]) {
  const pattern = createPattern({
    craft, cols: rows[0]!.length, rows: rows.length, id: 'chart', now: new Date(0),
    palette: colors.map(([r, g, b], i) => ({ key: i + 1, name: `c${i + 1}`, abbrev: String.fromCharCode(65 + i), rgb: { r, g, b }, symbolId: '', order: i })),
  });
  rows.forEach((line, r) => [...line].forEach((ch, c) => { pattern.cells[r * line.length + c] = Number(ch); }));
  return pattern;
}

describe('close lines in the editor', () => {
  it('previews the bridged gap, applies it as one "Close lines" edit, and undo puts the break back', () => {
    const r = rig({ pattern: drawn(BROKEN, 'graphghan') });
    const before = cellsOf(r.doc);
    expect(startCloseLines(r.ctl)).toBe(true);
    const review = reviewOf(r.ctl)!;
    expect(review.mode).toBe('cells');
    expect(closeLinesPreviewScreen(r.ctl)).toBeNull();
    expect(review.plan?.changes).toEqual([{ index: 15, from: 2, to: 1 }]);
    expect(r.renderer.calls.at(-1)).toMatch(/^stroke/);
    expect(applyCloseLines(r.ctl)).toBe(true);
    expect(r.labels()).toEqual(['Close lines']);
    expect(cellsOf(r.doc)[15]).toBe(1);
    expect(reviewOf(r.ctl)).toBeNull();
    r.ctl.undo();
    expect(cellsOf(r.doc)).toEqual(before);
  });

  it('closes with the chart-changed message when a square changes under the review, writing nothing', () => {
    const r = rig({ pattern: drawn(BROKEN, 'graphghan') });
    startCloseLines(r.ctl);
    r.ctl.perform(setCells([0], 1), 'Draw');
    expect(reviewOf(r.ctl)).toBeNull();
    expect(r.toasts.at(-1)?.message).toBe('The chart changed. Open Close lines again to preview it.');
    expect(applyCloseLines(r.ctl)).toBe(false);
  });

  it('on cross stitch traces backstitch lines, and refuses them while no colour contrasts with the outline', () => {
    const plain = rig({ pattern: drawn(BROKEN, 'crossStitch', [[20, 20, 20], [30, 30, 30]]) });
    startCloseLines(plain.ctl);
    expect(reviewOf(plain.ctl)?.mode).toBe('backstitch');
    expect(applyCloseLines(plain.ctl)).toBe(false);
    expect(plain.toasts.at(-1)?.message).toBe('Add a contrasting color to the palette to outline with backstitch.');
    expect(reviewOf(plain.ctl)).not.toBeNull();

    const r = rig({ pattern: drawn(BROKEN, 'crossStitch') });
    startCloseLines(r.ctl);
    updateCloseLines(r.ctl, { outlineKey: 1 });
    const lines = reviewOf(r.ctl)!.plan!.lines;
    expect(lines.length).toBeGreaterThan(0);
    // The preview follows the view: squares of 10 px, line ends on half squares, then scrolled by 20 px.
    const drawnAt = (dx: number) => lines.map((l) => `M${l.x0 * 5 + dx} ${l.y0 * 5}L${l.x1 * 5 + dx} ${l.y1 * 5}`).join('');
    expect(closeLinesPreviewScreen(r.ctl)?.path).toBe(drawnAt(0));
    r.renderer.setViewport({ originX: 20 });
    expect(closeLinesPreviewScreen(r.ctl)?.path).toBe(drawnAt(20));
    expect(applyCloseLines(r.ctl)).toBe(true);
    expect(closeLinesPreviewScreen(r.ctl)).toBeNull();
    expect(r.labels()).toEqual(['Close lines']);
    expect(backstitchOf(r.doc.pattern).lines()).toHaveLength(lines.length);
  });

  it('Escape cancels the review', () => {
    const r = rig({ pattern: drawn(BROKEN, 'graphghan') });
    startCloseLines(r.ctl);
    expect(r.ctl.escape()).toBe(true);
    expect(reviewOf(r.ctl)).toBeNull();
  });
});
