// The picture engine in the browser: a generated PNG decoded by the page's
// own decoder, converted in the module worker and on the page's thread; the
// runner checks what the page saw.
import { decodePhoto, PictureEngine } from '../../../src/photo';
import { cellsDigest, PORTRAIT_SETTINGS, scenePicture, SCENE_SETTINGS } from './scene';

const page = window as unknown as { __results?: unknown; __renderReady?: boolean; __renderError?: string };

async function pngOf(p: { width: number; height: number; data: Uint8ClampedArray }): Promise<Uint8Array> {
  const canvas = new OffscreenCanvas(p.width, p.height);
  canvas.getContext('2d')!.putImageData(new ImageData(new Uint8ClampedArray(p.data), p.width, p.height), 0, 0);
  return new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
}

async function convertWith(engine: PictureEngine, image: { width: number; height: number; data: Uint8ClampedArray }) {
  await engine.load(image);
  const fractions: number[] = [];
  const replaced = engine.run(SCENE_SETTINGS);
  const run = engine.run(SCENE_SETTINGS, { onProgress: (f) => fractions.push(f) });
  const [first, result] = await Promise.all([replaced.done, run.done]);
  const portrait = await engine.run(PORTRAIT_SETTINGS).done;
  return {
    portraitDigest: cellsDigest(portrait!.cells),
    mode: engine.mode,
    sentLength: image.data.byteLength,
    firstWasStale: first !== null && cellsDigest(first.cells) !== cellsDigest(result!.cells),
    digest: cellsDigest(result!.cells),
    rising: fractions.every((f, k) => k === 0 || f >= fractions[k - 1]!),
    lastFraction: fractions.at(-1),
  };
}

async function run() {
  const decoded = await decodePhoto(await pngOf(scenePicture()), 'scene.png');
  const worker = await convertWith(new PictureEngine(), decoded.image as { width: number; height: number; data: Uint8ClampedArray });
  const again = await decodePhoto(await pngOf(scenePicture()), 'scene.png');
  const local = await convertWith(new PictureEngine({ createWorker: null }), again.image as { width: number; height: number; data: Uint8ClampedArray });
  const engine = new PictureEngine();
  const refused = await engine.load({ width: 3, height: 3, data: new Uint8ClampedArray(5) }).then(() => 'loaded', (e: Error) => e.message);
  engine.dispose();
  page.__results = { worker, local, refused, decodedSize: [decoded.image.width, decoded.image.height] };
  page.__renderReady = true;
}

run().catch((e) => { page.__renderError = String(e?.stack ?? e); });
