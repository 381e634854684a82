// Border and text stamps: a border round the largest chart beside a plain
// typed-array write of the same squares (vitest prints the ratio within the
// group), and a stitch-font text stamp of cost 20,000 (the most made on the
// page before the stamps worker takes over) built inline.
import { bench, describe } from 'vitest';
import { buildBorder, buildStamp, DEFAULT_TEXT_SPEC, defaultBorderSpec, stampCost, stitchFonts, type RasterContext } from '../src/lettering';
import { findBorder } from '../src/motifs';

const SIDE = 2000;
const pattern = findBorder('ql.vine-and-leaf')!;
const reference = buildBorder(pattern, SIDE, SIDE, { key: 1, accentKey: 2, fit: 'crop' }).stamp.cells;
const written: number[] = [];
for (let i = 0; i < reference.length; i++) if (reference[i]) written.push(i);
const target = new Uint16Array(SIDE * SIDE);

describe('a border on 2000 × 2000', () => {
  bench('buildBorder (Vine & Leaf, fill the edge)', () => {
    buildBorder(pattern, SIDE, SIDE, { key: 1, accentKey: 2, fit: 'crop' });
  });
  bench(`plain typed-array write of the same ${written.length} squares`, () => {
    const cells = new Uint16Array(SIDE * SIDE);
    for (const i of written) cells[i] = reference[i]!;
    target[0] = cells[written[0]!]!;
  });
});

const ctx: RasterContext = {
  cols: 400, rows: 400, anchor: { col: 0, row: 0 }, selection: null, palette: [{ key: 1, rgb: { r: 0, g: 0, b: 0 } }],
  alphabet: null, outline: null, cellAspect: 1, offset: 'none',
};
// 20,000 = length × 14 × 14 with the words at 14 rows: 102 letters.
const text = 'STITCH '.repeat(15).slice(0, 102);
const spec = { ...DEFAULT_TEXT_SPEC, alphabetId: stitchFonts.defaultId, key: 1, sizeRows: 14, text };
if (stampCost(spec, ctx) < 19_000) throw new Error('the bench words cost less than meant');

describe('a text stamp of cost 20,000', () => {
  bench('built inline', () => {
    buildStamp(spec, ctx);
  });
  bench('border spec of the same cost, inline', () => {
    buildStamp({ ...defaultBorderSpec('ql.chain-link'), key: 1 }, { ...ctx, cols: 141, rows: 142 });
  });
});
