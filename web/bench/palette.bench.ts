// Palette work on the big chart (2000 × 2000 squares, five layers) with the
// most colours a palette holds: clearing the unused ones, moving one, and one
// step that changes thousands of colours, through the editor as a person's
// commands run it.
import { bench, describe } from 'vitest';
import { extensionEdit, updatePaletteEntry } from '../src/core';
import { EditorController } from '../src/editor';
import { clearUnused, COLORWAYS_KEY, moveColor } from '../src/editor/palette-ops';
import { createLookup, mergeTables, shellStrings } from '../src/strings';
import { editorStrings } from '../src/strings/en-editor';
import { layeredCheckerboard } from './layered-checkerboard';

const t = createLookup(mergeTables(editorStrings, shellStrings));
const MOST_COLORS = 65534;

function editor(colors: number): EditorController {
  const doc = layeredCheckerboard(colors);
  const ctl = new EditorController(doc, {
    doc, docId: 'bench', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: false,
    showToast: () => {},
  }, { requestFrame: () => {} });
  ctl.connect();
  return ctl;
}

// Measured once: clearing the unused colours (all but the 56 the layers use) and undoing it.
{
  const ctl = editor(MOST_COLORS);
  const t0 = performance.now();
  const removed = clearUnused(ctl);
  const t1 = performance.now();
  ctl.undo();
  const t2 = performance.now();
  console.log(`[bench] clear ${removed} unused of ${MOST_COLORS} colours on a 2000 × 2000 chart of 5 layers: ${(t1 - t0).toFixed(0)} ms, undo ${(t2 - t1).toFixed(0)} ms`);
}

// Measured once: the same with a colorway that dresses every colour, which each cleared colour leaves too.
{
  const ctl = editor(MOST_COLORS);
  const colors = Object.fromEntries(ctl.doc.pattern.palette.map((e) => [String(e.key), { name: `Other ${e.key}` }]));
  ctl.doc.execute(extensionEdit('seed', 'Seed', () => ({ [COLORWAYS_KEY]: { colorways: [{ name: 'Autumn', colors }] } })));
  const t0 = performance.now();
  const removed = clearUnused(ctl);
  const t1 = performance.now();
  console.log(`[bench] clear ${removed} unused of ${MOST_COLORS} colours, each in a colorway: ${(t1 - t0).toFixed(0)} ms`);
}

describe(`${MOST_COLORS} colours on a 2000 × 2000 chart of 5 layers`, () => {
  const ctl = editor(MOST_COLORS);
  let step: 1 | -1 = 1;
  bench('move a colour one place', () => {
    moveColor(ctl, 100, step);
    step = step === 1 ? -1 : 1;
  }, { iterations: 5 });
  let blue = 0;
  bench('one step changing 500 colours one by one', () => {
    blue = (blue + 1) % 256;
    ctl.run('Recolor', 'recolor', () => {
      for (let k = 1; k <= 500; k++) ctl.doc.execute(updatePaletteEntry(k, { rgb: { r: k % 256, g: k >> 8, b: blue } }));
    });
  }, { iterations: 3 });
});
