import { describe, expect, it, vi } from 'vitest';
import { REOPEN_FILE } from '../../../../src/app/reopen';
import { recoverAfterFailedInstall, reopenCharts, restartHooks, type RestartDocuments } from '../../../../src/app/updates/restart';
import { MemoryStorage } from '../../helpers/memory-storage';

interface FakeTab {
  id: string;
  path: string | null;
  unsaved?: boolean;
}

function fakeDocuments(tabs: FakeTab[], { shutDown = true } = {}) {
  const opened: { path: string; source?: string }[] = [];
  const docs = {
    resumed: 0,
    opened,
    isShutDownForQuit: () => shutDown,
    resumeAfterQuit: async () => {
      docs.resumed += 1;
    },
    hasUnsavedWork: (id: string) => tabs.find((t) => t.id === id)?.unsaved ?? false,
    getSnapshot: () => ({ tabs: [{ id: 'start', kind: 'start' }, ...tabs.map((t) => ({ ...t, kind: 'chart' }))], activeId: null }),
    // Paths differing only in letter case name the same file here.
    fileKey: async (path: string) => path.toLowerCase(),
    isPathOpen: async (path: string) => tabs.some((t) => t.path?.toLowerCase() === path.toLowerCase()),
    openPath: async (path: string, options: { source?: string } = {}) => {
      if (path.includes('broken')) throw new Error('cannot read');
      opened.push({ path, source: options.source });
      return `tab-${opened.length}`;
    },
  };
  return docs;
}

function context(tabs: FakeTab[], opts: { shutDown?: boolean; relaunch?: () => Promise<void> } = {}) {
  const documents = fakeDocuments(tabs, opts);
  const storage = new MemoryStorage();
  const order: string[] = [];
  const log = {
    info: vi.fn((event: string, fields?: unknown) => order.push(`${event} ${JSON.stringify(fields)}`)),
    warn: vi.fn((event: string) => order.push(event)),
    flush: vi.fn(async () => void order.push('flush')),
  };
  const relaunch =
    opts.relaunch ??
    vi.fn(async () => {
      order.push(`relaunch with ${storage.files.get(`local:${REOPEN_FILE}`)}`);
    });
  return {
    documents, storage, log, order, relaunch,
    ctx: { documents: documents as unknown as RestartDocuments, storage, log, relaunch, now: () => 5000 },
  };
}

describe('recoverAfterFailedInstall', () => {
  it('writes the reopen list, flushes the log and relaunches when every chart is saved', async () => {
    const c = context([{ id: 'a', path: '/c/a.qlc' }, { id: 'b', path: '/c/b.qlc' }]);
    await recoverAfterFailedInstall(c.ctx, ['/c/a.qlc', '/c/b.qlc']);
    expect(c.order).toEqual([
      'update.recover {"via":"relaunch","charts":2}',
      'flush',
      'relaunch with {"at":5000,"paths":["/c/a.qlc","/c/b.qlc"]}',
    ]);
    expect(c.documents.resumed).toBe(0);
  });

  it.each([
    ['a new chart without a file', [{ id: 'a', path: '/c/a.qlc' }, { id: 'n', path: null }]],
    ['a chart with unsaved work', [{ id: 'a', path: '/c/a.qlc', unsaved: true }]],
  ])('resumes in place with %s', async (_, tabs) => {
    const c = context(tabs);
    await recoverAfterFailedInstall(c.ctx, ['/c/a.qlc']);
    expect(c.relaunch).not.toHaveBeenCalled();
    expect(c.documents.resumed).toBe(1);
    expect(c.storage.files.size).toBe(0);
  });

  it.each([
    ['the relaunch fails', false],
    ['the list cannot be written', true],
  ])('deletes the list and resumes when %s', async (_, failWrite) => {
    const c = context([{ id: 'a', path: '/c/a.qlc' }], {
      relaunch: async () => {
        throw new Error('restart refused');
      },
    });
    c.storage.failWrites = failWrite;
    await recoverAfterFailedInstall(c.ctx, ['/c/a.qlc']);
    expect(c.log.warn).toHaveBeenCalledWith('update.recover.relaunchFailed');
    expect(c.storage.files.has(`local:${REOPEN_FILE}`)).toBe(false);
    expect(c.documents.resumed).toBe(1);
  });

  it('only logs when the work was never closed', async () => {
    const c = context([{ id: 'a', path: '/c/a.qlc' }], { shutDown: false });
    await recoverAfterFailedInstall(c.ctx, ['/c/a.qlc']);
    expect(c.order).toEqual(['update.recover {"via":"none","reason":"notShutDown"}']);
    expect(c.documents.resumed).toBe(0);
  });
});

describe('restartHooks', () => {
  it('remembers the chart paths in tab order after the quit preparation, whatever it answers', async () => {
    const tabs: FakeTab[] = [{ id: 'b', path: '/c/b.qlc' }, { id: 'a', path: '/c/a.qlc' }];
    const c = context(tabs);
    const prepare = vi.fn(async () => false);
    const hooks = restartHooks(c.ctx, prepare);
    expect(await hooks.beforeInstall()).toBe(false);
    prepare.mockRejectedValueOnce(new Error('settings unwritable'));
    // The tabs as they stand after the last preparation are what is remembered.
    tabs.push({ id: 'n', path: null }, { id: 'c', path: '/c/c.qlc' });
    await expect(hooks.beforeInstall()).rejects.toThrow('settings unwritable');
    tabs.splice(2, 1);
    await hooks.afterFailedInstall();
    expect(c.order.at(-1)).toBe('relaunch with {"at":5000,"paths":["/c/b.qlc","/c/a.qlc","/c/c.qlc"]}');
  });
});

describe('reopenCharts', () => {
  it('opens each chart once, by file key, with the source "restart", skipping failures', async () => {
    const c = context([{ id: 'x', path: '/c/open.qlc' }]);
    const opened = await reopenCharts(
      c.ctx.documents,
      ['/c/A.qlc', '/c/a.qlc', '/c/open.qlc', '/c/broken.qlc', '/c/given.qlc', '/c/b.qlc'],
      ['/c/GIVEN.qlc'],
    );
    expect(c.documents.opened).toEqual([
      { path: '/c/A.qlc', source: 'restart' },
      { path: '/c/b.qlc', source: 'restart' },
    ]);
    expect(opened).toEqual(['tab-1', 'tab-2']);
  });
});
