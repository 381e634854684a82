/**
 * A drawing with its transparency becomes a stamp: cropped to its opaque
 * pixels, laid out at the asked size in the chart's square shape, converted
 * by the photo conversion with fixed settings, its colours mapped onto the
 * chart and numbered by use.
 */
import { defaultGauge, isCraft, type Gauge, type Rgb } from '../core';
import {
  checkPicture, convertPhotoToChart, craftPhotoDefaults, detectPixelArt, finish,
  type CatalogEntry, type ColourCatalog, type PhotoProgress, type Placement, type RgbaPicture,
} from '../photo';
import { resolveArtColours, type ArtPaletteEntry } from './art-colours';
import { artLayout } from './art-layout';

export type ArtMode = 'auto' | 'photo' | 'pixelArt';

export interface ArtTarget {
  craft: string;
  gauge?: Gauge;
  cellAspect?: number;
  palette?: readonly ArtPaletteEntry[];
  catalog?: ColourCatalog | null;
  fabricCount?: number;
}

export interface ArtOptions {
  width?: number;
  height?: number;
  mode?: ArtMode;
  maxColors?: number;
  cleanup?: number;
  brightness?: number;
  contrast?: number;
  closeLines?: boolean;
  reusePalette?: boolean;
  reuseDeltaE?: number;
}

export interface ArtColour {
  rgb: Rgb;
  count: number;
  catalog?: CatalogEntry | { catalogId: string; code: string };
  reusedPaletteKey?: number;
}

export interface ArtStats {
  mode: 'photo' | 'pixelArt';
  bounds: { x: number; y: number; width: number; height: number };
  transparentCells: number;
  bandCells: number;
  confettiCells: number;
  exactColors: boolean;
  reusedColors: number;
  mergedColors: number;
  perRowColors: number[];
  perRowMaxColors: number;
  finishedSize: { widthIn: number; heightIn: number; widthCm: number; heightCm: number; basis: 'fabric' | 'gauge' | 'typical' };
  maxColorsPerRow?: number;
  rowsOverLimit?: number;
}

export interface ArtResult {
  cols: number;
  rows: number;
  cells: Uint16Array;
  colors: ArtColour[];
  place: Placement | null;
  stats: ArtStats;
}

export const NO_OPAQUE_PIXELS = 'The picture has no opaque pixels: there is nothing to chart.';

function integerOption(name: string, value: unknown, min: number, max: number): number | undefined {
  if (value === undefined) return undefined;
  if (typeof value !== 'number' || !Number.isInteger(value) || value < min || value > max) {
    throw new RangeError(`${name} must be an integer ${min}..${max} (got ${String(value)}).`);
  }
  return value;
}

function positive(name: string, value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) throw new RangeError(`${name} must be > 0 (got ${String(value)}).`);
  return value;
}

