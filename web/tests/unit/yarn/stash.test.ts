import { describe, expect, it } from 'vitest';
import type { PaletteEntry } from '../../../src/core';
import {
  StashStore, buildYarnLibrary, entriesFromChart, normalizeLots, readStashEntry, stashCandidates, stashEntryFor, stashStore,
  type StashEntry,
} from '../../../src/yarn';
import { MemoryStorage } from '../helpers/memory-storage';

const library = buildYarnLibrary([
  { id: 'soft-line', brand: 'Acme', line: 'Soft', weight: 4, yards: 200, grams: 100, shades: [['Rose', '123', '#E08080', ''], ['Swirl', '77', '#808080', 'm'], ['Blank', '5', null, '']] },
]);
const own = (name: string, extra: object = {}): StashEntry => ({ id: `own:${name}`, kind: 'own', name, rgb: { r: 1, g: 2, b: 3 }, count: 1, ...extra }) as StashEntry;
const color = (key: number, name: string, yarn?: PaletteEntry['yarn']): PaletteEntry => ({ key, name, abbrev: 'A', rgb: { r: key, g: 0, b: 0 }, symbolId: '', order: key, ...(yarn ? { yarn } : {}) });

async function loadedStore(storage = new MemoryStorage()) {
  const store = new StashStore(storage, null, () => 0);
  await store.load();
  return { store, storage };
}

describe('my yarn entries', () => {
  it('normalises lots: merged texts, at most 20, a budget of 999 skeins', () => {
    expect(normalizeLots([{ lot: ' A12 ', skeins: 3 }, { lot: 'a12', skeins: 2.7 }, { lot: '', skeins: 4 }, { lot: 'B', skeins: 0 }])).toEqual([{ lot: 'A12', skeins: 5 }]);
    expect(normalizeLots(Array.from({ length: 21 }, (_, i) => ({ lot: `L${i}`, skeins: 1 }))).map((l) => l.lot)).toHaveLength(20);
    expect(normalizeLots([{ lot: 'x'.repeat(30), skeins: 600 }, { lot: 'y', skeins: 600 }])).toEqual([{ lot: 'x'.repeat(24), skeins: 600 }, { lot: 'y', skeins: 399 }]);
    expect(normalizeLots({ __proto__: [] })).toEqual([]);
  });

  it('reads valid entries and refuses bad ones', () => {
    expect(readStashEntry({ id: 'lib:soft-line:123', kind: 'library', lineId: 'soft-line', code: '0123', count: 'bitLeft', lots: [{ lot: 'A', skeins: 3 }] }))
      .toEqual({ id: 'lib:soft-line:123', kind: 'library', lineId: 'soft-line', code: '123', count: 3, lots: [{ lot: 'A', skeins: 3 }] });
    const bad: unknown[] = [
      null, [], { ...own('x'), count: 0 }, { ...own('x'), count: 1000 }, { ...own('x'), count: 1.5 }, { ...own('x'), id: 'x' },
      { ...own('x'), name: ' ' }, { ...own('x'), name: 'n'.repeat(81) }, { ...own('x'), rgb: { r: 256, g: 0, b: 0 } },
      { ...own('x'), itemKind: 'wire' }, { ...own('x'), weight: 8 }, { ...own('x'), yardsPerSkein: 0 },
      { ...own('x'), itemKind: 'beads', beadUnit: 'grams', weightGrams: Infinity },
      { id: 'lib:a:1', kind: 'library', lineId: 'a', code: '2', count: 1 },
      { id: 'lib::1', kind: 'library', lineId: '', code: '1', count: 1 },
    ];
    for (const b of bad) expect([b, readStashEntry(b)]).toEqual([b, null]);
    expect(readStashEntry({ ...own('b'), itemKind: 'beads', beadUnit: 'grams', weightGrams: 12.5, lots: [{ lot: 'A', skeins: 2 }] }))
      .toEqual({ ...own('b'), itemKind: 'beads', beadUnit: 'grams', weightGrams: 12.5 });
  });

  it('matches chart colours to owned yarn and adds a chart\'s colours only once', () => {
    const palette = [
      color(1, 'My rose', { lineId: 'soft-line', colorCode: '123' }),
      color(2, 'Moss', { brand: 'Other', colorName: 'Moss green' }),
      color(3, 'Floss', { strands: 2 }),
      color(4, 'Unused'),
      color(5, 'Plain'),
    ];
    let n = 0;
    const ids = () => `own:${++n}`;
    const first = entriesFromChart([], palette, (k) => k !== 4, library, 'yarn', ids);
    expect(first).toEqual([
      { id: 'lib:soft-line:123', kind: 'library', lineId: 'soft-line', code: '123', count: 1 },
      { id: 'own:1', kind: 'own', name: 'Moss green', rgb: { r: 2, g: 0, b: 0 }, brand: 'Other', count: 1 },
      { id: 'own:2', kind: 'own', name: 'Floss', rgb: { r: 3, g: 0, b: 0 }, itemKind: 'thread', strands: 2, count: 1 },
      { id: 'own:3', kind: 'own', name: 'Plain', rgb: { r: 5, g: 0, b: 0 }, count: 1 },
    ]);
    expect(entriesFromChart(first, palette, () => true, library, 'yarn', ids).map((e) => e.id)).toEqual(['own:4']);
    expect(entriesFromChart([...first, own('Unused')], palette, () => true, library, 'yarn', ids)).toEqual([]);
    // A brand on only one side still matches; another brand does not.
    expect(stashEntryFor([own('moss GREEN ')], palette[1]!, library, 'yarn')?.id).toBe('own:moss GREEN ');
    expect(stashEntryFor([own('Moss green', { brand: 'Third' })], palette[1]!, library, 'yarn')).toBeUndefined();
    expect(stashEntryFor([own('Floss')], palette[2]!, library, 'yarn')).toBeUndefined();
  });

  it('offers owned shades with a colour for matching a picture', () => {
    const entries = [
      { id: 'lib:soft-line:123', kind: 'library', lineId: 'soft-line', code: '123', count: 'bitLeft' },
      { id: 'lib:soft-line:5', kind: 'library', lineId: 'soft-line', code: '5', count: 2 },
      { id: 'lib:gone-line:1', kind: 'library', lineId: 'gone-line', code: '1', count: 2 },
      own('Moss', { count: 3, weight: 4 }),
    ] as StashEntry[];
    expect(stashCandidates(entries, { bitLeftPercent: 33 }, library)).toEqual([
      { id: 'lib:soft-line:123', rgb: { r: 224, g: 128, b: 128 }, lineId: 'soft-line', brand: 'Acme', line: 'Soft', name: 'Rose', code: '123', weight: 4, yardsPerSkein: 200, gramsPerSkein: 100, skeinsOwned: 0.33 },
      { id: 'own:Moss', rgb: { r: 1, g: 2, b: 3 }, name: 'Moss', weight: 4, skeinsOwned: 3 },
    ]);
  });
});

