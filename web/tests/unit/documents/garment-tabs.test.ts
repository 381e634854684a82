import { describe, expect, it } from 'vitest';
import { setCells, type Pattern } from '../../../src/core';
import { readChartArchive, readChartFile, writeChartArchive, writeGarmentArchive, type GarmentDocument } from '../../../src/format';
import type { GarmentRecord } from '../../../src/garment';
import { breakChecksum } from '../format/garment-files';
import { ALIVE_MS } from '../../../src/recovery';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { chartOf, harness, pattern, put, type Harness } from './harness';
import { TIMELAPSE_JOURNAL, decodeJournal } from '../../../src/timelapse';

const PATH = '/charts/beanie.quillora';

function piece(cols: number, title: string): Pattern {
  const p = pattern(cols, 2);
  p.meta.title = title;
  return p;
}

function garmentFile(version = 1): Uint8Array {
  const doc: GarmentDocument = {
    id: 'g-1',
    title: 'Beanie · M',
    activePiece: 'crown',
    extensions: { 'quillora.patternMaker': { garmentId: 'hat', size: 'M' } },
    pieces: [
      { key: 'band', name: 'Band', pattern: piece(4, 'Band') },
      { key: 'crown', name: 'Crown', pattern: piece(5, 'Crown') },
      { key: 'brim', name: 'Brim', pattern: piece(6, 'Brim') },
    ],
  };
  const bytes = writeGarmentArchive(doc);
  if (version === 1) return bytes;
  // The same file as a later version would write its manifest.
  const read = readChartArchive(bytes);
  const manifest = new TextDecoder().decode(read.extraEntries.get('garment.json')).replace('"version": 1', `"version": ${version}`);
  read.extraEntries.set('garment.json', new TextEncoder().encode(manifest));
  // A plain writer keeps the pieces as carried-over entries.
  return writeChartArchive(read.pattern, { extraEntries: read.extraEntries });
}

async function openGarment(h: Harness, bytes = garmentFile()): Promise<string> {
  put(h, PATH, bytes);
  const id = await h.manager.openPath(PATH);
  if (!id) throw new Error('not opened');
  return id;
}

const onDisk = (h: Harness, path = PATH) => readChartFile(h.services.control.disk.get(path)!.bytes);
const cellsOf = (read: ReturnType<typeof readChartFile>, key: string) => {
  const p = read.garment!.pieces.find((x) => x.key === key)!;
  return p.status === 'ok' ? Array.from(p.pattern.cells.slice(0, 3)) : null;
};

