// Chart leases through the document manager: one instance edits a chart,
// another sees it read-only, and a lease found lost stops the saves here.
import { describe, expect, it } from 'vitest';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { lockFileName } from '../../../src/recovery';
import { chartOf, harness, paint, put } from '../documents/harness';

const ROSE = '/charts/rose.quillora';

function twoInstances() {
  const services = createFakeServices();
  const first = harness({ services, instanceId: 'first' });
  const second = harness({ services, instanceId: 'second' });
  put(first, ROSE);
  return { services, first, second };
}

describe('chart leases through the open charts', () => {
  it('a chart open in another instance opens read-only there, and writable once the first closes it', async () => {
    const { first, second } = twoInstances();
    const mine = (await first.manager.openPath(ROSE))!;
    const theirs = (await second.manager.openPath(ROSE))!;
    expect([chartOf(first, mine).readOnly, chartOf(second, theirs).readOnly]).toEqual([null, 'openElsewhere']);
    expect(chartOf(second, theirs).notice).toEqual({ kind: 'readOnly', reason: 'openElsewhere', version: null });
    expect(chartOf(second, theirs).doc!.readOnly).toBe(true);

    expect(await first.manager.closeTab(mine)).toBe(true);
    // Regaining focus alone does not make an openElsewhere tab writable.
    await second.manager.retryLocks();
    expect(chartOf(second, theirs).readOnly).toBe('openElsewhere');
    expect(await second.manager.closeTab(theirs)).toBe(true);
    const again = (await second.manager.openPath(ROSE))!;
    expect(chartOf(second, again).readOnly).toBeNull();
  });

  it('a lock folder that cannot be written opens charts view-only until focus finds it usable again', async () => {
    const { services, first } = twoInstances();
    const create = services.storage.createExclusive.bind(services.storage);
    services.storage.createExclusive = () => Promise.reject(new Error('read-only file system'));
    const id = (await first.manager.openPath(ROSE))!;
    expect(chartOf(first, id).readOnly).toBe('lockUnavailable');
    await first.manager.retryLocks();
    expect(chartOf(first, id).readOnly).toBe('lockUnavailable');
    services.storage.createExclusive = create;
    await first.manager.retryLocks();
    const tab = first.manager.getSnapshot().tabs.find((t) => t.kind === 'chart')!;
    expect([tab.kind === 'chart' && tab.readOnly, tab.kind === 'chart' && tab.path]).toEqual([null, ROSE]);
    expect(first.logged).toContain('info chart.locks.recovered');
  });

  it('a lock file of garbage is judged by its age: 10 minutes old it holds nothing, fresh it is asked again on focus', async () => {
    const clock = { now: Date.now() };
    const services = createFakeServices();
    const h = harness({ services, now: () => clock.now });
    put(h, ROSE);
    put(h, '/charts/tulip.quillora');
    const written = new Map<string, number>();
    const modifiedAt = services.storage.modifiedAt.bind(services.storage);
    services.storage.modifiedAt = async (root, path) => written.get(path) ?? modifiedAt(root, path);
    const writeAt = async (key: string, at: number) => {
      await services.storage.writeText('local', `locks/${lockFileName(key)}`, '\u0000not a lease');
      written.set(`locks/${lockFileName(key)}`, at);
    };
    await writeAt(ROSE, clock.now - 600_000);
    const rose = (await h.manager.openPath(ROSE))!;
    expect([chartOf(h, rose).readOnly, chartOf(h, rose).notice]).toEqual([null, null]);

    await writeAt('/charts/tulip.quillora', clock.now);
    const tulip = (await h.manager.openPath('/charts/tulip.quillora'))!;
    expect(chartOf(h, tulip).readOnly).toBe('lockUnavailable');
    await h.manager.retryLocks();
    expect(chartOf(h, tulip).readOnly).toBe('lockUnavailable');
    clock.now += 30_001;
    await h.manager.retryLocks();
    const reopened = h.manager.getSnapshot().tabs.find((t) => t.kind === 'chart' && t.path === '/charts/tulip.quillora');
    expect(reopened?.kind === 'chart' && reopened.readOnly).toBeNull();
  });

  it('a fresh lease of an instance whose lock is free is taken at once; one whose lock is held is not', async () => {
    const services = createFakeServices();
    const tells = new Map([['c0ffee00-dead-4000-8000-000000000001', 'dead'], ['c0ffee00-a11e-4000-8000-000000000002', 'alive']] as const);
    const h = harness({ services, liveness: async (id) => tells.get(id as never) ?? 'unknown' });
    for (const [holder, tell] of tells) {
      const path = `/charts/${tell}.quillora`;
      put(h, path);
      await services.storage.writeText('local', `locks/${lockFileName(path)}`, JSON.stringify({ instanceId: holder, heartbeatAt: Date.now() }));
      const id = (await h.manager.openPath(path))!;
      expect(chartOf(h, id).readOnly, tell).toBe(tell === 'dead' ? null : 'openElsewhere');
    }
  });

  it('a lease found in another name refuses the save, keeps the work as a recovery copy and leaves the tab read-only', async () => {
    const { services, first } = twoInstances();
    const id = (await first.manager.openPath(ROSE))!;
    paint(first, id);
    const before = services.control.disk.get(ROSE);
    await services.storage.writeText('local', `locks/${lockFileName(ROSE)}`, JSON.stringify({ instanceId: 'thief', heartbeatAt: Date.now(), key: ROSE }));
    expect(await first.manager.saveChart(id)).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(services.control.disk.get(ROSE)).toBe(before);
    expect(chartOf(first, id).readOnly).toBe('openElsewhere');
    expect(await services.storage.readBytes('local', `recovery/${id}.quillora`)).not.toBeNull();
    expect(first.logged).toContain('warn chart.leaseLost');
  });

  it('save as onto a chart open in another instance is refused with a toast', async () => {
    const { services, first, second } = twoInstances();
    put(first, '/charts/tulip.quillora');
    await second.manager.openPath('/charts/tulip.quillora');
    const id = (await first.manager.openPath(ROSE))!;
    services.control.dialogAnswers.push('/charts/tulip.quillora');
    expect(await first.manager.saveAs(id)).toBe(false);
    expect(first.toasts.at(-1)!.message).toBe('“tulip” is open in another Quillora window, so it can\'t be replaced from here. Choose a different name.');
    expect(chartOf(first, id).path).toBe(ROSE);
  });
});
