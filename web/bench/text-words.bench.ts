// Words on the chart: 400 characters at 200 rows in an outline font on the
// page thread beside the 41-character line of lettering.bench.ts (vitest
// prints the ratio within the group); and the font list opened with 1,000
// installed families beside sorting and filtering the same names in plain code.
import { readFileSync } from 'node:fs';
import { bench, describe } from 'vitest';
import { loadFontParser } from '../src/fonts/fontFile';
import { openOutlineFont } from '../src/fonts/outlineFont';
import { LetteringError, PLAIN_LETTERING, renderLettering } from '../src/fonts/renderLettering';
import { fontListEntries, fontListGroups, stitchFonts, type InstalledFamily } from '../src/lettering';

// The font reader is loaded on demand in the program; here once, first.
await loadFontParser();
const face = openOutlineFont(new Uint8Array(readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')), { id: 'bench' });
const source = { kind: 'outline', face } as const;
const line = 'Happy Birthday, Grandma! Love from all 12';
const longWords = `${line} `.repeat(10).slice(0, 400);
const grid = { cellAspect: 1 };
const anchor = { col: 0, row: 0 };

describe('400 characters at 200 rows in an outline font', () => {
  // On one line these words are wider than any chart: what is timed is how soon they are refused.
  bench('renderLettering, 400 characters at 200 rows (refused as larger than a chart)', () => {
    try {
      renderLettering(source, { ...PLAIN_LETTERING, text: longWords, sizeRows: 200, key: 1 }, grid, anchor);
    } catch (error) {
      if (!(error instanceof LetteringError)) throw error;
    }
  }, { iterations: 3 });
  bench(`renderLettering, the ${line.length}-character line at 60 rows`, () => {
    renderLettering(source, { ...PLAIN_LETTERING, text: line, sizeRows: 60, key: 1 }, grid, anchor);
  });
});

const kinds = ['sans', 'serif', 'display', 'script', 'mono'] as const;
const installed: InstalledFamily[] = Array.from({ length: 1000 }, (_, i) => ({
  id: `system:Family ${(i * 7919) % 1000}`, name: `Family ${(i * 7919) % 1000}`, kind: kinds[i % kinds.length], faces: 1 + (i % 8), minRows: 6 + (i % 20),
}));
const sources = { builtInStitch: stitchFonts.list, shipped: [], userStitch: [], userFiles: [], chartFiles: [], downloaded: [], installed };
const view = { favourites: [], recents: [], recentCount: 5, kind: 'serif' as const, filter: 'family 9', onlyClear: true, size: 12 };

describe('the font list with 1,000 installed families', () => {
  bench('fontListEntries and fontListGroups (kind, two filter words, clear at 12)', () => {
    fontListGroups(fontListEntries(sources), view);
  });
  bench('plain code: filter and sort the same names', () => {
    installed
      .filter((f) => f.kind === 'serif' && f.name.toLowerCase().includes('family') && f.name.toLowerCase().includes('9') && (f.minRows ?? 99) <= 12)
      .sort((a, b) => a.name.localeCompare(b.name));
  });
});
