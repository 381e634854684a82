import { describe, expect, it, vi } from 'vitest';
import { ChartDocument, type Pattern } from '../../../src/core';
import type { ChartReadResult } from '../../../src/format';
import type { GarmentRecord } from '../../../src/garment/garment-record';
import { combineSet, findSeparateSets, namedLikePiece, orderPieces, type CombineSources } from '../../../src/pattern-maker/combine';
import { madePullover } from './made-pullover';

interface FakeFile { chart: Pattern; mtimeMs: number; readOnly?: boolean; garment?: boolean }

function sources(files: Record<string, FakeFile>, tabs: ReturnType<CombineSources['tabs']> = [], recents: { name: string; path: string }[] = []) {
  const bytes = new Map(Object.keys(files).map((p) => [p, new TextEncoder().encode(p)]));
  const read = vi.fn(async (path: string) => {
    if (!bytes.has(path)) throw new Error(`no such file ${path}`);
    return bytes.get(path)!;
  });
  const warn = vi.fn();
  const src: CombineSources = {
    tabs: () => tabs,
    files: {
      chartsFolder: async () => '/q',
      listCharts: async () => Object.keys(files).filter((p) => p.startsWith('/q/')),
      basename: async (p) => p.split('/').pop()!,
      read,
      stat: async (p) => ({ mtimeMs: files[p]?.mtimeMs ?? null }),
    },
    recents: { list: () => recents },
    readChart: async (b) => {
      const f = files[new TextDecoder().decode(b)]!;
      return { pattern: structuredClone(f.chart), assets: new Map([['a.png', new Uint8Array([1, 2])]]), extraEntries: new Map(), readOnly: f.readOnly ?? false, garment: f.garment ? {} : null } as unknown as ChartReadResult;
    },
    fileKey: (p) => p.toLowerCase(),
    garmentName: () => 'Pullover',
    log: { warn, info: vi.fn() },
  };
  return { src, read, warn, bytes };
}

const file = (id: string) => `/q/Pullover · M · ${id}.quillora`;

describe('finding garments saved as separate files', () => {
  it('an open copy of the back beats a newer one on disk, which counts as one older copy', async () => {
    const charts = await madePullover();
    const files: Record<string, FakeFile> = {
      [file('Back')]: { chart: charts.back!, mtimeMs: 9e12 },
      [file('Front')]: { chart: charts.front!, mtimeMs: 2000 },
      '/q/Pullover · Sleeve.quillora': { chart: charts.sleeve!, mtimeMs: 3000 },
      '/q/Pullover · M · Whole.quillora': { chart: charts.sleeve!, mtimeMs: 3000, garment: true },
    };
    const open = { id: 'tab-b', kind: 'chart', path: '/elsewhere/back.quillora', doc: new ChartDocument(structuredClone(charts.back!)), garment: null, readOnly: null };
    const { src, read } = sources(files, [open]);
    const [set, ...rest] = await findSeparateSets(src);
    expect(rest).toEqual([]);
    expect(set!.title).toBe('Pullover · M');
    expect(set!.pieces.map((p) => p.pieceId)).toEqual(['back', 'front']);
    expect(set!.pieces[0]!.tabId).toBe('tab-b');
    expect(set!.olderCopies.map((c) => c.path)).toEqual([file('Back')]);
    // The sleeve's name has two parts only: it is never read; the garment file is read and skipped.
    expect(read.mock.calls.map(([p]) => p)).not.toContain('/q/Pullover · Sleeve.quillora');
    expect(set!.missing).toEqual(expect.arrayContaining(['sleeve', 'hem_rib']));
    expect(set!.missing).not.toContain('back');
  });

  it('reads at most 400 files, logs failures shortly, and keeps to one set when asked', async () => {
    const charts = await madePullover();
    const recents = Array.from({ length: 450 }, (_, i) => ({ name: `Pullover · M · Gone ${i}`, path: `/r/${i}.quillora` }));
    const { src, read, warn } = sources({}, [], recents);
    expect(await findSeparateSets(src)).toEqual([]);
    expect(read).toHaveBeenCalledTimes(400);
    expect(warn.mock.calls[0]).toEqual(['pm.combine.readFailed', { error: 'no such file /r/0.quillora' }]);
    const files = { [file('Back')]: { chart: charts.back!, mtimeMs: 1 }, [file('Front')]: { chart: charts.front!, mtimeMs: 1 }, '/q/Hat · M · Body.quillora': { chart: charts.back!, mtimeMs: 1 } };
    const one = sources(files);
    const rec = charts.back!.extensions['quillora.patternMaker'] as { setId: string };
    const found = await findSeparateSets(one.src, { key: rec.setId, garmentId: 'pullover-sweater-mens', size: 'M', setId: rec.setId, input: null });
    expect(found).toHaveLength(1);
    expect(one.read.mock.calls.map(([p]) => p)).not.toContain('/q/Hat · M · Body.quillora');
  });

  it('a piece id of "__proto__" from a file stays a plain name and makes a safe key', async () => {
    const charts = await madePullover();
    const odd = structuredClone(charts.front!);
    odd.extensions['quillora.patternMaker'] = { ...(odd.extensions['quillora.patternMaker'] as object), pieceId: '__proto__', pieceName: 'Odd' };
    const { src } = sources({ [file('Back')]: { chart: charts.back!, mtimeMs: 1 }, [file('Odd')]: { chart: odd, mtimeMs: 2 } });
    const [set] = await findSeparateSets(src);
    expect(set!.pieces.map((p) => p.pieceId)).toEqual(['back', '__proto__']);
    expect(set!.names['__proto__']).toBe('Odd');
    const made: GarmentRecord[] = [];
    await combineSet(set!, { newId: () => 'n', createChart: async (r) => { made.push(r.garment); return 't'; }, log: { info: vi.fn() } });
    expect(made[0]!.pieces.map((p) => [p.key, p.name])).toEqual([['back', 'Back'], ['proto__', 'Odd']]);
    expect(({} as Record<string, unknown>).pieceName).toBeUndefined();
  });

  it('orders pieces as the garment does, bust charts after their piece, unknown ones last', () => {
    expect(orderPieces(['odd', 'front_bust', 'sleeve', 'front', 'back'], ['back', 'front', 'sleeve'])).toEqual(['back', 'front', 'front_bust', 'sleeve', 'odd']);
    expect([namedLikePiece('A · B'), namedLikePiece('A · B · C.quillora')]).toEqual([false, true]);
  });
});