describe('the my yarn store', () => {
  it('steps counts down to a bit left, then removes with a place to restore to', async () => {
    const { store, storage } = await loadedStore();
    store.addMany([own('a'), own('b', { count: 2 })]);
    store.stepDown('own:b');
    store.stepDown('own:b');
    expect(store.getEntry('own:b')?.count).toBe('bitLeft');
    const removed = store.stepDown('own:b');
    expect(removed).toEqual({ entry: own('b', { count: 'bitLeft' }), index: 1 });
    expect(store.getEntry('own:b')).toBeUndefined();
    store.restore(removed!.entry, removed!.index);
    store.stepUp('own:b');
    await store.flush();
    const file = storage.files.get('config:stash.json')!;
    expect(file).toBe(JSON.stringify({ version: 1, entries: [own('a'), own('b', { count: 1 })] }, null, 2));
  });

  it('will not step down skeins that all belong to lots, and sets lots with unlabelled skeins', async () => {
    const { store } = await loadedStore();
    store.add(own('a', { count: 3, lots: [{ lot: 'A', skeins: 3 }] }));
    expect(store.stepDown('own:a')).toBeNull();
    expect(store.getEntry('own:a')?.count).toBe(3);
    const before = store.setLots('own:a', [{ lot: 'A', skeins: 3 }], 2);
    expect(before?.count).toBe(3);
    store.stepDown('own:a');
    expect(store.getEntry('own:a')?.count).toBe(4);
    expect(store.setLots('own:a', [{ lot: 'A', skeins: 3 }], 1)).toBeNull();
    store.setLots('own:a', [], 0);
    expect(store.getEntry('own:a')).toEqual(own('a', { count: 'bitLeft' }));
    store.setCount('own:a', 1000);
    expect(store.getEntry('own:a')?.count).toBe('bitLeft');
  });

  it('keeps entries added before the load after the loaded ones and saves them once', async () => {
    const storage = new MemoryStorage();
    storage.files.set('config:stash.json', JSON.stringify({ version: 1, entries: [own('old')] }));
    storage.writeDelay = 5;
    const store = new StashStore(storage);
    store.add(own('early'));
    store.add(own('old', { count: 9 }));
    expect(storage.writes).toEqual([]);
    await store.load();
    await store.flush();
    expect(store.entries().map((e) => e.id)).toEqual(['own:old', 'own:early']);
    expect(storage.writes).toHaveLength(1);
  });

  it('writes in order under a slow disk and reports a failed save until one succeeds', async () => {
    const { store, storage } = await loadedStore();
    storage.writeDelay = 5;
    for (let i = 0; i < 5; i++) store.add(own(`n${i}`));
    await store.flush();
    expect(storage.writes.map((w) => JSON.parse(w.text).entries.length)).toEqual([1, 2, 3, 4, 5]);
    storage.failWrites = true;
    store.stepUp('own:n0');
    await store.flush();
    expect(store.get().saveFailed).toBe(true);
    storage.failWrites = false;
    store.stepUp('own:n0');
    await store.flush();
    expect(store.get().saveFailed).toBe(false);
  });

  it('never writes over a damaged file it could not copy aside, for the whole run', async () => {
    const storage = new MemoryStorage();
    storage.files.set('config:stash.json', '{"version":1,"entries":[');
    storage.failWritesTo = /unreadable/;
    const { store } = await loadedStore(storage);
    expect(store.get()).toMatchObject({ loaded: true, problem: 'unreadable', persistent: false });
    store.add(own('a'));
    await store.flush();
    expect(storage.files.get('config:stash.json')).toBe('{"version":1,"entries":[');
    store.acknowledgeProblem();
    expect(store.get().problem).toBeNull();
  });

  it('is one store per services record', () => {
    const services = { storage: new MemoryStorage() };
    expect(stashStore(services)).toBe(stashStore(services));
    expect(stashStore(null).get()).toMatchObject({ loaded: true, persistent: false });
  });
});
