// Crash recovery through the document manager: copies written while editing,
// the work of a stopped instance brought back, and what saving leaves behind.
import { describe, expect, it } from 'vitest';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { ALIVE_MS } from '../../../src/recovery';
import { INSTANCE, chartOf, harness, paint, put, type Harness } from '../documents/harness';

const files = async (h: Harness, folder = 'recovery') => (await h.services.storage.list('local', folder)).sort();
const cellsOf = (h: Harness, id: string) => [...chartOf(h, id).doc!.pattern.cells.slice(0, 4)];

/** Lets the chains behind a step (save queue, session writes) run out. */
async function settle() {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}

async function flushed(h: Harness) {
  await h.manager.flushAll();
  await h.journal.flush();
}

/** A first instance edits a saved chart and a never-saved one, then stops without ending its session. */
async function crashedInstance() {
  const services = createFakeServices();
  const clock = { now: Date.now() };
  const first = harness({ services, instanceId: 'first', now: () => clock.now });
  first.journal.start();
  put(first, '/charts/rose.quillora');
  const saved = (await first.manager.openPath('/charts/rose.quillora'))!;
  paint(first, saved, 1, 1);
  const fresh = (await first.manager.createChart({ pattern: (await import('../documents/harness')).pattern(), baseName: 'Tulip' }))!;
  paint(first, fresh, 1, 2);
  await flushed(first);
  first.journal.stop();
  return { services, clock, first, saved, fresh };
}

