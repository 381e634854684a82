// Outline lettering and font measuring with the whole of DejaVu Sans: a line
// of words at a small size (automatic edges search against the fine
// reference) and at a large one, and measuring a font as the worker does.
import { readFileSync } from 'node:fs';
import { bench, describe } from 'vitest';
import { measureFace } from '../src/fonts/measureFont';
import { loadFontParser } from '../src/fonts/fontFile';
import { openOutlineFont } from '../src/fonts/outlineFont';
import { PLAIN_LETTERING, renderLettering } from '../src/fonts/renderLettering';

// The font reader is loaded on demand in the program; here once, first.
await loadFontParser();
const face = openOutlineFont(new Uint8Array(readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')), { id: 'bench' });
const source = { kind: 'outline', face } as const;
const words = 'Happy Birthday, Grandma! Love from all 12';
const grid = { cellAspect: 1 };
const anchor = { col: 0, row: 0 };

describe('lettering', () => {
  bench(`renderLettering, ${words.length} characters at 9 rows, automatic edges`, () => {
    renderLettering(source, { ...PLAIN_LETTERING, text: words, sizeRows: 9, key: 1 }, grid, anchor);
  });
  bench(`renderLettering, ${words.length} characters at 60 rows`, () => {
    renderLettering(source, { ...PLAIN_LETTERING, text: words, sizeRows: 60, key: 1 }, grid, anchor);
  });
  bench('measuring a font (capitals and digits, sizes 5 to 24)', () => {
    measureFace(face);
  }, { iterations: 3 });
});
