// A guard for commands added later: on the largest chart with five layers, no
// command's state check (enabled, visible, checked, why disabled) may copy or
// read the whole grid. The chart core counts its whole-grid copies and scans;
// the test reads that count, never a timer.
import { describe, expect, it } from 'vitest';
import type { CommandRecord } from '../../../src/commands';
import { addLayer, gridWorkOf, layerStackOf, noStitchMark, setCells, type Pattern } from '../../../src/core';
import { editorCommands } from '../../../src/editor';
import { chart, rig } from './harness';

/** Every state check of every command, each called once. */
function checkAll(list: readonly CommandRecord[]): void {
  for (const c of list) {
    c.isEnabled?.();
    c.isVisible?.();
    c.isChecked?.();
    c.disabledReasonKey?.();
  }
}

/** Whole-grid copies and scans counted on the chart and on its layer stack. */
const work = (pattern: Pattern) => {
  const chart = gridWorkOf(pattern);
  const stack = layerStackOf(pattern)?.work;
  return chart.copies + chart.scans + (stack && stack !== chart ? stack.copies + stack.scans : 0);
};

describe('command state checks on a 2000 × 2000 chart with 5 layers', () => {
  it.each([
    { craft: 'graphghan' as const, layers: 5 },
    { craft: 'crossStitch' as const, layers: 5 },
    { craft: 'crossStitch' as const, layers: 1 },
  ])('$craft with $layers layer(s): no state check copies or scans the grid after an edit', ({ craft, layers }) => {
    const r = rig({ pattern: chart({ craft, cols: 2000, rows: 2000, keys: [1, 2, 3] }) });
    for (let n = 1; n < layers; n++) r.doc.execute(addLayer());
    const list = editorCommands(r.ctl, { isCanvasFocused: () => true, panelForm: () => 'docked' });
    // Opening may count the chart once; every later state check must come from what is kept.
    checkAll(list);
    const edits = [
      () => r.doc.execute(setCells(Array.from({ length: 40 }, (_, i) => 1000 * 2000 + i), 2)),
      () => r.doc.execute(noStitchMark([5, 6, 7])),
      () => r.doc.execute(setCells([3 * 2000 + 3], 0)),
      () => r.doc.undo(),
    ];
    for (const edit of edits) {
      edit();
      const before = work(r.doc.pattern);
      checkAll(list);
      checkAll(list);
      expect(work(r.doc.pattern) - before, 'grid copies and scans made by command state checks').toBe(0);
    }
    expect(layerStackOf(r.doc.pattern)?.layers.length ?? 1).toBe(layers);
  });
});
