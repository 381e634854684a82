// Makes the real-window case of the chart reader: bundles the reader twice
// (an ES module for Node, a script for the page), generates a photo of a
// chart, reads it in Node, and writes <work>/prelude.js holding the page's
// bundle, the photo's pixels and Node's answer.
import { build } from 'vite';
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath, pathToFileURL } from 'node:url';

const work = process.argv[2];
const root = fileURLToPath(new URL('../../..', import.meta.url));
const here = fileURLToPath(new URL('.', import.meta.url));
const bundle = (entry, format, name) => build({
  root, configFile: false, logLevel: 'warn',
  build: {
    outDir: `${work}/bundle-${format}`, emptyOutDir: true, minify: false, target: 'es2022', copyPublicDir: false,
    lib: { entry: `${here}/${entry}`, formats: [format], name, fileName: () => 'reader.js' },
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
