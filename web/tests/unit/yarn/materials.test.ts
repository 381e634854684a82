import { describe, expect, it } from 'vitest';
import { addBackstitch, ChartDocument, createPattern, setCells, type CraftId, type PaletteEntry } from '../../../src/core';
import { gaugeFor } from '../../../src/start/new-chart';
import {
  PlanCache, PriceBookStore, buildYarnLibrary, defaultCurrency, materialsPlan, parsePriceBook, priceKey, readMoney, skeinsToBuy,
  type PlanOptions, type StashEntry,
} from '../../../src/yarn';
import { MemoryStorage } from '../helpers/memory-storage';

const color = (key: number, name: string, yarn?: PaletteEntry['yarn']): PaletteEntry =>
  ({ key, name, abbrev: String.fromCharCode(64 + key), rgb: { r: key * 20, g: 0, b: 0 }, symbolId: '', order: key, ...(yarn ? { yarn } : {}) });

function chart(craft: CraftId, palette: PaletteEntry[], fill: [key: number, count: number][], extra: Partial<Parameters<typeof createPattern>[0]> = {}): ChartDocument {
  const doc = new ChartDocument(createPattern({ craft, cols: 10, rows: 10, palette, ...extra }));
  let at = 0;
  for (const [key, n] of fill) {
    doc.pattern.cells.fill(key, at, at + n);
    at += n;
  }
  return doc;
}

const plan = (doc: ChartDocument, options: PlanOptions = {}) => materialsPlan(doc.pattern, doc.revision, new PlanCache(), options);
const own = (name: string, count: StashEntry['count'], lots?: { lot: string; skeins: number }[]): StashEntry =>
  ({ id: `own:${name}`, kind: 'own', name, rgb: { r: 0, g: 0, b: 0 }, count, ...(lots ? { lots } : {}) }) as StashEntry;
/** The backup copies beside prices.json, as text. */
const backupsOf = (storage: MemoryStorage) =>
  [...storage.raw].filter(([k]) => /^config:prices\.unreadable-\d{8}-\d{6}\.json$/.test(k)).map(([, bytes]) => new TextDecoder().decode(bytes));
const stash = (entries: StashEntry[], bitLeftPercent = 33) => ({ entries, settings: { bitLeftPercent }, library: null });