describe('a garment tab', () => {
  it('keeps a time-lapse journal per piece, saved with that piece', async () => {
    const h = harness();
    const id = await openGarment(h);
    const tab = chartOf(h, id);
    const doc = (key: string) => tab.garment!.pieces.find((p) => p.key === key)!.doc!;
    doc('crown').execute(setCells([1], 1));
    doc('band').execute(setCells([0, 2], 1));
    expect(h.manager.timelapseRecorder(id)).not.toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(await h.manager.saveNow(id)).toBe(true);
    const journals = Object.fromEntries(
      onDisk(h).garment!.pieces.map((p) => [p.key, p.status === 'ok' ? decodeJournal(p.extraEntries.get(TIMELAPSE_JOURNAL)).steps.map((s) => (s as { changes?: unknown }).changes) : null]),
    );
    expect(journals).toEqual({ band: [[[0, 1], [2, 1]]], crown: [[[1, 1]]], brim: [] });
  });

  it('opens as one tab on its active piece, switches pieces and saves every piece in one file', async () => {
    const h = harness();
    const id = await openGarment(h);
    expect(h.manager.getSnapshot().tabs.filter((t) => t.kind === 'chart')).toHaveLength(1);
    let tab = chartOf(h, id);
    expect(tab.garment!.pieces.map((p) => p.key)).toEqual(['band', 'crown', 'brim']);
    expect([tab.garment!.active, tab.doc!.pattern.grid.cols, tab.readOnly]).toEqual(['crown', 5, null]);
    expect(h.recents.list()[0]).toMatchObject({ path: PATH, garment: true });

    tab.doc!.execute(setCells([0], 1));
    expect(h.manager.setActivePiece(id, 'brim')).toBe(true);
    tab = chartOf(h, id);
    expect([tab.garment!.active, tab.doc!.pattern.grid.cols]).toEqual(['brim', 6]);
    tab.doc!.execute(setCells([1], 1));
    expect(tab.unsaved).toBe(true);
    expect(h.manager.setActivePiece(id, 'nope')).toBe(false);

    expect(await h.manager.saveNow(id)).toBe(true);
    const saved = onDisk(h);
    expect(saved.garment!.manifest.activePiece).toBe('brim');
    expect([cellsOf(saved, 'band'), cellsOf(saved, 'crown'), cellsOf(saved, 'brim')]).toEqual([
      [0, 0, 0],
      [1, 0, 0],
      [0, 1, 0],
    ]);
    expect(chartOf(h, id).unsaved).toBe(false);
    // A plain reader still opens the first piece.
    expect(readChartArchive(h.services.control.disk.get(PATH)!.bytes).pattern.grid.cols).toBe(4);
  });

  it('writes a damaged piece back byte for byte and never shows it', async () => {
    const h = harness();
    const damagedFile = breakChecksum(garmentFile(), 'pieces/brim/pattern.json');
    const id = await openGarment(h, damagedFile);
    const tab = chartOf(h, id);
    expect(tab.garment!.pieces.map((p) => p.status)).toEqual(['ok', 'ok', 'damaged']);
    expect(h.manager.setActivePiece(id, 'brim')).toBe(false);
    tab.doc!.execute(setCells([2], 1));
    expect(await h.manager.saveNow(id)).toBe(true);
    const bytes = h.services.control.disk.get(PATH)!.bytes;
    const tail = (b: Uint8Array, name: string) => {
      const at = indexOf(b, new TextEncoder().encode(name));
      return b.slice(at, at + 200);
    };
    expect(tail(bytes, 'pieces/brim/pattern.json')).toEqual(tail(damagedFile, 'pieces/brim/pattern.json'));
    const saved = onDisk(h);
    expect(saved.garment!.pieces[2]).toMatchObject({ status: 'damaged', reason: 'marked damaged when it was saved' });
    expect(cellsOf(saved, 'crown')).toEqual([0, 0, 1]);
  });

  it('cannot save a view-only garment over its file', async () => {
    const h = harness();
    const file = garmentFile(2);
    const id = await openGarment(h, file);
    expect(chartOf(h, id).readOnly).toBe('newerVersion');
    expect(chartOf(h, id).notice).toEqual({ kind: 'readOnly', reason: 'newerVersion', version: '2' });
    expect(await h.manager.saveNow(id)).toBe(false);
    expect(h.services.control.disk.get(PATH)!.bytes).toEqual(file);
  });

  it('keeps the whole garment in its recovery copy and goes back to the opened pieces on revert', async () => {
    const h = harness();
    const copies: Uint8Array[] = [];
    const write = h.journal.writeSnapshot.bind(h.journal);
    h.journal.writeSnapshot = (tabId, bytes, keep) => {
      copies.push(bytes);
      return write(tabId, bytes, keep);
    };
    const id = await openGarment(h);
    chartOf(h, id).doc!.execute(setCells([0], 1));
    h.manager.setActivePiece(id, 'band');
    chartOf(h, id).doc!.execute(setCells([1], 1));
    await h.manager.flushAll();
    const copy = readChartFile(copies.at(-1)!);
    expect([cellsOf(copy, 'band'), cellsOf(copy, 'crown')]).toEqual([
      [0, 1, 0],
      [1, 0, 0],
    ]);

    await new Promise((r) => setTimeout(r, 0));
    expect(await h.manager.revertToOpened(id)).toBe(true);
    const pieces = chartOf(h, id).garment!.pieces;
    expect(pieces.map((p) => Array.from(p.doc!.pattern.cells.slice(0, 3)))).toEqual([
      [0, 0, 0],
      [0, 0, 0],
      [0, 0, 0],
    ]);
  });

  it('duplicates into a new garment tab owning every piece, damaged ones included', async () => {
    const h = harness();
    const id = await openGarment(h, breakChecksum(garmentFile(), 'pieces/brim/pattern.json'));
    chartOf(h, id).doc!.execute(setCells([0], 1));
    const copyId = (await h.manager.duplicate(id))!;
    const copy = chartOf(h, copyId);
    expect(copy.garment!.pieces.map((p) => [p.key, p.status])).toEqual([
      ['band', 'ok'],
      ['crown', 'ok'],
      ['brim', 'damaged'],
    ]);
    expect([copy.garment!.active, Array.from(copy.doc!.pattern.cells.slice(0, 2))]).toEqual(['crown', [1, 0]]);
    expect(copy.doc).not.toBe(chartOf(h, id).doc);
    expect(await h.manager.saveChart(copyId, { force: true })).toBe(true);
    expect(onDisk(h, chartOf(h, copyId).path!).garment!.pieces[2]).toMatchObject({ status: 'damaged' });
  });
});

