import { describe, expect, it } from 'vitest';
import { pageForKey, readerScale, readerStepLabels, START_ZOOM, ZOOM_STEPS } from '../../../src/chart-photo/reader-view';
import { ProgressStore, ProgressTracker } from '../../../src/progress';
import { shellStrings } from '../../../src/strings/en';
import { createLookup } from '../../../src/strings/lookup';

describe('the reader’s page size', () => {
  const a4 = { width: 600, height: 800 };
  it.each([
    ['fit width at 100%', { width: 632, height: 432 }, 'width', START_ZOOM, 1],
    ['fit page on a short stage', { width: 632, height: 432 }, 'page', START_ZOOM, 0.5],
    ['fit width at 300%', { width: 632, height: 432 }, 'width', ZOOM_STEPS.length - 1, 3],
    ['a stage narrower than the margin', { width: 10, height: 10 }, 'page', 0, 0.05],
  ] as const)('%s', (_name, stage, fit, zoom, scale) => {
    expect(readerScale(stage, a4, fit, zoom)).toBeCloseTo(scale, 9);
  });
  it('starts at 100%', () => {
    expect(ZOOM_STEPS[START_ZOOM]).toBe(1);
  });
});

describe('the reader’s keys', () => {
  it.each([
    ['PageDown', 3, 4], ['ArrowRight', 3, 4], ['ArrowDown', 9, 9],
    ['PageUp', 3, 2], ['ArrowLeft', 0, 0], ['ArrowUp', 3, 2],
    ['Home', 7, 0], ['End', 2, 9], ['a', 2, null],
  ] as const)('%s from page %i goes to %s', (key, from, to) => {
    expect(pageForKey(key, from, 10)).toBe(to);
  });
});

describe('the reader’s step names', () => {
  it('names each undoable step on the place in its own words, not the tracker’s plain ones', () => {
    const tracker = new ProgressTracker(new ProgressStore(null), { kind: 'pdf', key: '/a.pdf', name: 'a' }, 'pages', 3, Date.now, readerStepLabels(createLookup(shellStrings)));
    expect(tracker.undoLabel).toBeNull();
    tracker.mark(1, true);
    expect(tracker.undoLabel).toBe('Marked page done');
    tracker.mark(1, false);
    expect(tracker.undoLabel).toBe('Unmarked page');
    tracker.mark(0, true);
    expect(tracker.reset()).toBe(1);
    expect(tracker.undoLabel).toBe('Started over');
    tracker.undo();
    expect([tracker.undoLabel, tracker.redoLabel]).toEqual(['Marked page done', 'Started over']);
  });
});
