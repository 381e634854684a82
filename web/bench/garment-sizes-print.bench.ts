// The hoodie in all its sizes through the print preparation in Node (the
// worker's steps, run inline): from the request to the first size drafted,
// to the layout starting, and to the finished package with its page count.
// Figures are printed, never asserted.
import { bench, describe } from 'vitest';
import { loadavg } from 'node:os';
import { draftGarment, garmentTemplate } from '../src/garment';
import { defaultPrintSettings } from '../src/print/print-settings';
import { GarmentPackages, preparePrintDocuments, type PrepareRequest } from '../src/print/prepare';
import { shellStrings } from '../src/strings';
import { medianMsAsync } from './anchor';
import { benchPrintFonts } from './print-bench-fonts';

const fonts = benchPrintFonts();
const template = garmentTemplate('zip-hood-hoodie')!;
const made = draftGarment(template, { size: 'M', measurements: template.prefill('M') }, { main: { name: 'Harbour Blue', hex: '#1f4e79' } }).patterns.pieces;
const request: PrepareRequest = {
  pieces: made.map((p) => p.pattern), pieceNames: made.map((p) => p.piece.id), pieceKeys: made.map((p) => p.piece.id), title: 'Harbour Hoodie',
  settings: { ...defaultPrintSettings('graphghan', 'en-US'), sections: { cover: true, notes: true, materials: true, chart: true, instructions: true, terms: false } },
  fontBytes: { sans: fonts.sans.bytes, sansBold: fonts.sansBold.bytes, mono: fonts.mono.bytes, monoBold: fonts.monoBold.bytes },
  strings: shellStrings, locale: 'en-US', choice: { lang: 'en' }, inputOptions: {}, coverPicture: null, renderGarmentCover: false,
  makingNotes: [], includeCurrentMakingNotes: false, includeCurrentAssembly: false, requestedSizes: [...template.sizes], pieceIds: [], yarnLookup: { facts: [], lots: [] },
};
const packages = new GarmentPackages();
let marks = { drafted: 0, layout: 0, total: 0, pages: 0 };
async function prepareAll() {
  const t0 = performance.now();
  let drafted = 0, layout = 0;
  const result = await preparePrintDocuments(request, {
    createWorker: null, packages, fonts,
    onProgress: (p) => {
      if (p.phase === 'drafting' && p.done === 1 && !drafted) drafted = performance.now() - t0;
      if (p.phase === 'layout' && !layout) layout = performance.now() - t0;
    },
  });
  marks = { drafted, layout, total: performance.now() - t0, pages: result.documents.reduce((n, d) => n + d.pages.length, 0) };
}

const ms = await medianMsAsync(prepareAll, 3);
console.log(`hoodie in ${template.sizes.length} sizes (load ${loadavg()[0].toFixed(1)}): first size drafted ${marks.drafted.toFixed(0)} ms, layout from ${marks.layout.toFixed(0)} ms, `
  + `package of ${marks.pages} pages ${ms.toFixed(0)} ms`);

describe('garment sizes for print', () => {
  bench('the hoodie in all sizes', async () => { await prepareAll(); }, { iterations: 3 });
});
