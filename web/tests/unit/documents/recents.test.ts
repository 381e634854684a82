import { describe, expect, it } from 'vitest';
import { backupName } from '../../../src/storage/person-file';
import { RecentsStore, RECENTS_FILE, type RecentTouch } from '../../../src/documents';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==';
const entry = (i: number, extra: Partial<RecentTouch> = {}): RecentTouch => ({
  path: `/charts/c${i}.quillora`,
  name: `c${i}`,
  craft: 'c2c',
  cols: 10,
  rows: 10,
  openedAt: 1000 + i,
  ...extra,
});

async function stored(storage: ReturnType<typeof createMemoryStorage>) {
  return JSON.parse((await storage.readText('local', RECENTS_FILE)) ?? 'null');
}

describe('the recent charts', () => {
  it('keeps 30 entries, pinned first, dropping the oldest unpinned one', async () => {
    const storage = createMemoryStorage();
    const recents = new RecentsStore(storage);
    recents.touch(entry(0, { pinned: true }));
    for (let i = 1; i <= 30; i++) recents.touch(entry(i));
    await recents.settled();
    const paths = recents.list().map((e) => e.name);
    expect(paths.length).toBe(30);
    expect(paths[0]).toBe('c0');
    expect(paths).not.toContain('c1');
    expect((await stored(storage)).length).toBe(30);

    recents.move('/charts/c5.quillora', '/charts/five.quillora', 'five');
    expect(recents.list().findIndex((e) => e.name === 'five')).toBe(26);
  });

  it('reads only well-formed entries, and keeps an unreadable list aside before rewriting it', async () => {
    const storage = createMemoryStorage();
    await storage.writeText(
      'local',
      RECENTS_FILE,
      JSON.stringify([
        { ...entry(1), thumb: PNG, progress: 0.5, garment: true, pinned: 'yes' },
        { ...entry(2), thumb: 'data:image/jpeg;base64,/9j/4AAQ', progress: 1.2 },
        { ...entry(3), craft: 'macrame' },
        { ...entry(4), __proto__: { polluted: true } },
        'junk',
      ]),
    );
    const recents = new RecentsStore(storage);
    await recents.load();
    expect(recents.list()).toEqual([
      { ...entry(4), pinned: false },
      { ...entry(2), pinned: false },
      { ...entry(1), thumb: PNG, progress: 0.5, garment: true, pinned: false },
    ]);

    const broken = new Uint8Array([0x5b, 0xff, 0xfe, 0x7b]);
    await storage.writeBytes('local', RECENTS_FILE, broken);
    const asideNames: string[] = [];
    const again = new RecentsStore(storage, { now: () => 77, onSetAside: (n) => asideNames.push(n) });
    await again.load();
    expect(again.list()).toEqual([]);
    const asideName = backupName(RECENTS_FILE, new Date(77));
    expect(asideNames).toEqual([asideName]);
    expect(asideName).toMatch(/^recents\.unreadable-\d{8}-\d{6}\.json$/);
    expect(await storage.readBytes('local', asideName)).toEqual(broken);
    again.touch(entry(9));
    await again.settled();
    expect((await stored(storage)).map((e: { name: string }) => e.name)).toEqual(['c9']);
  });
});