describe('a garment after a crash', () => {
  it('comes back whole: the saved one over its file with every piece’s edits, a made one as a new garment tab', async () => {
    const services = createFakeServices();
    const clock = { now: Date.now() };
    const first = harness({ services, instanceId: 'first', now: () => clock.now });
    first.journal.start();
    const saved = await openGarment(first);
    first.manager.setActivePiece(saved, 'band');
    chartOf(first, saved).doc!.execute(setCells([0], 1));
    const made = (await first.manager.createChart({ pattern: piece(4, 'A'), baseName: 'Made', numbered: false, newPattern: false, garment: {
      id: 'm', activePiece: 'b', extensions: {}, pieces: [{ key: 'a', name: 'A', pattern: piece(3, 'A') }, { key: 'b', name: 'B', pattern: piece(4, 'B') }],
    } }))!;
    chartOf(first, made).doc!.execute(setCells([1], 1));
    await first.manager.flushAll();
    await first.journal.flush();
    first.journal.stop();

    clock.now += ALIVE_MS + 1_000;
    const second = harness({ services, instanceId: 'second', now: () => clock.now });
    await second.manager.reopenRecovered(await second.journal.findCandidates());
    const charts = second.manager.getSnapshot().tabs.filter((t) => t.kind === 'chart');
    const back = (name: string) => chartOf(second, charts.find((t) => t.name === name)!.id);
    const beanie = back('beanie');
    expect([beanie.unsaved, beanie.garment!.active, Array.from(beanie.doc!.pattern.cells.slice(0, 2))]).toEqual([true, 'band', [1, 0]]);
    expect(beanie.garment!.pieces.map((p) => p.key)).toEqual(['band', 'crown', 'brim']);
    const again = back('Made');
    expect([again.path, again.garment!.active, Array.from(again.doc!.pattern.cells.slice(0, 2))]).toEqual([null, 'b', [0, 1]]);
  });
});

describe('a made garment', () => {
  const record = (count: number): GarmentRecord => ({
    id: 'new-id',
    activePiece: 'p1',
    pieces: Array.from({ length: count }, (_, i) => ({ key: `p${i}`, name: `Piece ${i}`, pattern: piece(3 + (i % 3), `Piece ${i}`) })),
    extensions: { 'quillora.patternMaker': { garmentId: 'hat', size: 'M', setId: 'pm-x' } },
  });

  it('opens on its active piece and saves as one garment file', async () => {
    const h = harness();
    const made = record(3);
    const id = (await h.manager.createChart({ pattern: made.pieces[1]!.pattern, baseName: 'Beanie · M', numbered: false, newPattern: false, garment: made }))!;
    const tab = chartOf(h, id);
    expect([tab.name, tab.garment!.active, tab.doc!.pattern.grid.cols, tab.unsaved]).toEqual(['Beanie · M', 'p1', 4, true]);
    expect(tab.doc!.pattern.meta.title).toBe('Piece 1');
    expect(await h.manager.saveChart(id, { force: true })).toBe(true);
    const saved = onDisk(h, chartOf(h, id).path!);
    expect(saved.garment!.pieces.map((p) => [p.key, p.status])).toEqual([
      ['p0', 'ok'],
      ['p1', 'ok'],
      ['p2', 'ok'],
    ]);
    expect(saved.garment!.manifest.extensions).toEqual(made.extensions);
  });

  it('is refused before any tab when a garment file could not hold it', async () => {
    const h = harness();
    const tooMany = record(65);
    expect(await h.manager.createChart({ pattern: tooMany.pieces[1]!.pattern, baseName: 'Big', garment: tooMany })).toBeNull();
    expect(h.manager.getSnapshot().tabs.filter((t) => t.kind === 'chart')).toHaveLength(0);
  });
});

function indexOf(haystack: Uint8Array, needle: Uint8Array): number {
  outer: for (let i = 0; i + needle.length <= haystack.length; i++) {
    for (let j = 0; j < needle.length; j++) if (haystack[i + j] !== needle[j]) continue outer;
    return i;
  }
  return -1;
}