describe('the materials plan', () => {
  it('lists colours with squares in display order, unknown keys last, and skips unused colours', () => {
    const palette = [color(1, 'Red'), color(2, 'Unused'), { ...color(3, 'Blue'), order: 0 }];
    const p = plan(chart('graphghan', palette, [[1, 5], [3, 2], [9, 1]]));
    expect(p.rows.map((r) => [r.key, r.entry?.name ?? null, r.squares])).toEqual([[3, 'Blue', 2], [1, 'Red', 5], [9, null, 1]]);
  });

  it('lists a cross-stitch colour used only in backstitch', () => {
    const doc = chart('crossStitch', [color(1, 'Red'), color(2, 'Outline'), color(3, 'Unused')], [[1, 10]]);
    doc.execute(addBackstitch([{ x0: 0, y0: 0, x1: 8, y1: 0, key: 2 }]));
    const p = plan(doc);
    expect(p.rows.map((r) => [r.key, r.squares])).toEqual([[1, 10], [2, 0]]);
    expect(p.rows[1]!.yards).toBeGreaterThan(0);
    expect(p.source?.kind).toBe('typicalFloss');
  });

  it('takes the weight covering most squares, else the one whose standard gauge is the chart\'s', () => {
    const palette = [color(1, 'Thin', { weight: 2 as unknown as string }), color(2, 'Thick', { weight: '5' }), color(3, 'Thin too', { weight: 2 as unknown as string })];
    expect(plan(chart('graphghan', palette, [[1, 20], [2, 30], [3, 15]])).weight).toBe(2);
    expect(plan(chart('graphghan', palette, [[1, 20], [2, 40], [3, 15]])).weight).toBe(5);
    const bulky = chart('graphghan', [color(1, 'Plain')], [[1, 10]], { gauge: gaugeFor('graphghan', 5) });
    const p = plan(bulky, { standardGauge: gaugeFor });
    expect([p.weight, p.source]).toEqual([5, { kind: 'typical', yardsPerCell: 0.0768, weight: 5 }]);
    expect(plan(bulky).weight).toBeNull();
  });

  it('uses the swatch unless the user asks for the typical figure', () => {
    const gauge = { ...gaugeFor('graphghan', 4)!, yardsPerCell: 0.1 };
    const doc = chart('graphghan', [color(1, 'Red', { weight: 4 as unknown as string, yardsPerSkein: 10 })], [[1, 100]], { gauge });
    expect(plan(doc).source).toEqual({ kind: 'swatch', yardsPerCell: 0.1 });
    expect(plan(doc).rows[0]!.yards).toBeCloseTo(11);
    expect(plan(doc).rows[0]!.skeins).toBe(2);
    expect(plan(doc, { choice: 'typical' }).source).toEqual({ kind: 'typical', yardsPerCell: 0.0584, weight: 4 });
  });

  it('counts what the user owns: buy what is missing, "a bit left" as a share of a skein, the lots checked', () => {
    const palette = [
      color(1, 'Red', { yardsPerSkein: 10, skeinsNeeded: 3, skeinsNeededOverride: true }),
      color(2, 'Green', { yardsPerSkein: 10, skeinsNeeded: 3, skeinsNeededOverride: true }),
      color(3, 'Blue', { yardsPerSkein: 10, skeinsNeeded: 5, skeinsNeededOverride: true }),
      color(4, 'Grey', { yardsPerSkein: 10, skeinsNeeded: 1, skeinsNeededOverride: true }),
    ];
    const doc = chart('graphghan', palette, [[1, 5], [2, 5], [3, 5], [4, 5]]);
    const held = [own('Red', 1), own('Green', 'bitLeft'), own('Blue', 6, [{ lot: 'A', skeins: 3 }, { lot: 'B', skeins: 3 }])];
    const p = plan(doc, { stash: stash(held) });
    expect(p.rows.map((r) => [r.skeins, r.setByYou, r.owned, r.toBuy, r.lotWarning])).toEqual([
      [3, true, 1, 2, false],
      [3, true, 0.33, 3, false],
      [5, true, 6, 0, true],
      [1, true, null, 1, false],
    ]);
    expect(p.rows[2]!.lotAdvice).toMatchObject({ status: 'splitLots', buyMore: 2, bestLot: 'A' });
    expect([p.bitLeftUsed, p.totals.lotWarnings, p.totals.skeins, p.totals.allSkeins]).toEqual([true, 1, 12, true]);
    expect(skeinsToBuy(2.4, 1)).toBe(2);
  });

  it('makes filet one whole-project row whose skeins the user sets', () => {
    const palette = [color(1, 'Cotton', { skeinsNeeded: 4, skeinsNeededOverride: true }), color(2, 'Other')];
    const p = plan(chart('filet', palette, [[1, 30]]));
    expect(p.rows).toHaveLength(1);
    expect(p.rows[0]).toMatchObject({ key: 1, squares: 100, skeins: 4, setByYou: true, yards: null });
    expect(p.source).toBeNull();
    expect(plan(chart('filet', [color(1, 'Cotton')], [])).rows[0]).toMatchObject({ skeins: null, setByYou: false });
  });

  it('gives bead and drill charts counts only, with grams from the bead size', () => {
    const p = plan(chart('beadLoom', [color(1, 'Seed', { beadSize: ' 11/0 ' }), color(2, 'Plain')], [[1, 90], [2, 4]]));
    expect(p.kind).toBe('countsOnly');
    expect(p.rows.map((r) => [r.squares, r.grams])).toEqual([[90, 90 * 0.0077], [4, null]]);
  });

  it('costs the rows with prices in the book\'s currency and counts what is left out', () => {
    const palette = [color(1, 'Red', { yardsPerSkein: 5 }), color(2, 'Green', { yardsPerSkein: 5 }), color(3, 'Blue'), color(4, 'Pink', { yardsPerSkein: 5 })];
    const gauge = { ...gaugeFor('graphghan', 4)!, yardsPerCell: 0.1 };
    const doc = chart('graphghan', palette, [[1, 25], [2, 25], [3, 25], [4, 25]], { gauge });
    const prices: Record<string, { amount: number; currency: string }> = { Red: { amount: 2.5, currency: 'GBP' }, Green: { amount: 3, currency: 'EUR' }, Blue: { amount: 1, currency: 'GBP' } };
    const p = plan(doc, { currency: 'GBP', priceOf: (e) => prices[e.name] ?? null, labour: { hours: 2, rate: { amount: 10, currency: 'USD' } } });
    expect(p.cost).toMatchObject({ yarnMinor: 250, noPrice: 1, otherCurrency: 1, noSkeinSize: 1, labourMinor: null, labourOtherCurrency: true, complete: false });
    expect(p.rows.map((r) => r.cost?.leftOut ?? null)).toEqual([null, 'otherCurrency', 'noSkeinSize', 'noPrice']);
  });

  it('counts the squares once per chart revision', () => {
    const doc = chart('graphghan', [color(1, 'Red')], [[1, 5]]);
    const cache = new PlanCache();
    const first = cache.countsOf(doc.pattern, doc.revision);
    expect(cache.countsOf(doc.pattern, doc.revision)).toBe(first);
    doc.execute(setCells([99], 1));
    expect(materialsPlan(doc.pattern, doc.revision, cache).rows[0]!.squares).toBe(6);
  });
});

