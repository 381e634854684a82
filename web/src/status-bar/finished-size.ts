// How big the finished piece comes out: the chart core works it out.
export { finishedSize, type FinishedSize } from '../core';
