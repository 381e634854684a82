// Rasterises symbol paths in plain TypeScript: the path text is parsed and
// flattened, then filled even-odd with exact area coverage.
import { flattenPath, parseSvgPath } from '../../../src/render/svg-path';
import { coverage } from '../../../src/render/pixels';

/** Coverage (0…1 per pixel) of a 100-box path drawn into size × size pixels. */
export function rasterisePath(d: string, size: number): Float32Array {
  const k = size / 100;
  return coverage(flattenPath(parseSvgPath(d), [k, 0, 0, k, 0, 0]), size, size, 'evenodd');
}

export function inkShare(d: string, size = 200): number {
  const cov = rasterisePath(d, size);
  let sum = 0;
  for (const v of cov) sum += v;
  return sum / (size * size);
}

/** Sum of per-pixel coverage differences, in pixels. */
export function pixelDifference(a: Float32Array, b: Float32Array): number {
  let diff = 0;
  for (let i = 0; i < a.length; i++) diff += Math.abs(a[i] - b[i]);
  return diff;
}
