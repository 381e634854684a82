// Buyer copies in Node: a 4-page chart (a cover and three chart pages of a
// crochet chart in 12 colours) laid out and written once per buyer with the
// buyer's mark, through the batch with an in-memory folder and log; copies
// per second. Then the leaked-copy check of one such copy.
import { bench, describe } from 'vitest';
import { deflateSync } from 'node:zlib';
import { createPattern, type PaletteEntry } from '../src/core';
import { runBuyerBatch, type BatchFiles } from '../src/print/buyers/batch';
import { prepareBuyerMark, type MarkPlan } from '../src/print/buyers/mark';
import { findBuyerMarkInPdf } from '../src/print/buyers/find-in-pdf';
import { exportPrintPdf } from '../src/print/export-print-pdf';
import { paintPrintPage } from '../src/print/paint-print-page';
import { layoutPrintDocument } from '../src/print/print-document';
import { printInfo } from '../src/print/print-info';
import { defaultPrintSettings } from '../src/print/print-settings';
import { englishPrintTranslator, printWording } from '../src/print/print-wording';
import { medianMsAsync } from './anchor';
import { benchPrintFonts } from './print-bench-fonts';

const fonts = benchPrintFonts();
const translator = englishPrintTranslator();
const wording = printWording(translator);
const palette: PaletteEntry[] = Array.from({ length: 12 }, (_, i) => ({
  key: i + 1, name: `Colour ${i + 1}`, abbrev: String.fromCharCode(65 + i), rgb: { r: (i * 53) % 256, g: (i * 97) % 256, b: (i * 181) % 256 }, symbolId: '', order: i,
}));
const pattern = createPattern({ craft: 'graphghan', cols: 100, rows: 120, palette });
for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = 1 + ((i * 7 + Math.floor(i / 100) * 13) % 12);
pattern.meta.title = 'Harbour Lights';
const settings = { ...defaultPrintSettings('graphghan', 'en-US'), sections: { cover: true, notes: false, materials: false, chart: true, instructions: false, terms: false } };

async function makePdf(plan: MarkPlan): Promise<Uint8Array> {
  const document = layoutPrintDocument({ pattern, settings, fonts, wording, info: printInfo(translator, pattern), buyerMark: prepareBuyerMark(plan, wording, fonts) });
  return exportPrintPdf({ ...document, title: document.info.title, designer: document.info.designer, pageCount: document.pages.length }, {
    paint: (d, index, surface) => paintPrintPage(d, index, surface),
    info: { creationDate: new Date(0) },
    deflate: (d) => new Uint8Array(deflateSync(d)),
  });
}

const memoryFolder = (): BatchFiles => ({
  pickExportFolder: async () => '/copies',
  existingInExportFolder: async () => [],
  writeExportInFolder: async () => undefined,
  releaseExportFolder: async () => undefined,
});
const memoryStorage = () => {
  const files = new Map<string, string>();
  return {
    readText: async (_root: string, path: string) => files.get(path) ?? null,
    writeText: async (_root: string, path: string, text: string) => { files.set(path, text); },
    remove: async (_root: string, path: string) => { files.delete(path); },
  };
};
const buyers = Array.from({ length: 20 }, (_, i) => ({ name: `Buyer ${i + 1}`, order: `#${1000 + i}` }));
const batch = () => runBuyerBatch(
  { buyers, title: 'Harbour Lights', patternId: 'bench', placement: 'bottom', pickTitle: 'Folder' },
  { files: memoryFolder(), storage: memoryStorage(), makePdf, stopped: () => false },
);

const ms = await medianMsAsync(batch, 3);
const sample = await makePdf({ name: 'Ann', order: '#1', copyId: '8badf00d', madeOn: '2026-12-17', title: 'Harbour Lights', placement: 'bottom' });
const checkMs = await medianMsAsync(async () => { findBuyerMarkInPdf(sample); }, 5);
console.log(`buyer copies: ${buyers.length} copies of a 4-page chart in ${ms.toFixed(0)} ms, ${(buyers.length / (ms / 1000)).toFixed(1)} copies a second`);
console.log(`leaked-copy check of one copy (${(sample.length / 1024).toFixed(0)} KiB): ${checkMs.toFixed(1)} ms`);

describe('buyer copies', () => {
  bench('20 marked copies', async () => { await batch(); }, { iterations: 3 });
  bench('check a marked copy', () => { findBuyerMarkInPdf(sample); }, { iterations: 10 });
});
