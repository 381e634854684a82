import { describe, expect, it } from 'vitest';
import { pieceKey, ProgressStore, type ProgressRecord } from '../../../src/progress';
import { blank, harness, paint, put, type Harness } from './harness';

const rec = (done: number[], total = 6): ProgressRecord => ({ unit: 'rows', total, done, current: null, updatedAt: 1 });

async function opened(h: Harness, path = '/charts/rose.quillora') {
  put(h, path);
  return (await h.manager.openPath(path))!;
}

describe('worked rows and the documents manager', () => {
  it('moves the records of a chart and its pieces on save as and on rename, and the recent entry shows the progress', async () => {
    const progress = new ProgressStore(null);
    const h = harness({ progress });
    const id = await opened(h);
    progress.put('chart', '/charts/rose.quillora', 'rose', rec([0, 1, 2]));
    progress.put('chart', pieceKey('/charts/rose.quillora', 'sleeve'), 'rose', rec([4]));
    paint(h, id);
    h.services.control.dialogAnswers.push('/charts/tulip.quillora');
    expect(await h.manager.saveAs(id)).toBe(true);
    expect(progress.list().map((e) => e.key).sort()).toEqual(['/charts/tulip.quillora', '/charts/tulip.quillora#piece=sleeve']);
    expect(h.recents.list().find((e) => e.path === '/charts/tulip.quillora')?.progress).toBe(0.5);

    expect(await h.manager.rename(id, 'Lily')).toBe(true);
    expect(progress.get('/charts/Lily.quillora')?.done).toEqual([0, 1, 2]);
    expect(progress.get(pieceKey('/charts/Lily.quillora', 'sleeve'))?.done).toEqual([4]);
    expect(progress.get('/charts/tulip.quillora')).toBeNull();
    progress.put('chart', '/charts/Lily.quillora', 'Lily', rec([0, 1, 2, 3, 4, 5]));
    expect(h.recents.list().find((e) => e.path === '/charts/Lily.quillora')?.progress).toBe(1);
  });

  it('carries the record of a chart never saved from its id to its first path', async () => {
    const progress = new ProgressStore(null);
    const h = harness({ progress });
    const id = await blank(h);
    progress.put('chart', id, 'Untitled', rec([1]));
    h.services.control.dialogAnswers.push('/charts/new.quillora');
    expect(await h.manager.saveAs(id)).toBe(true);
    expect(progress.get('/charts/new.quillora')?.done).toEqual([1]);
    expect(progress.get(id)).toBeNull();
  });

  it('refuses a change to the record while its tab is closing, and takes changes again once it is closed', async () => {
    const progress = new ProgressStore(null);
    const h = harness({ progress });
    const id = await opened(h);
    let refused: boolean | null = null;
    const park = h.journal.park.bind(h.journal);
    h.journal.park = (...args: Parameters<typeof park>) => {
      refused = !progress.put('chart', '/charts/rose.quillora', 'rose', rec([0]));
      return park(...args);
    };
    expect(await h.manager.closeTab(id)).toBe(true);
    expect(refused).toBe(true);
    expect(progress.get('/charts/rose.quillora')).toBeNull();
    expect(progress.put('chart', '/charts/rose.quillora', 'rose', rec([0]))).toBe(true);
  });
});