/** The box of pixels with alpha at least 128, or null. */
export function opaqueBounds(p: RgbaPicture): { x: number; y: number; width: number; height: number } | null {
  let x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
  for (let y = 0; y < p.height; y++) {
    for (let x = 0; x < p.width; x++) {
      if (p.data[(y * p.width + x) * 4 + 3]! >= 128) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
  }
  return x1 < 0 ? null : { x: x0, y: y0, width: x1 - x0 + 1, height: y1 - y0 + 1 };
}

function cropPicture(p: RgbaPicture, box: { x: number; y: number; width: number; height: number }): RgbaPicture {
  const data = new Uint8ClampedArray(box.width * box.height * 4);
  for (let y = 0; y < box.height; y++) {
    const from = ((box.y + y) * p.width + box.x) * 4;
    data.set(p.data.subarray(from, from + box.width * 4), y * box.width * 4);
  }
  return { width: box.width, height: box.height, data };
}

function finishedSize(cols: number, rows: number, craft: string, target: ArtTarget): ArtStats['finishedSize'] {
  let widthIn: number, heightIn: number, basis: ArtStats['finishedSize']['basis'];
  const typical = isCraft(craft) ? defaultGauge(craft) : undefined;
  const gauge = craft === 'crossStitch' ? undefined : (target.gauge ?? typical);
  if (!gauge) {
    const count = target.fabricCount === undefined ? 14 : positive('fabricCount', target.fabricCount);
    widthIn = cols / count;
    heightIn = rows / count;
    basis = 'fabric';
  } else {
    widthIn = (cols * gauge.cellStitches * 4) / gauge.stitchesPer4in;
    heightIn = (rows * gauge.cellRows * 4) / gauge.rowsPer4in;
    basis = target.gauge ? 'gauge' : 'typical';
  }
  return { widthIn, heightIn, widthCm: widthIn * 2.54, heightCm: heightIn * 2.54, basis };
}

/** The conversion in steps, passing on the photo conversion's progress and last ("finish", 1). */
export function* artToChartSteps(image: RgbaPicture, target: ArtTarget, options: ArtOptions = {}): Generator<PhotoProgress | null, ArtResult, void> {
  // 1. The picture and the options.
  checkPicture(image);
  let maxColors = integerOption('maxColors', options.maxColors, 1, 256);
  const cleanupOption = integerOption('cleanup', options.cleanup, 0, 16);
  const reuseDeltaE = options.reuseDeltaE === undefined ? 6 : options.reuseDeltaE;
  if (typeof reuseDeltaE !== 'number' || !Number.isFinite(reuseDeltaE) || reuseDeltaE < 0) {
    throw new RangeError(`reuseDeltaE must be a finite number ≥ 0 (got ${String(reuseDeltaE)}).`);
  }
  if (options.mode !== undefined && options.mode !== 'auto' && options.mode !== 'photo' && options.mode !== 'pixelArt') {
    throw new RangeError(`Unknown art mode ${JSON.stringify(String(options.mode))}.`);
  }
  // 2. The craft's defaults and the square shape.
  const defaults = craftPhotoDefaults(target.craft);
  const aspect = target.cellAspect === undefined ? defaults.cellAspect : positive('cellAspect', target.cellAspect);
  maxColors ??= defaults.maxColors;
  // 3. The opaque box.
  const bounds = opaqueBounds(image);
  if (!bounds) throw new RangeError(NO_OPAQUE_PIXELS);
  // 4. Layout.
  const size = options.width === undefined && options.height === undefined ? { width: defaults.widthCells } : { width: options.width, height: options.height };
  const layout = artLayout(bounds, aspect, size);
  const area = layout.place ?? { col: 0, row: 0, cols: layout.cols, rows: layout.rows };
  // 5. Treatment.
  let mode: 'photo' | 'pixelArt';
  const asked = options.mode ?? defaults.mode;
  if (asked === 'auto') {
    // Pixel art is charted square for pixel block only when its blocks fill the area exactly;
    // when no whole block size can, the picture is not read for blocks at all.
    const scale = bounds.width / area.cols;
    const fits = Number.isInteger(scale) && bounds.height / scale === area.rows;
    const look = fits ? detectPixelArt(cropPicture(image, bounds)) : null;
    mode = look && look.looksLikePixelArt && look.pixelScale === scale ? 'pixelArt' : 'photo';
  } else mode = asked;
  // 6. The photo conversion with fixed settings.
  const converted = yield* convertPhotoToChart(image, {
    craft: target.craft,
    closeLines: options.closeLines ?? true,
    ...(options.brightness !== undefined ? { brightness: options.brightness } : {}),
    ...(options.contrast !== undefined ? { contrast: options.contrast } : {}),
    crop: { x: bounds.x / image.width, y: bounds.y / image.height, width: bounds.width / image.width, height: bounds.height / image.height },
    cols: area.cols,
    rows: area.rows,
    maxColors,
    mode,
    dither: false,
    removeBackground: false,
    cleanup: mode === 'pixelArt' ? 0 : (cleanupOption ?? defaults.cleanup),
    catalog: null,
  });
  // 7, 8. Colours onto the chart; those with one id become one.
  const resolved = resolveArtColours(converted.colors.map((c) => c.rgb), target, options.reusePalette ?? true, reuseDeltaE);
  const merged = new Map<string, number>();
  const mergedOf = resolved.map((r) => {
    let at = merged.get(r.id);
    if (at === undefined) {
      at = merged.size;
      merged.set(r.id, at);
    }
    return at;
  });
  const distinct = [...merged.keys()].map((id) => resolved.find((r) => r.id === id)!);
  // 9. Numbered by use, most first, ties by first cell.
  const counts = new Array<number>(distinct.length).fill(0);
  const first = new Array<number>(distinct.length).fill(Infinity);
  converted.cells.forEach((k, i) => {
    if (k === 0) return;
    const at = mergedOf[k - 1]!;
    counts[at]!++;
    if (first[at] === Infinity) first[at] = i;
  });
  const order = distinct.map((_, i) => i).filter((i) => counts[i]! > 0).sort((a, b) => counts[b]! - counts[a]! || first[a]! - first[b]!);
  const number = new Array<number>(distinct.length).fill(0);
  order.forEach((at, n) => (number[at] = n + 1));
  const areaCells = converted.cells.map((k) => (k === 0 ? 0 : number[mergedOf[k - 1]!]!));
  const colors: ArtColour[] = order.map((at) => {
    const r = distinct[at]!;
    return {
      rgb: r.rgb,
      count: counts[at]!,
      ...(r.catalog ? { catalog: r.catalog } : {}),
      ...(r.reusedPaletteKey !== undefined ? { reusedPaletteKey: r.reusedPaletteKey } : {}),
    };
  });
  // 10. Into the full stamp.
  let cells = areaCells;
  if (layout.place) {
    cells = new Uint16Array(layout.cols * layout.rows);
    for (let r = 0; r < area.rows; r++) cells.set(areaCells.subarray(r * area.cols, (r + 1) * area.cols), (area.row + r) * layout.cols + area.col);
  }
  // 11. Colours per row.
  const perRowColors: number[] = [];
  for (let r = 0; r < layout.rows; r++) perRowColors.push(new Set(cells.subarray(r * layout.cols, (r + 1) * layout.cols).filter((k) => k !== 0)).size);
  const perRowMaxColors = perRowColors.reduce((m, n) => Math.max(m, n), 0);
  // 12. Finished size.
  const size12 = finishedSize(layout.cols, layout.rows, target.craft, target);
  const reusedColors = distinct.filter((r) => r.reused).length;
  const stats: ArtStats = {
    mode,
    bounds,
    transparentCells: cells.reduce((n, k) => n + (k === 0 ? 1 : 0), 0),
    bandCells: layout.place ? layout.cols * layout.rows - area.cols * area.rows : 0,
    confettiCells: converted.stats.confettiCells,
    exactColors: converted.stats.exactColors && reusedColors === 0 && !distinct.some((r) => r.id.startsWith('c:')),
    reusedColors,
    mergedColors: resolved.length - distinct.length,
    perRowColors,
    perRowMaxColors,
    finishedSize: size12,
    ...(defaults.maxColorsPerRow !== undefined
      ? { maxColorsPerRow: defaults.maxColorsPerRow, rowsOverLimit: perRowColors.filter((n) => n > defaults.maxColorsPerRow!).length }
      : {}),
  };
  // 13.
  yield { stage: 'finish', fraction: 1 } satisfies PhotoProgress;
  return { cols: layout.cols, rows: layout.rows, cells, colors, place: layout.place, stats };
}

/** The whole conversion at once. */
export function artToChart(image: RgbaPicture, target: ArtTarget, options: ArtOptions = {}): ArtResult {
  return finish(artToChartSteps(image, target, options));
}
