// The photo screens' live preview and kept details: a control change to the
// new preview of a 3000 × 3000 photo at 200 × 200 (the run after the pause),
// and the faces of a 3000 × 2000 picture from the detectors' plan to the
// protect mask; each also against the anchor "fill a 4,000,000-square
// region" measured in the same run.
import { bench, describe } from 'vitest';
import { PictureEngine } from '../src/photo';
import { keptEyes, protectMask, screenFaces } from '../src/photo-screens/keep-details';
import { PreviewRunner, type PreviewState, type Timers } from '../src/photo-screens/preview-runner';
import { buildRunSettings, runKey, type PictureFacts } from '../src/photo-screens/run-record';
import { initialScreenState } from '../src/photo-screens/screen-state';
import { medianMsAsync } from './anchor';
import { fillAnchorMs } from './fill-anchor';
import { pictureThreadFactory } from './photo-thread';

function picture(width: number, height: number) {
  const data = new Uint8ClampedArray(width * height * 4);
  let seed = 11;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      seed = (seed * 1_103_515_245 + 12_345) >>> 0;
      const at = (y * width + x) * 4;
      const n = (seed >>> 24) % 20;
      data[at] = (x * 255) / width + n;
      data[at + 1] = (y * 255) / height;
      data[at + 2] = 120 + n;
      data[at + 3] = 255;
    }
  }
  return { width, height, data };
}


// The pause after a change is the screen's own; the figure is the run it starts.
const noPause: Timers = { set: (fn) => (queueMicrotask(fn), 0), clear: () => {} };

describe('photo screens', async () => {
  const engine = new PictureEngine({ createWorker: await pictureThreadFactory() });
  const analysis = await engine.load(picture(3000, 3000));
  const facts: PictureFacts = { width: 3000, height: 3000, pixelScale: 1, analysis, flatArtwork: false };
  let state = { ...initialScreenState({ portrait: false, project: { craft: 'graphghan' } }), size: { kind: 'custom' as const, cols: 200, rows: 200, free: true, lead: 'cols' as const } };
  let waiting: (() => void) | null = null;
  const runner = new PreviewRunner(engine, (s: PreviewState) => {
    if (s.kind === 'done' || s.kind === 'failed') waiting?.();
  }, noPause);
  const change = () =>
    new Promise<void>((resolve) => {
      waiting = resolve;
      state = { ...state, colors: state.colors === 12 ? 13 : 12 };
      const settings = buildRunSettings(state, facts);
      runner.request(settings, runKey(settings, 'bench'));
    });
  await change();
  const anchor = fillAnchorMs();
  const preview = await medianMsAsync(change, 3);
  console.log(`[bench] control change to preview, 3000 × 3000 photo at 200 × 200: ${preview.toFixed(0)} ms after the 150 ms pause; anchor (fill a 4,000,000-square region) ${anchor.toFixed(0)} ms; ratio ${(preview / Math.max(anchor, 1e-6)).toFixed(2)}×`);

  await engine.load(picture(3000, 2000));
  const faces = async () => {
    const input = await engine.faceInput(0);
    // Two faces as the detectors would answer them.
    const found = screenFaces([
      { score: 0.9, box: [600, 400, 900, 800], keypoints: [[680, 560], [820, 560], [0, 0], [0, 0], [0, 0], [0, 0]] },
      { score: 0.8, box: [2000, 500, 2300, 900], keypoints: [[2080, 660], [2220, 660], [0, 0], [0, 0], [0, 0], [0, 0]] },
    ], input.width, input.height);
    const mask = protectMask(found, [], input.width, input.height, false);
    return keptEyes(found, mask, input.width, input.height);
  };
  const facesMs = await medianMsAsync(faces, 3);
  console.log(`[bench] faces of a 3000 × 2000 picture, plan to protect mask: ${facesMs.toFixed(0)} ms (6 detector inputs made in the worker); anchor ${anchor.toFixed(0)} ms; ratio ${(facesMs / Math.max(anchor, 1e-6)).toFixed(2)}×`);

  bench('control change to preview, 3000 × 3000 at 200 × 200', change, { iterations: 2 });
  bench('faces of a 3000 × 2000 picture, plan to protect mask', faces, { iterations: 2 });
});
