import { describe, expect, it } from 'vitest';
import { fileLibraryStore, readLibrary } from '../../../src/lettering';
import { MemoryStorage } from '../helpers/memory-storage';

const item = { id: 'motif.a', kind: 'motif', name: 'Dot', cols: 1, rows: 1, cells: [1], swatches: [{ name: '', rgb: { r: 1, g: 2, b: 3 } }] };
const one = readLibrary({ version: 1, items: [item] }).items;
const backups = (s: MemoryStorage) => [...s.files.keys(), ...s.raw.keys()].filter((k) => k.includes('.unreadable-'));

describe('the library file store', () => {
  it.each([
    { name: 'another version', content: JSON.stringify({ version: 2, items: [item] }) },
    { name: 'not JSON', content: '{"version": 1, "items": [' },
    { name: 'one item dropped', content: JSON.stringify({ version: 1, items: [item, { id: 'x', kind: 'motif', cols: 2, rows: 1, cells: [1] }] }) },
  ])('copies $name aside byte for byte before the next save', async ({ content }) => {
    const storage = new MemoryStorage();
    storage.files.set('config:library.json', content);
    const store = fileLibraryStore(storage, null, () => 0);
    expect(await store.save(one)).toBe(true);
    const [backup] = backups(storage);
    expect(backup).toBeDefined();
    expect(storage.files.get(backup!) ?? new TextDecoder().decode(storage.raw.get(backup!)!)).toBe(content);
    expect(readLibrary(JSON.parse(storage.files.get('config:library.json')!)).items).toEqual(one);
  });

  it('never writes over a file it could not copy aside, and says the save failed', async () => {
    const storage = new MemoryStorage();
    storage.files.set('config:library.json', 'not json');
    storage.failWritesTo = /unreadable/;
    const store = fileLibraryStore(storage);
    expect(await store.load()).toEqual([]);
    expect(store.persistent).toBe(false);
    expect(await store.save(one)).toBe(false);
    expect(storage.files.get('config:library.json')).toBe('not json');
  });

  it('answers false when the write fails, and reads back what it wrote', async () => {
    const storage = new MemoryStorage();
    const store = fileLibraryStore(storage);
    expect(await store.save(one)).toBe(true);
    expect(await fileLibraryStore(storage).load()).toEqual(one);
    storage.failWrites = true;
    expect(await store.save(one)).toBe(false);
  });
});
