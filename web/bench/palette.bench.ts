// Palette work on the big chart (2000 × 2000 squares, five layers) with the
// most colours a palette holds: clearing the unused ones, moving one, and one
// step that changes thousands of colours, through the editor as a person's
// commands run it.
import { bench, describe } from 'vitest';
import { extensionEdit, orderedPalette, updatePaletteEntry } from '../src/core';
import { buildYarnLibrary, nearestShades, nearestShadesInLine } from '../src/yarn';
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

// Measured once: every colour of the most a palette holds matched to a line of 300 shades, one colour at a
// time as before and in one pass; and the display-order sort the palette strip now keeps between renders.
{
  const hex = (i: number) => `#${((i * 2654435761) >>> 8 & 0xffffff).toString(16).padStart(6, '0').toUpperCase()}`;
  const library = buildYarnLibrary([{ id: 'bench', brand: 'B', line: 'Bench', weight: 4, shades: Array.from({ length: 300 }, (_, i) => [`Shade ${i}`, String(i + 1), hex(i), '']) }]);
  const line = library.findLine('bench')!;
  const ctl = editor(MOST_COLORS);
  const colors = orderedPalette(ctl.doc.pattern).map((e) => e.rgb);
  const t0 = performance.now();
  const each = colors.map((c) => nearestShades(c, line.id, line.weight, 1, library)[0]?.shade ?? null);
  const t1 = performance.now();
  const once = nearestShadesInLine(colors, line);
  const t2 = performance.now();
  orderedPalette(ctl.doc.pattern);
  const t3 = performance.now();
  const same = each.every((s, i) => s === once[i]);
  console.log(`[bench] match ${colors.length} colours to a line of ${line.matchable.length} shades: one at a time ${(t1 - t0).toFixed(0)} ms, one pass ${(t2 - t1).toFixed(0)} ms (same answers: ${same}); display-order sort ${(t3 - t2).toFixed(1)} ms`);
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
