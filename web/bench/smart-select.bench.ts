// Smart selection on a 2000 × 2000 chart: a click's mask from a stand-in
// model that answers at once, read back as squares and grown by two, as a
// ratio to the anchor "fill a 4,000,000-square region" of the same run.
import { bench, describe } from 'vitest';
import { maskSelection } from '../src/smart-select';
import { medianMs, reportRatio } from './anchor';
import { fillAnchorMs } from './fill-anchor';

const SIZE = 2000;
/** The model's answer: a disc covering about a fifth of the picture. */
function discMask() {
  const data = new Uint8Array(SIZE * SIZE);
  for (let y = 0; y < SIZE; y++) for (let x = 0; x < SIZE; x++) if ((x - 900) ** 2 + (y - 1100) ** 2 < 500 ** 2) data[y * SIZE + x] = 255;
  return { width: SIZE, height: SIZE, data };
}

const mask = discMask();
{
  const anchor = fillAnchorMs();
  const ms = medianMs(() => maskSelection(mask, SIZE, SIZE, 2), 5);
  reportRatio('smart-selection click to mask on 2000 × 2000 (stand-in model)', ms, 'fill a 4,000,000-square region', anchor, 1);
}

describe('smart selection on 4,000,000 squares', () => {
  bench('click to mask, grown by 2', () => void maskSelection(mask, SIZE, SIZE, 2), { iterations: 3 });
});
