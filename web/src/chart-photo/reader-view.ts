/** The PDF reader's arithmetic: zoom steps, fitting a page to the stage, the keys that move the place, and its step names. */
import type { StepLabels } from '../progress';

export const ZOOM_STEPS: readonly number[] = [0.5, 0.75, 1, 1.25, 1.5, 2, 3];
export const START_ZOOM = 2;
export const READER_MARGIN = 32;
export const LEAST_FIT = 0.1;

export type Fit = 'width' | 'page';

/** CSS pixels per PDF point for a page of this size on a stage of this size. */
export function readerScale(stage: { width: number; height: number }, page: { width: number; height: number }, fit: Fit, zoomAt: number): number {
  const fitWidth = Math.max(LEAST_FIT, (stage.width - READER_MARGIN) / page.width);
  const fitPage = Math.max(LEAST_FIT, Math.min(fitWidth, (stage.height - READER_MARGIN) / page.height));
  return (fit === 'page' ? fitPage : fitWidth) * ZOOM_STEPS[zoomAt]!;
}

/** The page a key moves to from `page` (0-based) in a document of `pages`, or null for other keys. */
export function pageForKey(key: string, page: number, pages: number): number | null {
  switch (key) {
    case 'PageDown': case 'ArrowRight': case 'ArrowDown': return Math.min(pages - 1, page + 1);
    case 'PageUp': case 'ArrowLeft': case 'ArrowUp': return Math.max(0, page - 1);
    case 'Home': return 0;
    case 'End': return pages - 1;
    default: return null;
  }
}

/** The reader's own names for its undoable steps on the place (moving is not a step, so it has none). */
export function readerStepLabels(t: (key: string) => string): StepLabels {
  return { mark: t('progress.history.mark'), unmark: t('progress.history.unmark'), reset: t('progress.history.reset') };
}
