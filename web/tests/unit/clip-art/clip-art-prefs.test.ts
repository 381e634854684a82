import { describe, expect, it } from 'vitest';
import { clipArtPrefs, clipArtPrefsFor, CLIP_ART_PREFS_FILE } from '../../../src/clip-art/clip-art-prefs';
import type { PersonFileStorage } from '../../../src/storage/person-file';

function memory(files: Record<string, string> = {}, failWrites = false) {
  const written: string[] = [];
  const storage: PersonFileStorage = {
    readText: async (_root, name) => files[name] ?? null,
    writeText: async (_root, name, text) => {
      if (failWrites) throw new Error('disk full');
      files[name] = text;
      written.push(text);
    },
    remove: async (_root, name) => {
      delete files[name];
    },
  } as PersonFileStorage;
  return { storage, files, written };
}

describe('clipArtPrefs', () => {
  it('cleans a file of long ids, numbers and repeats, keeps a copy of it, and does not write back on load', async () => {
    const long = 'x'.repeat(300);
    const original = JSON.stringify({ favourites: ['a', long, 7, 'a', '', 'b'], recent: ['c', 'c'] });
    const { storage, files, written } = memory({ [CLIP_ART_PREFS_FILE]: original });
    const prefs = clipArtPrefs(storage, () => {});
    await Promise.all([prefs.load(), prefs.load()]);
    expect(prefs.getState()).toEqual({ favourites: ['a', 'b'], recent: ['c'] });
    // The only write is the copy set aside; the file itself is left as it was.
    expect(written).toEqual([original]);
    expect(files[CLIP_ART_PREFS_FILE]).toBe(original);
    expect(Object.entries(files).filter(([name]) => name !== CLIP_ART_PREFS_FILE).map(([, text]) => text)).toEqual([original]);
  });

  it('keeps the last 1,000 favourites, and recent first without repeats up to 20, writing compact JSON in order', async () => {
    const { storage, written, files } = memory({ [CLIP_ART_PREFS_FILE]: JSON.stringify({ favourites: Array.from({ length: 1000 }, (_, i) => `f${i}`) }) });
    const prefs = clipArtPrefs(storage, () => {});
    await prefs.load();
    prefs.toggleFavourite('new');
    expect(prefs.getState().favourites).toHaveLength(1000);
    expect(prefs.getState().favourites[0]).toBe('f1');
    expect(prefs.isFavourite('new')).toBe(true);
    prefs.toggleFavourite('new');
    expect(prefs.isFavourite('new')).toBe(false);
    for (let i = 0; i < 25; i++) prefs.used(`r${i}`);
    prefs.used('r10');
    prefs.used('r10');
    prefs.used('');
    const recent = prefs.getState().recent;
    expect(recent).toHaveLength(20);
    expect(recent.slice(0, 3)).toEqual(['r10', 'r24', 'r23']);
    expect(new Set(recent).size).toBe(20);
    await prefs.flush();
    expect(written).toHaveLength(2 + 25 + 1);
    expect(files[CLIP_ART_PREFS_FILE]).toBe(JSON.stringify(prefs.getState()));
    expect(files[CLIP_ART_PREFS_FILE]).not.toContain('\n');
  });

  it('reports unreadable files and failed writes, keeping the state in memory', async () => {
    const errors: string[] = [];
    const { storage } = memory({ [CLIP_ART_PREFS_FILE]: '{not json' }, true);
    const prefs = clipArtPrefs(storage, (e) => errors.push(e.message));
    const seen: number[] = [];
    prefs.subscribe(() => seen.push(prefs.getState().favourites.length));
    await prefs.load();
    prefs.toggleFavourite('a');
    await prefs.flush();
    expect(prefs.getState().favourites).toEqual(['a']);
    expect(seen).toEqual([1]);
    expect(errors).toEqual(['clipart-prefs.json could not be read.', 'disk full']);
  });

  it("logs failures of the services' store as clipart.prefs.failed, cut to 120 characters", async () => {
    const { storage } = memory({}, true);
    const warnings: [string, unknown][] = [];
    const log = { info() {}, error() {}, warn: (event: string, data: unknown) => warnings.push([event, data]) };
    const services = { storage: { ...storage, writeText: async () => { throw new Error('x'.repeat(300)); } } as PersonFileStorage };
    const prefs = clipArtPrefsFor(services, log as never);
    expect(clipArtPrefsFor(services, log as never)).toBe(prefs);
    await prefs.load();
    prefs.used('a');
    await prefs.flush();
    expect(warnings).toEqual([['clipart.prefs.failed', { message: 'x'.repeat(120) }]]);
  });
});
