// The chart size a photo screen asks for: pixel art from the picture's own
// pixels, a preset's finished size, or a custom count, each held to the
// chart limits with the reason kept for the screen's message.
import { chartCellAspect, type Gauge } from '../core';
import { chartSizeFor, finishedSizeFor, gaugeFor } from '../start/new-chart';
import { CHART_MAX, presetsFor, type Crop, type PhotoProject, type PhotoScreenState } from './screen-state';

export interface PictureShape {
  /** The picture's size after its rotation, in pixels. */
  width: number;
  height: number;
  /** The block size of a pixel-art picture (1 for photos). */
  pixelScale: number;
}

export interface ChartSize {
  cols: number;
  rows: number;
  /** The size asked for before the limits, when they cut it down. */
  wanted?: { cols: number; rows: number };
}

export function projectGauge(project: PhotoProject): Gauge | undefined {
  return gaugeFor(project.craft, project.weight, project.rowStitch);
}

/** Width of one square divided by its height. */
export const projectCellAspect = (project: PhotoProject): number => chartCellAspect(project.craft, projectGauge(project));

/** The crop's width over its height, in pixels. */
export function cropAspect(shape: PictureShape, crop: Crop): number {
  return (crop.width * shape.width) / Math.max(1e-9, crop.height * shape.height);
}

const atLeastOne = (n: number) => Math.max(1, Math.round(n));

/** Holds a size to the chart limits, keeping its proportion. */
export function capSize(cols: number, rows: number): ChartSize {
  const f = Math.min(1, CHART_MAX.cols / cols, CHART_MAX.rows / rows);
  if (f >= 1) return { cols, rows };
  return {
    cols: Math.max(1, Math.min(CHART_MAX.cols, Math.floor(cols * f))),
    rows: Math.max(1, Math.min(CHART_MAX.rows, Math.floor(rows * f))),
    wanted: { cols, rows },
  };
}

/** The grid a preset's finished width and height make in the project's stitches. */
export function presetGrid(project: PhotoProject, id: string): { cols: number; rows: number } | null {
  const preset = presetsFor(project.craft).sizes.find((p) => p.id === id);
  if (!preset) return null;
  return chartSizeFor(preset.width, preset.height, project.craft, project.weight, project.fabricCount);
}

export function chartSize(state: PhotoScreenState, shape: PictureShape): ChartSize {
  const aspect = cropAspect(shape, state.crop);
  const cell = projectCellAspect(state.project);
  if (state.pixelArt) {
    const scale = Math.max(1, shape.pixelScale);
    return capSize(atLeastOne((state.crop.width * shape.width) / scale), atLeastOne((state.crop.height * shape.height) / scale));
  }
  const { size, project } = state;
  if (size.kind === 'preset') {
    const preset = presetsFor(project.craft).sizes.find((p) => p.id === size.id) ?? presetsFor(project.craft).sizes[0]!;
    if (state.shapeLock) return capSize(...gridOf(chartSizeFor(preset.width, preset.height, project.craft, project.weight, project.fabricCount)));
    const width = Math.min(preset.width, preset.height * aspect);
    const cols = chartSizeFor(width, preset.height, project.craft, project.weight, project.fabricCount).cols;
    return capSize(cols, atLeastOne((cols * cell) / aspect));
  }
  if (size.free) return capSize(atLeastOne(size.cols), atLeastOne(size.rows));
  if (size.lead === 'rows') return capSize(atLeastOne((size.rows * aspect) / cell), atLeastOne(size.rows));
  return capSize(atLeastOne(size.cols), atLeastOne((size.cols * cell) / aspect));
}

const gridOf = (g: { cols: number; rows: number }): [number, number] => [g.cols, g.rows];

/** The finished width of one square, in inches. */
export function squareWidthInches(project: PhotoProject): number {
  return finishedSizeFor(1, 1, project.craft, project.weight, project.fabricCount, project.rowStitch).width;
}

/** The finished size of the chart, in inches. */
export function finishedInches(project: PhotoProject, cols: number, rows: number): { width: number; height: number } {
  return finishedSizeFor(cols, rows, project.craft, project.weight, project.fabricCount, project.rowStitch);
}

/**
 * Where the picture sits when its proportion differs from the chart's and
 * proportions are kept: a centred rectangle; null when it fills the chart.
 */
export function placement(cols: number, rows: number, aspect: number, cell: number): { col: number; row: number; cols: number; rows: number } | null {
  let pc = cols;
  let pr = atLeastOne((cols * cell) / aspect);
  if (pr > rows) {
    pr = rows;
    pc = Math.min(cols, atLeastOne((rows * aspect) / cell));
  }
  if (pc === cols && pr === rows) return null;
  return { col: Math.floor((cols - pc) / 2), row: Math.floor((rows - pr) / 2), cols: pc, rows: pr };
}

/** The crop of a preset's proportion centred on (cx, cy), inside the picture. */
export function lockedCrop(shape: PictureShape, want: number, centre?: { x: number; y: number }): Crop {
  // want: the chart's width over height; in crop fractions that is want × height / width.
  const ratio = (want * shape.height) / shape.width;
  let width = 1;
  let height = 1 / ratio;
  if (height > 1) {
    height = 1;
    width = ratio;
  }
  const cx = centre?.x ?? 0.5;
  const cy = centre?.y ?? 0.5;
  const x = Math.min(1 - width, Math.max(0, cx - width / 2));
  const y = Math.min(1 - height, Math.max(0, cy - height / 2));
  return { x, y, width, height };
}

/** The proportion (finished width over height) a locked shape keeps: the preset's, or a free custom size's. */
export function lockedAspect(state: PhotoScreenState): number | null {
  const { size, project } = state;
  if (size.kind === 'preset') {
    const preset = presetsFor(project.craft).sizes.find((p) => p.id === size.id);
    return preset ? preset.width / preset.height : null;
  }
  if (size.free) return (size.cols * projectCellAspect(project)) / size.rows;
  return null;
}

const MIN_OUTLINE_SIDE = 0.04;

/** The box of a freehand outline, widened about its centre to at least 0.04 a side and kept inside the picture. */
export function outlineCrop(points: readonly (readonly [number, number])[]): Crop {
  const xs = points.map((p) => p[0]), ys = points.map((p) => p[1]);
  const side = (lo: number, hi: number): [number, number] => {
    const size = Math.max(MIN_OUTLINE_SIDE, hi - lo);
    const start = Math.min(1 - size, Math.max(0, (lo + hi) / 2 - size / 2));
    return [start, size];
  };
  const [x, width] = side(Math.min(...xs), Math.max(...xs));
  const [y, height] = side(Math.min(...ys), Math.max(...ys));
  return { x, y, width, height };
}
