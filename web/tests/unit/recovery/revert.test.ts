import { describe, expect, it } from 'vitest';
import { documentCommands } from '../../../src/documents';
import { createMemoryStorage, memoryStore } from '../../../src/services/fake/memoryStorage';
import { REVERT_RETENTION_MS, RevertCopies } from '../../../src/recovery';
import { chartOf, harness, paint, put, type Harness } from '../documents/harness';

const DAY = 86_400_000;
const same = (a: string, b: string) => a === b;

function rig() {
  const clock = { now: 1_000_000_000_000 };
  const storage = createMemoryStorage(memoryStore(), () => clock.now);
  const keeper = () => new RevertCopies({ storage, now: () => clock.now });
  const index = async () => JSON.parse((await storage.readText('local', 'revert/index.json')) ?? '[]') as { file: string }[];
  return { clock, storage, keeper, index };
}

describe('the revert copy keeper', () => {
  it('keeps copies per chart, finds the newest, and lets them go after 30 days', async () => {
    const r = rig();
    const k = r.keeper();
    const first = await k.keep('tab-1', '/c/rose.quillora', new Uint8Array([1]));
    r.clock.now += 1000;
    const second = await k.keep('tab-1-other', '/c/rose.quillora', new Uint8Array([2]));
    await k.keep('tab-2', '/c/tulip.quillora', new Uint8Array([3]));
    expect(first.file).toBe('tab-1-1000000000000.quillora');
    expect(await k.latestFor('/c/rose.quillora', same)).toEqual(second);
    expect(await k.read(second)).toEqual(new Uint8Array([2]));
    expect(await k.latestFor('/c/none.quillora', same)).toBeNull();

    r.clock.now += REVERT_RETENTION_MS;
    const later = r.keeper();
    await later.load();
    expect((await r.index()).map((e) => e.file)).toEqual([second.file, 'tab-2-1000000001000.quillora']);
    expect(await r.storage.readBytes('local', `revert/${first.file}`)).toBeNull();
  });

  it('merges the index with what another instance wrote and sweeps old copies no index names', async () => {
    const r = rig();
    const a = r.keeper();
    const b = r.keeper();
    await a.keep('tab-a', '/c/a.quillora', new Uint8Array([1]));
    await b.keep('tab-b', '/c/b.quillora', new Uint8Array([2]));
    expect((await r.index()).map((e) => e.file).sort()).toEqual(['tab-a-1000000000000.quillora', 'tab-b-1000000000000.quillora']);

    r.clock.now -= 31 * DAY;
    await r.storage.writeBytes('local', 'revert/lost-1.quillora', new Uint8Array([9]));
    r.clock.now += 31 * DAY;
    await r.storage.writeBytes('local', 'revert/recent-1.quillora', new Uint8Array([9]));
    await r.keeper().load();
    const left = await r.storage.list('local', 'revert');
    expect(left).not.toContain('lost-1.quillora');
    expect(left).toContain('recent-1.quillora');
  });

  it('reads only copy names it makes from the index, so a planted entry never reaches other files', async () => {
    const r = rig();
    await r.storage.writeText('local', 'settings.json', 'keep');
    const planted = [
      { file: '../settings.json', path: '/c/x.quillora', savedAt: 0 },
      { file: 'ok-5.quillora', path: '/c/x.quillora', savedAt: 0 },
      { file: 'x-1.quillora', path: 7, savedAt: 1 },
      null,
    ];
    await r.storage.writeText('local', 'revert/index.json', JSON.stringify(planted));
    const k = r.keeper();
    await Promise.all([k.load(), k.load()]);
    expect(await r.storage.readText('local', 'settings.json')).toBe('keep');
    expect(await r.index()).toEqual([]);
    expect(await k.read({ file: '../settings.json', path: '', savedAt: 0 })).toBeNull();
  });
});

describe('going back to the opened version', () => {
  const revertCommand = (h: Harness) =>
    documentCommands(h.manager, { files: h.services.files, t: (k) => k, log: { info() {}, warn() {}, error() {} }, toast: (t) => void h.toasts.push(t) }).find(
      (c) => c.id === 'file.revert',
    )!;

  it('an untouched chart cannot revert; after edits and two saves it goes back in one step that undo takes back', async () => {
    const h = harness();
    put(h, '/charts/rose.quillora');
    const id = (await h.manager.openPath('/charts/rose.quillora'))!;
    const command = revertCommand(h);
    expect(await h.manager.saveChart(id, { force: true })).toBe(true);
    expect(command.disabledReasonKey()).toBe('revert.disabled.unchanged');
    expect(await h.services.storage.list('local', 'revert')).toEqual([]);

    paint(h, id, 1, 0);
    await h.manager.saveChart(id);
    paint(h, id, 1, 1);
    await h.manager.saveChart(id);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(command.disabledReasonKey()).toBeNull();
    expect((await h.services.storage.list('local', 'revert')).filter((f) => f.endsWith('.quillora'))).toHaveLength(1);

    expect(await command.run()).toBe(true);
    const doc = chartOf(h, id).doc!;
    expect([...doc.pattern.cells.slice(0, 2)]).toEqual([0, 0]);
    expect(doc.history.entries.at(-1)?.label).toBe('Went back to the opened version');
    h.toasts.at(-1)!.action!.run();
    expect([...doc.pattern.cells.slice(0, 2)]).toEqual([1, 1]);

    h.manager.setTrackingLocked(id, true);
    expect(command.disabledReasonKey()).toBe('revert.disabled.tracking');
  });

  it('a damaged file offers its last good copy, which opens unsaved and saves over the file without a conflict', async () => {
    const h = harness();
    put(h, '/charts/rose.quillora');
    const id = (await h.manager.openPath('/charts/rose.quillora'))!;
    paint(h, id, 1, 2);
    await h.manager.saveChart(id);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await h.manager.closeTab(id);
    h.services.control.disk.set('/charts/rose.quillora', { bytes: new Uint8Array([80, 75, 3, 4, 0]), mtime: 99_999 });

    expect(await h.manager.openPath('/charts/rose.quillora')).toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 0));
    const start = h.manager.getSnapshot().tabs.find((t) => t.notice?.kind === 'openFailed')!;
    expect(start.notice).toMatchObject({ reason: 'damaged', backup: expect.stringMatching(/\.quillora$/) });

    const reopened = (await h.manager.openLastGoodCopy(start.id, '/charts/rose.quillora'))!;
    const tab = chartOf(h, reopened);
    expect([tab.unsaved, tab.readOnly, tab.doc!.pattern.cells[2]]).toEqual([true, null, 0]);
    expect(await h.manager.saveChart(reopened)).toBe(true);
    expect(h.services.control.disk.get('/charts/rose.quillora')!.bytes.byteLength).toBeGreaterThan(5);
  });
});
