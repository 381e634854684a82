import { describe, expect, it } from 'vitest';
import { leavingHandlers } from '../../../src/documents';
import { FileServiceError } from '../../../src/services/errors';
import { blank, chartOf, harness, paint, put, type Harness } from './harness';

async function opened(h: Harness, path: string) {
  put(h, path);
  return (await h.manager.openPath(path))!;
}

/** Every chart can be edited again. */
function allWritable(h: Harness) {
  for (const tab of h.manager.getSnapshot().tabs) {
    if (tab.kind !== 'chart' || !tab.doc) continue;
    expect([tab.doc.mutationsFrozen, tab.doc.readOnly]).toEqual([false, false]);
    paint(h, tab.id, 1, 7);
  }
  expect(h.manager.isShutDownForQuit()).toBe(false);
}

describe('closing tabs', () => {
  it('closes an untouched chart without asking, opens the start tab after the last, and reopens', async () => {
    const h = harness();
    const id = await opened(h, '/charts/rose.quillora');
    const b = await blank(h);
    expect(await h.manager.closeTab(b)).toBe(true);
    expect(await h.manager.closeTab(id)).toBe(true);
    expect(h.questions).toEqual([]);
    expect(h.manager.getSnapshot().tabs.map((t) => t.kind)).toEqual(['start']);
    expect(h.manager.canReopen).toBe(true);
    const again = await h.manager.reopenClosed();
    expect(chartOf(h, again!).path).toBe('/charts/rose.quillora');
    expect(await h.manager.reopenClosed()).toBeNull();
    expect(h.toasts.at(-1)!.message).toBe('No closed tab to reopen.');
  });

  it('asks about unsaved work: Cancel keeps the tab, Save writes and closes', async () => {
    const h = harness();
    const id = await opened(h, '/charts/rose.quillora');
    paint(h, id);
    h.answers.push('cancel', 'save');
    expect(await h.manager.closeTab(id)).toBe(false);
    expect(chartOf(h, id).doc!.mutationsFrozen).toBe(false);
    expect(await h.manager.closeTab(id)).toBe(true);
    expect(h.questions).toEqual([['rose'], ['rose']]);
    expect(h.manager.getSnapshot().tabs.some((t) => t.id === id)).toBe(false);
    expect(h.services.control.disk.get('/charts/rose.quillora')!.mtime).toBeGreaterThan(100);
  });

  it('keeps a tab edited while the question was open', async () => {
    const h = harness();
    const id = await opened(h, '/charts/rose.quillora');
    paint(h, id);
    h.ui.confirmSaveChanges = async () => {
      paint(h, id, 1, 3);
      return 'discard';
    };
    expect(await h.manager.closeTab(id)).toBe(false);
    expect(chartOf(h, id).unsaved).toBe(true);
  });
});

describe('quitting', () => {
  it('asks about unsaved work; Don\'t save lets the program quit without writing', async () => {
    const h = harness();
    const a = await opened(h, '/charts/rose.quillora');
    const b = await blank(h, 'New');
    paint(h, a);
    paint(h, b);
    const before = h.services.control.disk.get('/charts/rose.quillora')!.bytes;
    h.answers.push('discard');
    expect(await h.manager.prepareToQuit()).toBe(true);
    expect(h.questions).toEqual([['rose', 'New 1']]);
    expect(h.services.control.disk.get('/charts/rose.quillora')!.bytes).toBe(before);
    expect(h.manager.isShutDownForQuit()).toBe(true);
    expect(await h.manager.closeTab(a)).toBe(false);
    expect(await h.manager.openPath('/charts/rose.quillora')).toBeNull();
    expect(h.toasts.at(-1)!.message).toMatch(/^Quillora is preparing to close\./);
    await h.manager.resumeAfterQuit();
    allWritable(h);
  });

  it.each([
    ['Cancel in the question', (h: Harness) => h.answers.push('cancel')],
    ['a question that fails', (h: Harness) => (h.ui.confirmSaveChanges = async () => Promise.reject(new Error('gone')))],
    [
      'a failed save, then Cancel',
      (h: Harness) => {
        h.answers.push('save');
        h.services.files.write = async () => {
          throw new FileServiceError('diskFull', 'No space left (os error 28)');
        };
      },
    ],
    [
      'a settings write that fails after the charts were prepared',
      (h: Harness) => h.answers.push('discard'),
      async () => {
        throw new Error('disk full');
      },
    ],
  ] as const)('%s leaves every chart writable', async (_what, inject, failingFlush?) => {
    const h = harness();
    const a = await opened(h, '/charts/rose.quillora');
    await blank(h);
    paint(h, a);
    inject(h);
    const { prepare } = leavingHandlers(h.manager, failingFlush ?? (async () => true));
    const answer = await prepare().catch(() => 'threw');
    expect(answer === false || answer === 'threw').toBe(true);
    allWritable(h);
    // Nothing is left half-done: asking again works as the first time.
    h.ui.confirmSaveChanges = async () => 'discard';
    h.services.files.write = async () => undefined;
    expect(await leavingHandlers(h.manager, async () => true).prepare()).toBe(true);
  });
});
