// @vitest-environment jsdom
// Clip art: a 512-pixel drawing to a placed 36-wide stamp (inline) against the
// photo conversion alone on the same picture; 90 "As blocks" previews from
// 96-pixel drawings against the photo conversion of the same; cleaning a
// 2 MB SVG against parsing the same text.
import { bench, describe } from 'vitest';
import { artToChart, cleanSvg } from '../src/clip-art';
import { convertPhotoToChart, finish, type RgbaPicture } from '../src/photo';
import { pairedMedians, reportRatio } from './anchor';

/** A drawing-like picture: a few flat shapes with soft edges on a clear ground. */
function drawing(size: number, seed: number): RgbaPicture {
  const data = new Uint8ClampedArray(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const dx = x / size - 0.5, dy = y / size - 0.5;
      const d = Math.hypot(dx, dy);
      if (d > 0.45) continue;
      const band = Math.floor((Math.atan2(dy, dx) + Math.PI + seed) * 3) % 6;
      data.set([40 * band, 200 - 30 * band, (seed * 37) % 255, 255], (y * size + x) * 4);
    }
  }
  return { width: size, height: size, data };
}

const target = { craft: 'crossStitch', cellAspect: 1 };
const big = drawing(512, 1);
const photoRun = (p: RgbaPicture, cols: number) =>
  finish(convertPhotoToChart(p, { craft: 'crossStitch', cols, rows: cols, maxColors: 8, mode: 'photo', dither: false, cleanup: 1 }));

{
  const { figureMs, anchorMs } = pairedMedians(() => artToChart(big, target, { width: 36, height: 36, maxColors: 8 }), () => photoRun(big, 36), 5);
  reportRatio('512 px drawing to a placed 36-wide stamp (inline)', figureMs, 'photo conversion alone', anchorMs, 1.5);
}
{
  const small = Array.from({ length: 90 }, (_, i) => drawing(96, i));
  const { figureMs, anchorMs } = pairedMedians(
    () => small.forEach((p) => artToChart(p, target, { width: 40, maxColors: 8 })),
    () => small.forEach((p) => photoRun(p, 40)),
    3,
  );
  reportRatio('90 "As blocks" previews', figureMs, 'photo conversion of the same', anchorMs, 1.5);
}
// 9,000 paths (under the element limit) of about 220 characters each: 2 MB.
const path = `<path d="${'M1 1L50 50L99 1Z '.repeat(10)}" fill="#c02030" stroke="#102040" stroke-width="0.5"/>`;
const svgText = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">${path.repeat(9_000)}</svg>`;
{
  const { figureMs, anchorMs } = pairedMedians(() => cleanSvg(svgText), () => new DOMParser().parseFromString(svgText, 'image/svg+xml'), 3);
  reportRatio('cleaning a 2 MB SVG', figureMs, 'DOMParser on the same text', anchorMs, 4);
}

describe('clip art', () => {
  bench('512 px drawing to a 36-wide stamp', () => {
    artToChart(big, target, { width: 36, height: 36, maxColors: 8 });
  }, { iterations: 3, warmupIterations: 0, time: 0 });
});
