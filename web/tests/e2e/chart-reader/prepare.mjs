// Makes the real-window cases of the chart reader: bundles the reader twice
// (an ES module for Node, a script for the page), generates a photo of a
// chart, reads it in Node, and writes <work>/prelude.js holding the page's
// bundle, the photo's pixels and Node's answer; and bundles the reader's
// module worker into <work>/worker-prelude.js with a generated chart and its
// truth, for the page to read through the worker.
import { build } from 'vite';
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath, pathToFileURL } from 'node:url';

const work = process.argv[2];
const root = fileURLToPath(new URL('../../..', import.meta.url));
const here = fileURLToPath(new URL('.', import.meta.url));
const bundle = (entry, format, name, outDir = `${work}/bundle-${format}`) => build({
  root, configFile: false, logLevel: 'warn',
  build: {
    outDir, emptyOutDir: true, minify: false, target: 'es2022', copyPublicDir: false,
    lib: { entry: entry.startsWith('/') ? entry : `${here}/${entry}`, formats: [format], name, fileName: () => 'reader.js' },
  },
});
await bundle('node-entry.ts', 'es');
await bundle('page-entry.ts', 'iife', '__chartReader');

const reader = await import(pathToFileURL(`${work}/bundle-es/reader.js`).href);
const { picture } = reader.generateChartPicture({
  seed: 69, cols: 36, rows: 28, cellPx: 11, thinInk: 205,
  photo: { width: 720, height: 600, turn: 5, perspective: 0.05, bow: 2, sheetShare: 0.6 },
});
const read = reader.readGrid(picture);
if (!read.lines) throw new Error('Node found no grid in the generated photo');
const expected = { cols: read.lines.cols, rows: read.lines.rows, nodes: Array.from(read.nodes), pageQuad: read.pageQuad, pageFound: read.pageFound };
const rgba = Buffer.from(picture.data.buffer, picture.data.byteOffset, picture.data.byteLength).toString('base64');
writeFileSync(`${work}/prelude.js`,
  `${readFileSync(`${work}/bundle-iife/reader.js`, 'utf8')}\n` +
  `const __chartCase = ${JSON.stringify({ width: picture.width, height: picture.height, rgba, expected })};\n`);
console.log(`Node read ${expected.cols} × ${expected.rows} cells, page found: ${expected.pageFound}`);

// The worker case: the worker's own module, and a flat colour chart with a key.
await bundle(`${root}/src/chart-reader/read-worker.ts`, 'es', undefined, `${work}/bundle-worker`);
const chart = reader.generateChartPicture({ seed: 70, cols: 16, rows: 12, cellPx: 20, key: 'colour-left', thinInk: 205 });
writeFileSync(`${work}/worker-prelude.js`, `const __workerCase = ${JSON.stringify({
  source: readFileSync(`${work}/bundle-worker/reader.js`, 'utf8'),
  width: chart.picture.width, height: chart.picture.height,
  rgba: Buffer.from(chart.picture.data.buffer, chart.picture.data.byteOffset, chart.picture.data.byteLength).toString('base64'),
  truth: { cols: chart.truth.cols, rows: chart.truth.rows, cells: Array.from(chart.truth.cells), keySquares: chart.truth.key.length },
})};\n`);
console.log(`worker case: ${chart.truth.cols} × ${chart.truth.rows} cells, ${chart.truth.key.length} key squares`);
