/** The chart render module: renderer, symbol set, painters, overlays and pictures. */
export * from './types';
export { renderSourceOf } from './source';
export { ChartRenderer, RENDER_MODES, defaultCanvasFactory, type ChartRendererOptions, type Scheduler, type ClientRect } from './renderer';
export {
  ZOOM_STEP, wheelZoomFactor, pinchZoom, clampOrigin as panClamp, physicalCellSize, pointToFractionalCell, fractionalCellToPoint,
  toRotated,
} from './geometry';
export { cssHex, inkFor } from './color';
export * from './symbols';
export * from './export-image';
export { loadDisplayFont } from './fonts';
export type {
  SelectionOverlay, ProgressOverlay, C2COverlay, LineHighlight, StrokeOverlay, GhostOverlay, ReviewOverlay, FrameOverlay,
  ReferenceImage, PieceTag, Margins, StartCorner,
} from './overlays';
export { diagonalNumber, peyotePass } from './overlays';
export * as pixels from './pixels';
export type { PieceOverlay } from './piece-overlay';