describe('crash recovery through the open charts', () => {
  it('brings back both charts of a stopped instance: the saved one over its file, unsaved; the other as a new chart', async () => {
    const { services, clock, first } = await crashedInstance();
    expect((await files(first)).filter((f) => !f.endsWith('.png'))).toHaveLength(3);
    const onDisk = services.control.disk.get('/charts/rose.quillora')!;

    const early = harness({ services, instanceId: 'early', now: () => clock.now + ALIVE_MS - 5_000 });
    expect(await early.journal.findCandidates()).toEqual([]);

    clock.now += ALIVE_MS + 1_000;
    const second = harness({ services, instanceId: 'second', now: () => clock.now });
    const found = await second.journal.findCandidates();
    expect(found.map((c) => c.name).sort()).toEqual(['Tulip 1', 'rose']);
    await second.manager.reopenRecovered(found);

    const charts = second.manager.getSnapshot().tabs.filter((t) => t.kind === 'chart');
    const rose = charts.find((t) => t.name === 'rose')!;
    const tulip = charts.find((t) => t.name === 'Tulip 1')!;
    expect([rose.path, rose.unsaved, cellsOf(second, rose.id)[1]]).toEqual(['/charts/rose.quillora', true, 1]);
    // The stopped instance's lease went stale and is taken over.
    expect(rose.kind === 'chart' && rose.readOnly).toBeNull();
    expect([tulip.path, tulip.unsaved, cellsOf(second, tulip.id)[2]]).toEqual([null, true, 1]);
    expect(services.control.disk.get('/charts/rose.quillora')).toEqual(onDisk);
    expect(second.journal.getPending()).toEqual([]);
    // The first session is gone; each restored chart has this session's own copy.
    expect((await files(second)).filter((f) => !f.endsWith('.png'))).toEqual(
      [`${rose.id}.quillora`, `${tulip.id}.quillora`, 'session-second.json'].sort(),
    );

    expect(await second.manager.saveChart(rose.id)).toBe(true);
    expect(await second.manager.saveChart(tulip.id)).toBe(true);
    second.answers.push('save');
    second.journal.start();
    expect(await second.manager.prepareToQuit()).toBe(true);
    expect(await files(second)).toEqual([]);
    expect(await files(second, 'locks')).toEqual([]);
  });

  it('a restore over a file that changed since the copy was made asks at save instead of overwriting', async () => {
    const { services, clock } = await crashedInstance();
    put({ services } as Harness, '/charts/rose.quillora');
    const newer = services.control.disk.get('/charts/rose.quillora')!;
    clock.now += ALIVE_MS + 1_000;
    const second = harness({ services, instanceId: 'second', now: () => clock.now });
    await second.manager.reopenRecovered(await second.journal.findCandidates());
    const rose = second.manager.getSnapshot().tabs.find((t) => t.kind === 'chart' && t.name === 'rose')!;
    expect(await second.manager.saveChart(rose.id)).toBe(false);
    expect(chartOf(second, rose.id).notice).toEqual({ kind: 'conflict' });
    expect(services.control.disk.get('/charts/rose.quillora')).toBe(newer);
  });

  it('applies recovered work to a chart that is open already as one undoable step', async () => {
    const { services, clock } = await crashedInstance();
    clock.now += ALIVE_MS + 1_000;
    const second = harness({ services, instanceId: 'second', now: () => clock.now });
    const open = (await second.manager.openPath('/charts/rose.quillora'))!;
    await second.manager.reopenRecovered(await second.journal.findCandidates());
    expect(second.manager.getSnapshot().tabs.filter((t) => t.kind === 'chart' && t.name === 'rose')).toHaveLength(1);
    const doc = chartOf(second, open).doc!;
    expect([doc.pattern.cells[1], chartOf(second, open).unsaved]).toEqual([1, true]);
    expect(doc.history.entries.at(-1)?.label).toBe('Restored the recovered work');
    doc.undo();
    expect(doc.pattern.cells[1]).toBe(0);
  });

  it('keeps the copy while work is unsaved and drops it when the chart is saved or undone to the saved state', async () => {
    const h = harness();
    put(h, '/charts/rose.quillora');
    const id = (await h.manager.openPath('/charts/rose.quillora'))!;
    paint(h, id);
    await h.manager.flushAll();
    expect(await files(h)).toContain(`${id}.quillora`);
    chartOf(h, id).doc!.undo();
    await settle();
    expect(await files(h)).not.toContain(`${id}.quillora`);
    paint(h, id);
    await h.manager.flushAll();
    expect(await h.manager.saveChart(id)).toBe(true);
    expect(await files(h)).not.toContain(`${id}.quillora`);
  });

  it('writing every copy now settles only once the thumbnails beside them are on disk too', async () => {
    const h = harness();
    const storage = h.services.storage;
    const realWrite = storage.writeBytes.bind(storage);
    const held: (() => void)[] = [];
    storage.writeBytes = async (root, path, bytes) => {
      if (path.endsWith('.png')) await new Promise<void>((resolve) => held.push(resolve));
      return realWrite(root, path, bytes);
    };
    const id = (await h.manager.createChart({ pattern: (await import('../documents/harness')).pattern(), baseName: 'Tulip' }))!;
    paint(h, id);
    let done = false;
    const flushing = h.manager.flushAll().then(() => void (done = true));
    for (let i = 0; i < 50 && held.length === 0; i++) await settle();
    expect(held).toHaveLength(1);
    await settle();
    expect(done).toBe(false);
    held.splice(0).forEach((go) => go());
    await flushing;
    expect(await files(h)).toEqual([`${id}.png`, `${id}.quillora`, `session-${INSTANCE}.json`].sort());
  });

  it('warns from the second failed copy in a row and keeps a failed save\'s bytes as the copy', async () => {
    const h = harness();
    const storage = h.services.storage;
    const realWrite = storage.writeBytes.bind(storage);
    let failing = true;
    storage.writeBytes = async (root, path, bytes) => {
      if (failing && path.startsWith('recovery/')) throw new Error('no space left on /home/me/.local');
      return realWrite(root, path, bytes);
    };
    put(h, '/charts/rose.quillora');
    const id = (await h.manager.openPath('/charts/rose.quillora'))!;
    paint(h, id);
    expect(await h.manager.flushAll()).toEqual([id]);
    expect(chartOf(h, id).recoveryFailed).toBe(false);
    expect(await h.manager.flushAll()).toEqual([id]);
    expect(chartOf(h, id).recoveryFailed).toBe(true);
    expect(h.logged.filter((l) => l === 'warn chart.recovery.failed')).toHaveLength(2);

    failing = false;
    const realFileWrite = h.services.files.write;
    h.services.files.write = async () => {
      throw new Error('disk full');
    };
    expect(await h.manager.saveChart(id)).toBe(false);
    await settle();
    h.services.files.write = realFileWrite;
    const copy = await storage.readBytes('local', `recovery/${id}.quillora`);
    expect(copy).not.toBeNull();
    expect(chartOf(h, id).recoveryFailed).toBe(false);
  });
});
