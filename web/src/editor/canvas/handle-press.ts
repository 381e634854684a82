/**
 * Presses on the handles drawn over the chart (the turn handles of a pasted
 * piece and of a text draft): where a press falls, and taking it for a drag.
 */
import type { Point } from './surroundings';

interface HandlePress {
  button: number;
  pointerId: number;
  clientX: number;
  clientY: number;
  currentTarget: Element;
  preventDefault(): void;
  stopPropagation(): void;
}

/** Where a press falls in the canvas's pixels: handle spots are measured from the stage the canvas fills. */
export function stagePoint(ev: Pick<HandlePress, 'clientX' | 'clientY' | 'currentTarget'>): Point {
  const stage = ev.currentTarget.closest('.ql-editor__stage')?.getBoundingClientRect();
  return { x: ev.clientX - (stage?.left ?? 0), y: ev.clientY - (stage?.top ?? 0) };
}

/** Takes a primary press for a handle drag: the chart beneath never sees it and the pointer is captured. */
export function takeHandlePress(ev: HandlePress): boolean {
  if (ev.button !== 0) return false;
  ev.preventDefault();
  ev.stopPropagation();
  try {
    ev.currentTarget.setPointerCapture?.(ev.pointerId);
  } catch {
    // A pointer the page no longer knows cannot be captured; the drag still follows it over the handle.
  }
  return true;
}
