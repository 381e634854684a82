// The chart reader's steps, bundled for the benchmark's child processes.
export { findGridBox, findGridLines, findPage, readChartPicture } from '../src/chart-reader';
