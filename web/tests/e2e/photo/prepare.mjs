// Makes the real-window case of the picture engine: bundles the picture
// worker as a module, encodes the shared scene as a PNG, converts it in Node,
// and writes <work>/prelude.js with the worker's source, the PNG and Node's
// cells digest, also of a portrait-mode run.
import { build } from 'vite';
import { readFileSync, writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import { fileURLToPath, pathToFileURL } from 'node:url';

const work = process.argv[2];
const root = fileURLToPath(new URL('../../..', import.meta.url));
const here = fileURLToPath(new URL('.', import.meta.url));
const bundle = (entry, outDir) => build({
  root, configFile: false, logLevel: 'warn',
  build: { outDir, emptyOutDir: true, minify: false, target: 'es2022', copyPublicDir: false, lib: { entry, formats: ['es'], fileName: () => 'out.js' } },
});
await bundle(`${here}/node-entry.ts`, `${work}/bundle-node`);
await bundle(`${root}/src/photo/picture-worker.ts`, `${work}/bundle-worker`);
const engine = await import(pathToFileURL(`${work}/bundle-node/out.js`).href);

const scene = engine.scenePicture();
const convert = (picture, settings) => engine.convertPhotoToChart(picture, settings, { passes: engine.photoPasses });
const digest = engine.cellsDigest(engine.finish(convert(scene, engine.SCENE_SETTINGS)).cells);
const portraitDigest = engine.cellsDigest(engine.finish(engine.portraitRun(scene, engine.PORTRAIT_SETTINGS, convert)).cells);

// A plain RGBA PNG: every row with filter 0.
const crcTable = Array.from({ length: 256 }, (_, n) => { let c = n; for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1; return c >>> 0; });
const crc = (bytes) => { let c = 0xffffffff; for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
const chunk = (type, body) => {
  const head = Buffer.alloc(8); head.writeUInt32BE(body.length, 0); head.write(type, 4, 'ascii');
  const tail = Buffer.alloc(4); tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, tail]);
};
const ihdr = Buffer.alloc(13); ihdr.writeUInt32BE(scene.width, 0); ihdr.writeUInt32BE(scene.height, 4); ihdr.set([8, 6, 0, 0, 0], 8);
const raw = Buffer.alloc(scene.height * (1 + scene.width * 4));
for (let y = 0; y < scene.height; y++) raw.set(scene.data.subarray(y * scene.width * 4, (y + 1) * scene.width * 4), y * (1 + scene.width * 4) + 1);
const png = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);

writeFileSync(`${work}/prelude.js`, `const __photoCase = ${JSON.stringify({
  source: readFileSync(`${work}/bundle-worker/out.js`, 'utf8'),
  png: png.toString('base64'), digest, settings: engine.SCENE_SETTINGS, width: scene.width, height: scene.height,
  portraitDigest, portraitSettings: engine.PORTRAIT_SETTINGS,
})};\n`);
console.log(`Node's cells digest ${digest}`);
