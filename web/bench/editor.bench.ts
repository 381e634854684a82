import { bench, describe } from 'vitest';
import { ChartDocument, createPattern } from '../src/core';
import { EditorController } from '../src/editor';
import { createLookup, mergeTables, shellStrings } from '../src/strings';
import { editorStrings } from '../src/strings/en-editor';

const t = createLookup(mergeTables(editorStrings, shellStrings));
const palette = [1, 2, 3].map((key, order) => ({ key, name: `c${key}`, abbrev: '', rgb: { r: key * 60, g: 0, b: 0 }, symbolId: '', order }));

/** An editor on an empty 2000 × 2000 chart (4,000,000 squares), no canvas. */
function editor(): EditorController {
  const doc = new ChartDocument(createPattern({ craft: 'graphghan', cols: 2000, rows: 2000, palette }));
  const ctl = new EditorController(doc, {
    doc, docId: 'bench', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: false,
    showToast: () => {},
  }, { requestFrame: () => {} });
  ctl.connect();
  return ctl;
}

// One fill of the whole empty chart, measured once: time, peak memory and history entries.
{
  const ctl = editor();
  const collect = (globalThis as { gc?: () => void }).gc;
  collect?.();
  const usage = () => process.memoryUsage().heapUsed + process.memoryUsage().arrayBuffers;
  const before = usage();
  const peakBefore = process.resourceUsage().maxRSS;
  const t0 = performance.now();
  ctl.selectColor(2);
  ctl.fillAt(1000, 1000, false);
  const ms = performance.now() - t0;
  const peakGrowth = (process.resourceUsage().maxRSS - peakBefore) * 1024;
  collect?.();
  const retained = usage() - before;
  const how = collect ? '' : ' (run with NODE_OPTIONS=--expose-gc for figures without garbage)';
  console.log(
    `[bench] fill of a 4,000,000-square region: ${ms.toFixed(0)} ms, peak memory +${Math.round(peakGrowth / 1048576)} MiB, ` +
      `retained ${Math.round(retained / 1048576)} MiB, ${ctl.doc.history.entries.length} history entry ("${ctl.doc.history.entries[0]?.label}")${how}`,
  );
}

describe('fill on a 2000 × 2000 chart', () => {
  const ctl = editor();
  let key = 2;
  bench('fill a 4,000,000-square region', () => {
    key = key === 2 ? 3 : 2;
    ctl.selectColor(key);
    ctl.fillAt(0, 0, false);
  }, { iterations: 5 });
});