describe('money', () => {
  it.each([
    ['12,5', 'GBP', { kind: 'amount', amount: 12.5 }],
    [' 3.456 ', 'EUR', { kind: 'amount', amount: 3.46 }],
    ['1500,6', 'JPY', { kind: 'amount', amount: 1501 }],
    ['0', 'GBP', { kind: 'amount', amount: 0 }],
    ['1000000', null, { kind: 'amount', amount: 1_000_000 }],
    ['', 'GBP', { kind: 'empty' }],
    ['-3', 'GBP', { kind: 'invalid' }],
    ['1e9', 'GBP', { kind: 'invalid' }],
    ['1000000.01', 'GBP', { kind: 'invalid' }],
    ['abc', 'GBP', { kind: 'invalid' }],
    ['1,000.50', 'GBP', { kind: 'invalid' }],
    ['Infinity', 'GBP', { kind: 'invalid' }],
  ])('reads %j in %s', (text, currency, expected) => {
    expect(readMoney(text, currency)).toEqual(expected);
  });

  it('defaults to the one currency starting with the region', () => {
    const codes = ['CHF', 'GBP', 'JPY', 'USD', 'USN'];
    expect([defaultCurrency('GB', codes), defaultCurrency('JP', codes), defaultCurrency('US', codes), defaultCurrency('FR', codes), defaultCurrency(null, codes)])
      .toEqual(['GBP', 'JPY', null, null, null]);
  });
});

describe('the price book', () => {
  const red = color(1, 'Red', { brand: ' Acme  Yarns ', line: 'Soft', colorName: 'Rose   Red' });

  it('keys prices by library line, else by brand, line and colour name', () => {
    expect(priceKey(red)).toBe('yarn:acme yarns|soft|rose red');
    expect(priceKey(color(2, ' My  Green '))).toBe('yarn:||my green');
    expect(priceKey(color(3, 'x', { lineId: 'soft-line', colorCode: '12' }))).toBe('line:soft-line');
    expect(priceKey(color(4, 'n'.repeat(400)))).toBeNull();
  });

  it('keeps the good entries of a file with a bad one and leaves a copy of the file as read', async () => {
    const storage = new MemoryStorage();
    const text = JSON.stringify({
      version: 1, currency: 'gbp', rate: { amount: 12, currency: 'GBP' },
      prices: { 'yarn:acme yarns|soft|rose red': { amount: 2.5, currency: 'GBP', at: '2026-12-01' }, 'yarn:||bad': { amount: -1, currency: 'GBP', at: '2026-12-01' } },
    }).replace('"prices":{', '"prices":{"__proto__":{"amount":1,"currency":"GBP","at":"2026-12-01"},');
    storage.files.set('config:prices.json', text);
    const book = new PriceBookStore(storage, null, () => 0);
    await book.load();
    expect(book.get()).toMatchObject({ currency: 'GBP', rate: { amount: 12, currency: 'GBP' }, problem: 'partly' });
    expect(book.priceOf(red)).toEqual({ amount: 2.5, currency: 'GBP', at: '2026-12-01' });
    expect(book.get().prices.size).toBe(1);
    expect(backupsOf(storage)).toEqual([text]);
  });

  it.each([
    ['a wrong version', JSON.stringify({ version: 2, prices: {} })],
    ['broken JSON', '{"version":1,'],
  ])('starts empty after %s, with the file copied aside and removed', async (_, text) => {
    const storage = new MemoryStorage();
    storage.files.set('config:prices.json', text);
    const book = new PriceBookStore(storage, null, () => 0);
    await book.load();
    expect(book.get()).toMatchObject({ currency: null, rate: null, problem: 'unreadable' });
    expect(storage.files.has('config:prices.json')).toBe(false);
    expect(backupsOf(storage)).toEqual([text]);
  });

  it('keeps an edit made before loading, saves it after, and logs a failed write', async () => {
    const storage = new MemoryStorage();
    storage.files.set('config:prices.json', JSON.stringify({ version: 1, currency: 'EUR', rate: null, prices: { 'yarn:||blue': { amount: 1, currency: 'EUR', at: '2026-01-02' } } }));
    const errors: string[] = [];
    const log = { info: () => {}, warn: () => {}, error: (event: string) => void errors.push(event) };
    const book = new PriceBookStore(storage, log, () => new Date(2026, 11, 16, 12).getTime());
    book.setPrice(red, { amount: 4, currency: 'EUR' });
    expect(book.priceOf(red)?.amount).toBe(4);
    await book.load();
    await book.flush();
    const saved = JSON.parse(storage.files.get('config:prices.json')!);
    expect(saved.prices).toEqual({
      'yarn:||blue': { amount: 1, currency: 'EUR', at: '2026-01-02' },
      'yarn:acme yarns|soft|rose red': { amount: 4, currency: 'EUR', at: '2026-12-16' },
    });
    expect(storage.files.get('config:prices.json')).toBe(JSON.stringify(saved, null, 2));
    storage.failWrites = true;
    book.setPrice(red, null);
    await book.flush();
    expect([errors, book.get().saveFailed, book.priceOf(red)]).toEqual([['prices.saveFailed'], true, null]);
  });

  it('refuses records that are not a price book', () => {
    for (const bad of [null, [], 'x', { version: 1, prices: [] }, { version: '1' }]) expect(parsePriceBook(bad).ok).toBe(false);
    expect(parsePriceBook({ version: 1 })).toEqual({ ok: true, value: { currency: null, rate: null, prices: new Map() }, dropped: 0 });
  });
});


