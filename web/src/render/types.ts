/** What the chart renderer reads and the settings it draws with. */

import type { Gauge as ChartGauge, GridOffset, Rgb } from '../core/model';

export type { GridOffset, Rgb };

/** A palette colour as the renderer reads it. */
export interface RenderPaletteEntry {
  key: number;
  rgb: Rgb;
  symbolId?: string;
  abbrev?: string;
  variegated?: Rgb[];
}

/** The gauge fields the renderer reads; a chart's gauge fits. */
export type Gauge = Partial<Pick<ChartGauge, 'stitchesPer4in' | 'rowsPer4in' | 'cellStitches' | 'cellRows'>>;

export interface BackstitchLine { x0: number; y0: number; x1: number; y1: number; key: number }

/**
 * The read-only view of a chart the renderer draws. Replacing `cells` is a
 * structural change; changing squares in place must be followed by
 * `ChartRenderer.invalidate`.
 */
export interface RenderSource {
  grid: { cols: number; rows: number; cellAspect: number; offset?: GridOffset | 'none' };
  cells: Uint16Array;
  palette: readonly RenderPaletteEntry[];
  craft?: string;
  fabric?: { count: number; color: Rgb };
  gauge?: Gauge;
  noStitch?: { mask: Uint8Array; under?: Uint16Array };
  fractional?: ReadonlyMap<number, { quarters: readonly number[]; halves: readonly number[] }>;
  backstitch?: { size?: number; lines: readonly BackstitchLine[] };
  instructions?: { rowStitch?: string };
}

export const DISPLAY_MODES = ['symbols', 'blocks', 'blocksSymbols', 'virtual', 'virtualSymbols', 'coloredSymbols'] as const;
export type DisplayMode = (typeof DISPLAY_MODES)[number];

export type NumberingRows = 'topDown' | 'bottomUp';
export type NumberingCols = 'leftToRight' | 'rightToLeft';

export interface DisplaySettings {
  showGrid: boolean;
  majorEvery: number;
  numbering: { rows: NumberingRows; cols: NumberingCols };
  center: 'none' | 'markers' | 'lines';
  minSymbolCellPx: number;
  minMinorGridPx: number;
  minMajorGridPx: number;
  rulers: { show: boolean; units: 'stitches' | 'in' | 'cm'; size: number; cornerLabel?: string };
  reducedMotion: boolean;
  frameBudgetMs: number;
  zoomSettleMs: number;
  overviewBelowPx: number;
  tileCacheMaxBytes: number;
  fontFamily: string;
  zoomLimits: { min: number; max: number };
  accentOutlineDeltaE: number;
  c2cGuideMinPx: number;
  fitPadding: number;
  fitInsetTop: number;
  fitInsetBottom: number;
  finishedLook: boolean;
  finishedMinCellPx: number;
  finishedStitch: string;
  finishedTurned: 'left' | 'right' | null;
  finishedEdge: { kind: string };
  finishedDrape: boolean;
  showNoStitch: boolean;
}

export type DisplayPatch = Partial<Omit<DisplaySettings, 'numbering' | 'rulers' | 'zoomLimits'>> & {
  numbering?: Partial<DisplaySettings['numbering']>;
  rulers?: Partial<DisplaySettings['rulers']>;
  zoomLimits?: Partial<DisplaySettings['zoomLimits']>;
};

/**
 * The display font comes first: it ships with the interface (see fonts.ts), so
 * symbols' letters and ruler numbers look the same on every machine.
 */
export const DISPLAY_FONT_FAMILY = 'Quillora Display';
export const DEFAULT_FONT_LIST = `"${DISPLAY_FONT_FAMILY}", "IBM Plex Mono", ui-monospace, "Cascadia Mono", Consolas, monospace`;

export const DEFAULT_DISPLAY: Readonly<DisplaySettings> = Object.freeze({
  showGrid: true,
  majorEvery: 10,
  numbering: { rows: 'topDown', cols: 'leftToRight' },
  center: 'markers',
  minSymbolCellPx: 10,
  minMinorGridPx: 6,
  minMajorGridPx: 6,
  rulers: { show: false, units: 'stitches', size: 20 },
  reducedMotion: false,
  frameBudgetMs: 8,
  zoomSettleMs: 120,
  overviewBelowPx: 4,
  tileCacheMaxBytes: 100_663_296,
  fontFamily: DEFAULT_FONT_LIST,
  zoomLimits: { min: 0.5, max: 400 },
  accentOutlineDeltaE: 20,
  c2cGuideMinPx: 8,
  fitPadding: 24,
  fitInsetTop: 0,
  fitInsetBottom: 0,
  finishedLook: false,
  finishedMinCellPx: 8,
  finishedStitch: 'sc',
  finishedTurned: null,
  finishedEdge: { kind: 'plain' },
  finishedDrape: false,
  showNoStitch: true,
} as DisplaySettings);

export function mergeDisplay(base: DisplaySettings, patch: DisplayPatch | undefined): DisplaySettings {
  if (!patch) return base;
  return {
    ...base,
    ...patch,
    numbering: { ...base.numbering, ...patch.numbering },
    rulers: { ...base.rulers, ...patch.rulers },
    zoomLimits: { ...base.zoomLimits, ...patch.zoomLimits },
  } as DisplaySettings;
}

export interface Theme {
  chartBackdrop: string;
  gridLine: string;
  gridLineMajor: string;
  centerMarker: string;
  accent: string;
  accentOutline: string;
  selectionFill: string;
  dimOverlay: string;
  hoverOutline: string;
  noStitchWash?: string;
  noStitchHatch?: string;
  noStitchEdge?: string;
  reviewMark?: string;
  reviewFlag?: string;
  cellCursor?: string;
  rulerBackground?: string;
  rulerInk?: string;
  rulerTick?: string;
}

export const DEFAULT_THEME: Readonly<Theme> = Object.freeze({
  chartBackdrop: '#ffffff',
  gridLine: '#c2c2c2',
  gridLineMajor: '#444444',
  centerMarker: '#000000',
  accent: '#000000',
  accentOutline: '#ffffff',
  selectionFill: 'rgba(0,0,0,0)',
  dimOverlay: 'rgba(255,255,255,0.7)',
  hoverOutline: '#000000',
});

export interface Viewport {
  zoom: number;
  originX: number;
  originY: number;
  width: number;
  height: number;
  dpr: number;
  rotation: number;
}

export const NEW_VIEWPORT: Readonly<Viewport> = Object.freeze({ zoom: 20, originX: 0, originY: 0, width: 0, height: 0, dpr: 1, rotation: 0 });

export interface FrameStats {
  frame: number;
  cpuMs: number;
  level: 'empty' | 'tiles' | 'overview' | 'scaled';
  tilesDrawn: number;
  tilesRendered: number;
  tilesRepaired: number;
  tilesPending: number;
  cachedTiles: number;
  cachedBytes: number;
  cellsPainted: number;
}

export interface CellRegion { col: number; row: number; cols: number; rows: number }

/** The 2D drawing calls the renderer uses; a canvas context or a stand-in. */
export type Ctx2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
export interface CanvasLike { width: number; height: number; getContext(kind: '2d', opts?: unknown): unknown }
export type CanvasFactory = (width: number, height: number) => CanvasLike;
export type PathFactory = (d?: string) => Path2D;

/** Gives the drawing of a symbol id: an SVG path in a 100 × 100 box, or null. */
export interface SymbolProviderLike { getPath(id: string): { d: string; viewBox?: number } | null }