describe('combining', () => {
  it('makes one garment of copies, on its back, with where it came from; the sources are untouched', async () => {
    const charts = await madePullover();
    const files = { [file('Front')]: { chart: charts.front!, mtimeMs: 5 }, [file('Back')]: { chart: charts.back!, mtimeMs: 6 } };
    const { src, bytes } = sources(files);
    const before = new Map([...bytes].map(([k, v]) => [k, v.slice()]));
    const [set] = await findSeparateSets(src);
    const made: { garment: GarmentRecord; baseName: string; numbered: boolean; newPattern: boolean }[] = [];
    const info = vi.fn();
    const answer = await combineSet(set!, { newId: () => 'new-id', createChart: async (r) => { made.push(r); return 'tab-new'; }, log: { info } });
    expect(answer).toMatchObject({ ok: true, tabId: 'tab-new', pieces: 2, older: 0 });
    const { garment, baseName, numbered, newPattern } = made[0]!;
    expect([baseName, numbered, newPattern, garment.id, garment.activePiece]).toEqual(['Pullover · M', false, false, 'new-id', 'back']);
    expect(garment.pieces.map((p) => p.key)).toEqual(['back', 'front']);
    expect(garment.extensions['quillora.patternMaker']).toMatchObject({ garmentId: 'pullover-sweater-mens', size: 'M', combinedFrom: 2 });
    expect(garment.pieces[0]!.assets?.get('a.png')).toEqual(new Uint8Array([1, 2]));
    garment.pieces[0]!.pattern.cells[0] = 9;
    expect(set!.pieces[0]!.chart.cells[0]).not.toBe(9);
    expect(info).toHaveBeenCalledWith('pm.combine.done', { pieces: 2, older: 0, missing: set!.missing.length, opened: true });
    expect(bytes).toEqual(before);
  });

  it('refuses when a chosen copy is read-only or of a newer format, and changes nothing', async () => {
    const charts = await madePullover();
    for (const front of [{ chart: charts.front!, mtimeMs: 5, readOnly: true }, { chart: { ...charts.front!, formatVersion: 2 }, mtimeMs: 5 }]) {
      const { src, bytes } = sources({ [file('Front')]: front, [file('Back')]: { chart: charts.back!, mtimeMs: 6 } });
      const before = new Map([...bytes].map(([k, v]) => [k, v.slice()]));
      const [set] = await findSeparateSets(src);
      const createChart = vi.fn(async () => 'x');
      expect(await combineSet(set!, { newId: () => 'n', createChart, log: { info: vi.fn() } })).toEqual({ ok: false, reason: 'newer' });
      expect(createChart).not.toHaveBeenCalled();
      expect(bytes).toEqual(before);
    }
  });
});
