// The chart reader's picture work: geometry and image primitives, finding the
// page and the grid box, and tracing the grid lines into a mesh of cells.
export type { Picture, GreyImage, Mask, Point, Quad, Homography } from './types';
export { greyImage, emptyMask, pictureIsWhole } from './types';
export {
  homographyFromRect, multiplyHomographies, invertHomography, shiftHomography, applyHomography, mapQuad,
} from './homography';
export {
  growQuad, padQuad, insideQuad, quadSize, convexHull, quadFromHull, orderCorners, fitLine, intersectLines,
  refineQuadSides, type Line,
} from './quads';
export { bilinearLuma, bilinearColour, bilinearScratch, lumaAt, supersampling, warpGrey, warpRgb, downscaledGrey, CHECK_EVERY_ROWS } from './sampling';
export { boxMeans, adaptiveInk, oddWindow, otsuThreshold, boxBlur, type BoxMeans } from './grey-ops';
export { dilateBinary, lineRuns, labelComponents, boundaryPoints, type Component } from './masks';
export { meshNode, cellQuad, cellPoint, cellCentre, medianCellSize, type Mesh } from './mesh';
export { readingOrder } from './reading-order';
export { twoMeansColours, type TwoMeans } from './two-means';
export { findPage, wholePicture, type PageAnswer } from './find-page';
export { findGridBox, type GridBoxAnswer } from './find-grid-box';
export { findGridLines, type GridLinesAnswer, type FixedCounts } from './find-grid-lines';
export { readChartPicture, LARGEST_SIDE } from './read-chart';
export {
  ChartImportError, READ_STAGES, type ChartImportErrorKind, type ChartKeyEntry, type ChartReadOptions, type ChartReadResult, type ReadStage,
} from './read-types';
export { chartReadHandler, type ChartReadAnswer, type ChartReadMessage, type ChartReadRequest } from './read-jobs';
export { ChartReadClient, WORKER_STOPPED, type ChartReadWorker } from './read-client';
