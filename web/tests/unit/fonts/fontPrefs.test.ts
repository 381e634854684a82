import { describe, expect, it, vi } from 'vitest';
import { createFontPrefs } from '../../../src/fonts/fontPrefs';

function setup(initial: string | null, write: (text: string) => Promise<void> = async () => {}) {
  const written: string[] = [];
  const storage = {
    readText: vi.fn(async () => initial),
    writeText: vi.fn(async (_root: string, _path: string, text: string) => {
      await write(text);
      written.push(text);
    }),
  };
  const log = { warn: vi.fn() };
  return { prefs: createFontPrefs({ storage, log }), storage, written, log };
}

describe('fontPrefs', () => {
  it('reads fonts.json keeping short distinct texts within the caps', async () => {
    const favorites = [...Array.from({ length: 600 }, (_, i) => `google:f${i}`)];
    const recents = ['a', 'a', '', 'x'.repeat(241), 7, ...Array.from({ length: 30 }, (_, i) => `r${i}`)];
    const { prefs, storage } = setup(JSON.stringify({ favorites, recents }));
    await Promise.all([prefs.load(), prefs.load()]);
    expect(storage.readText).toHaveBeenCalledTimes(1);
    expect(storage.readText).toHaveBeenCalledWith('config', 'fonts.json');
    expect(prefs.getState().favorites).toEqual(favorites.slice(0, 500));
    expect(prefs.getState().recents).toEqual(['a', ...Array.from({ length: 19 }, (_, i) => `r${i}`)]);
  });

  it.each([['not json {'], ['[1,2]'], ['{"favorites": {"__proto__": 1}}'], [null]])('starts empty from %s', async (text) => {
    const { prefs } = setup(text);
    await prefs.load();
    expect(prefs.getState()).toEqual({ favorites: [], recents: [] });
  });

  it('toggles favourites and moves used fonts to the front, writing each change in order', async () => {
    const { prefs, written } = setup(null);
    await prefs.load();
    prefs.toggleFavorite('a');
    prefs.toggleFavorite('b');
    prefs.toggleFavorite('a');
    expect(prefs.getState().favorites).toEqual(['b']);
    prefs.toggleFavorite('a');
    prefs.toggleFavorite('a');
    expect(prefs.getState().favorites).toEqual(['b']);
    prefs.used('x');
    prefs.used('y');
    prefs.used('x');
    prefs.used('x');
    expect(prefs.getState().recents).toEqual(['x', 'y']);
    await vi.waitFor(() => expect(written).toHaveLength(8));
    expect(JSON.parse(written.at(-1)!)).toEqual({ favorites: ['b'], recents: ['x', 'y'] });
  });

  it('writes one after another even when an earlier write is slow, and logs a failed write', async () => {
    let first = true;
    const { prefs, written, log } = setup(null, async (text) => {
      if (first) {
        first = false;
        await new Promise((r) => setTimeout(r, 30));
        throw new Error('disk full');
      }
      void text;
    });
    await prefs.load();
    prefs.used('a');
    prefs.used('b');
    await vi.waitFor(() => expect(written).toHaveLength(1));
    expect(JSON.parse(written[0]).recents).toEqual(['b', 'a']);
    expect(log.warn).toHaveBeenCalledWith('fonts.prefs.failed', { message: 'disk full' });
  });
});
