// The print page plan and painter in Node: a cross-stitch chart in 60
// colours with symbols, laid out with the default settings, then painted and
// written to PDF at 10, 20 and 40 chart pages. Time, memory kept and file
// size; time per page should stay flat as pages grow (goal: 40 pages in 2 s).
import { bench, describe } from 'vitest';
import { deflateSync } from 'node:zlib';
import { createPattern, type PaletteEntry } from '../src/core';
import { CHART_SYMBOLS } from '../src/render/symbols';
import { exportPrintPdf } from '../src/print/export-print-pdf';
import { paintPrintPage } from '../src/print/paint-print-page';
import { layoutPrintDocument, type PrintDocument } from '../src/print/print-document';
import { printInfo } from '../src/print/print-info';
import { defaultPrintSettings } from '../src/print/print-settings';
import { englishPrintTranslator, printWording } from '../src/print/print-wording';
import { medianMsAsync } from './anchor';
import { benchPrintFonts } from './print-bench-fonts';
import { usedAfterGc } from './gc';

const fonts = benchPrintFonts();
const translator = englishPrintTranslator();
const wording = printWording(translator);
const COLOURS = 60;
const CHART_ONLY = { cover: false, notes: false, materials: false, chart: true, instructions: false, terms: false };

function chart(pagesAcross: number, pagesDown: number) {
  const palette: PaletteEntry[] = Array.from({ length: COLOURS }, (_, i) => ({
    key: i + 1, name: `Colour ${i + 1}`, abbrev: '', rgb: { r: (i * 53) % 256, g: (i * 97) % 256, b: (i * 181) % 256 },
    symbolId: CHART_SYMBOLS[i % CHART_SYMBOLS.length]!.id, order: i,
  }));
  // Sized from one page's capacity at the default 2.5 mm cells.
  const probe = layout(createPattern({ craft: 'crossStitch', cols: 1000, rows: 1000, palette }));
  const { capCols, capRows, overlapCols, overlapRows } = probe.pagination;
  const cols = pagesAcross * (capCols - overlapCols) + overlapCols;
  const rows = pagesDown * (capRows - overlapRows) + overlapRows;
  const pattern = createPattern({ craft: 'crossStitch', cols, rows, palette });
  for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = 1 + ((i * 7 + Math.floor(i / cols) * 13) % COLOURS);
  return pattern;
}

function layout(pattern: ReturnType<typeof createPattern>): PrintDocument {
  return layoutPrintDocument({
    pattern, settings: { ...defaultPrintSettings('crossStitch', 'en-US'), sections: CHART_ONLY }, fonts, wording, info: printInfo(translator, pattern),
  });
}

// In the program the page streams go through the web engine's own compressor (native zlib behind
// CompressionStream); Node's zlib is the same native code, so it stands in for it here.
const write = (document: PrintDocument) => exportPrintPdf({ ...document, title: 'Bench', designer: '', pageCount: document.pages.length }, {
  paint: (d, i, s) => paintPrintPage(d, i, s), info: { creationDate: new Date(0) }, deflate: (d) => new Uint8Array(deflateSync(d)),
});

const SIZES: [number, number][] = [[2, 5], [4, 5], [5, 8]];
console.log('Print pages: layout, paint and PDF of a 60-colour cross-stitch chart with symbols (Node)');
for (const [across, down] of SIZES) {
  const pattern = chart(across, down);
  const before = usedAfterGc();
  const t0 = performance.now();
  const document = layout(pattern);
  const layoutMs = performance.now() - t0;
  const bytes = await write(document);
  const peak = usedAfterGc() - before;
  const ms = await medianMsAsync(async () => { await write(layout(pattern)); }, 3);
  const pages = document.pages.length;
  console.log(`  ${pages} pages (${pattern.grid.cols} × ${pattern.grid.rows}): layout ${layoutMs.toFixed(1)} ms, all ${ms.toFixed(0)} ms (${(ms / pages).toFixed(1)} ms a page), ${(peak / 2 ** 20).toFixed(1)} MB kept, ${(bytes.length / 1024).toFixed(0)} KiB`);
}

describe('print pages', () => {
  const forty = chart(5, 8);
  bench('layout, paint and write 40 chart pages', async () => { await write(layout(forty)); }, { iterations: 3 });
});
