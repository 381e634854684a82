// The anchor "fill a 4,000,000-square region": the median of three whole-chart
// fills of an empty 2000 × 2000 chart in the editor, measured in the same run.
import { ChartDocument, createPattern } from '../src/core';
import { EditorController } from '../src/editor';
import { createLookup, mergeTables, shellStrings } from '../src/strings';
import { editorStrings } from '../src/strings/en-editor';
import { medianMs } from './anchor';

export function fillAnchorMs(): number {
  const t = createLookup(mergeTables(editorStrings, shellStrings));
  const palette = [1, 2, 3].map((key, order) => ({ key, name: `c${key}`, abbrev: '', rgb: { r: key * 60, g: 0, b: 0 }, symbolId: '', order }));
  const doc = new ChartDocument(createPattern({ craft: 'graphghan', cols: 2000, rows: 2000, palette }));
  const ctl = new EditorController(doc, {
    doc, docId: 'bench', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: false, showToast: () => {},
  }, { requestFrame: () => {} });
  ctl.connect();
  let key = 2;
  return medianMs(() => {
    key = key === 2 ? 3 : 2;
    ctl.selectColor(key);
    ctl.fillAt(0, 0, false);
  }, 3);
}
