import { describe, expect, it } from 'vitest';
import { batchCheck, buyerCopiesSettings, buyersFromRows, pastedBuyers, readBuyerFile, readDelimited, typedBuyers } from '../../../src/print/buyers/buyer-list';
import { batchTitle, runBuyerBatch, type BatchFiles } from '../../../src/print/buyers/batch';
import { appendCopies, COPIES_LOG_FILE, readCopiesLog, type CopyRecord } from '../../../src/print/buyers/copies-log';
import { safeNamePart } from '../../../src/documents/file-names';
import { buyerFileBase, uniqueFileNames } from '../../../src/print/buyers/file-names';
import { decodeMarkToken, markToken, type MarkPlan } from '../../../src/print/buyers/mark';
import { MemoryStorage } from '../helpers/memory-storage';

describe('buyer lists', () => {
  it('pasted lines: a name, an e-mail and an order; separators; lines without a name', () => {
    const { buyers, bad } = pastedBuyers([
      'Ann Berg, ann@example.com, #1234',
      'Bo Dahl\tbo@example.com\tA-77',
      'Dahl; Cy; 2026-001',
      '',
      'cy@example.com, #99',
      'Just A Name',
      'Smith, John',
    ].join('\r\n'));
    expect(buyers).toEqual([
      { name: 'Ann Berg', order: '#1234' }, { name: 'Bo Dahl', order: 'A-77' }, { name: 'Dahl, Cy', order: '2026-001' },
      { name: 'Just A Name', order: '' }, { name: 'Smith, John', order: '' },
    ]);
    expect(bad).toEqual([5]);
  });

  it('typed rows skip empty names and flag repeats of name (any case) and order', () => {
    expect(typedBuyers([{ name: 'Ann', order: '1' }, { name: ' ', order: '2' }, { name: 'ANN ', order: '1' }, { name: 'Ann', order: '2' }]))
      .toEqual({ buyers: [{ name: 'Ann', order: '1' }, { name: 'ANN', order: '1' }, { name: 'Ann', order: '2' }], duplicates: [2] });
  });

  it('files: byte-order mark, semicolons, doubled quotes, header aliases, e-mails as names', () => {
    const file = '\uFEFFOrder_No;Shipping   Name;Email\r\n"1001";"Ann ""Annie"" Berg";a@x.io\r\n;;\r\n1002;b@x.io;b@x.io\r\n1003;"Dahl; Bo";\r\n';
    const read = readBuyerFile(file);
    expect(read).toMatchObject({ kind: 'ok', columns: { name: 1, order: 0, header: true } });
    if (read.kind !== 'ok') return;
    expect(buyersFromRows(read.rows, read.columns)).toEqual({ buyers: [{ name: 'Ann "Annie" Berg', order: '1001' }, { name: 'Dahl; Bo', order: '1003' }], bad: [3] });
    expect(readDelimited('a\tb\nc\td')).toEqual([['a', 'b'], ['c', 'd']]);
    expect(readDelimited('a,"b\nc",d')).toEqual([['a', 'b\nc', 'd']]);
    expect(readBuyerFile('Who,What\nAnn,1')).toEqual({ kind: 'chooseColumns', rows: [['Who', 'What'], ['Ann', '1']], header: true });
    expect(readBuyerFile('Ann 1,1\nBo,2')).toMatchObject({ kind: 'chooseColumns', header: false });
    expect(readBuyerFile('Buyer\nAnn', { nameHeaders: ['buyer'], orderHeaders: [] })).toMatchObject({ kind: 'ok' });
    expect(readBuyerFile('\uFEFF\r\n\r\n').kind).toBe('unreadable');
  });

  it('limits: 2001 refused, 501 warns, none is none', () => {
    expect([0, 1, 500, 501, 2000, 2001].map((n) => batchCheck(n))).toEqual(['none', 'ok', 'ok', 'many', 'many', 'tooMany']);
    expect(batchCheck(11, { batchMax: 10, batchWarn: 5 })).toBe('tooMany');
    expect(buyerCopiesSettings({ batchMax: 10, batchWarn: 0, nameHeaders: ['kunde'], orderHeaders: [] })).toEqual({
      limits: { batchMax: 10, batchWarn: 500 }, headers: { nameHeaders: ['kunde'], orderHeaders: expect.arrayContaining(['order id']) },
    });
    expect(buyerCopiesSettings(null).limits).toEqual({ batchMax: 2000, batchWarn: 500 });
  });
});

describe('copy file names', () => {
  it.each([
    ['Harbour: Lights?', 'Ann/Berg', '#12', 'Harbour Lights – Ann Berg – #12'],
    ['  ..Title.. ', 'CON', '', 'Title – CON_'],
    ['', 'lpt9', 'x\u0000y', 'Pattern – lpt9_ – x y'],
    ['T', '\u0085\u007f', '', 'T'],
  ])('%j, %j, %j → %j', (title, name, order, expected) => {
    expect(buyerFileBase(title, name, order)).toBe(expected);
  });

  it('long names are cut to 210 bytes without splitting a letter', () => {
    const base = buyerFileBase('é'.repeat(60), 'ü'.repeat(60), '');
    expect(new TextEncoder().encode(base).length).toBeLessThanOrEqual(210);
    expect(base).not.toContain('\uFFFD');
    expect(base.endsWith('ü')).toBe(true);
    expect([...buyerFileBase('x'.repeat(300), '', '')]).toHaveLength(140);
    expect(safeNamePart('. a  b .')).toBe('a b');
  });

  it('repeats get " (2)", also when the folder holds the first; case does not matter', () => {
    expect(uniqueFileNames(['A', 'A', 'a', 'B'], [])).toEqual(['A.pdf', 'A (2).pdf', 'a (3).pdf', 'B.pdf']);
    expect(uniqueFileNames(['A', 'A'], ['a.PDF'])).toEqual(['A (2).pdf', 'A (3).pdf']);
  });
});

const record = (copyId: string): CopyRecord => ({ copyId, patternId: 'p', title: 'T', name: 'N', order: '', madeOn: '2026-12-17', file: `${copyId}.pdf` });

describe('the copies log', () => {
  it('appends, reading back only whole entries', async () => {
    const storage = new MemoryStorage();
    expect(await readCopiesLog(storage)).toEqual([]);
    await appendCopies(storage, [record('00000001')]);
    await appendCopies(storage, [record('00000002')]);
    expect((await readCopiesLog(storage)).map((r) => r.copyId)).toEqual(['00000001', '00000002']);
  });

  it('an unreadable log, or one that would lose entries, is copied aside before an append rewrites it', async () => {
    for (const damaged of ['{"version":1,"copies":[', JSON.stringify({ version: 1, copies: [record('00000001'), { copyId: 5 }] })]) {
      const storage = new MemoryStorage();
      storage.files.set(`local:${COPIES_LOG_FILE}`, damaged);
      await appendCopies(storage, [record('00000009')], { now: () => Date.UTC(2026, 11, 17, 10) });
      const aside = [...storage.raw].find(([key]) => key.startsWith('local:buyer-copies.unreadable-'));
      expect(new TextDecoder().decode(aside?.[1])).toBe(damaged);
      expect((await readCopiesLog(storage)).map((r) => r.copyId).at(-1)).toBe('00000009');
    }
  });

  it('hostile logs: 100,000-deep nesting is kept aside and read as empty; __proto__ entries stay plain data', async () => {
    const deep = new MemoryStorage();
    deep.files.set(`local:${COPIES_LOG_FILE}`, `{"version":1,"copies":${'['.repeat(100_000)}${']'.repeat(100_000)}}`);
    expect(await readCopiesLog(deep)).toEqual([]);
    expect([...deep.raw.keys()].some((k) => k.includes('.unreadable-'))).toBe(true);
    const proto = new MemoryStorage();
    proto.files.set(`local:${COPIES_LOG_FILE}`, JSON.stringify({ version: 1, copies: [{ ...record('00000001'), __proto__: { name: 'x' } }] }).replace('"copyId"', '"__proto__":{"polluted":1},"copyId"'));
    const read = await readCopiesLog(proto);
    expect(read.map((r) => r.copyId)).toEqual(['00000001']);
    expect(Object.keys(read[0])).toEqual(['copyId', 'patternId', 'title', 'name', 'order', 'madeOn', 'file']);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it('a damaged log that cannot be kept aside is left untouched and the append refused', async () => {
    const storage = new MemoryStorage();
    storage.files.set(`local:${COPIES_LOG_FILE}`, 'not json');
    storage.failWritesTo = /unreadable/;
    await expect(appendCopies(storage, [record('00000009')])).rejects.toThrow(/left as it is/);
    expect(storage.files.get(`local:${COPIES_LOG_FILE}`)).toBe('not json');
  });
});

function fakeFolder(existing: string[] = []) {
  const written = new Map<string, Uint8Array>(existing.map((n) => [n.toLowerCase(), new Uint8Array()]));
  const order: string[] = [];
  let released = 0;
  const files: BatchFiles = {
    pickExportFolder: async () => '/copies',
    existingInExportFolder: async (_folder, names) => names.filter((n) => written.has(n.toLowerCase())),
    writeExportInFolder: async (_folder, name, bytes, options) => {
      if (written.has(name.toLowerCase()) && !options?.replace) throw Object.assign(new Error('exists'), { kind: 'exists' });
      written.set(name.toLowerCase(), bytes);
      order.push(name);
    },
    releaseExportFolder: async () => { released++; },
  };
  return { files, order, released: () => released };
}

describe('the batch', () => {
  const buyers = [{ name: 'Ann', order: '' }, { name: 'Ann', order: '' }, { name: 'Bo', order: '7' }, { name: 'Cy', order: '8' }, { name: 'Di', order: '9' }];
  const request = { buyers, title: 'Harbour', patternId: 'chart-1', placement: 'bottom' as const, pickTitle: 'Choose a folder' };
  const now = () => new Date(2026, 11, 17, 9);

  it('stopping after three leaves three PDFs and three log entries, and starts after names the folder holds', async () => {
    const storage = new MemoryStorage();
    const folder = fakeFolder(['harbour – ann.pdf']);
    const plans: MarkPlan[] = [];
    const result = await runBuyerBatch(request, {
      files: folder.files, storage, now,
      makePdf: async (plan) => { plans.push(plan); return new TextEncoder().encode(markToken(plan)); },
      stopped: () => plans.length >= 3 && folder.order.length >= 3,
    });
    expect(result.kind).toBe('stopped');
    expect(folder.order).toEqual(['Harbour – Ann (2).pdf', 'Harbour – Ann (3).pdf', 'Harbour – Bo – 7.pdf']);
    const log = await readCopiesLog(storage);
    expect(log.map((r) => r.file)).toEqual(folder.order);
    expect(new Set(log.map((r) => r.copyId)).size).toBe(3);
    expect(plans[0]).toMatchObject({ madeOn: '2026-12-17', title: 'Harbour', placement: 'bottom' });
    expect(decodeMarkToken(markToken(plans[2]))?.order).toBe('7');
    expect(folder.released()).toBe(1);
  });

  it('copy ids already in the log are stepped past; a refused write fails the batch and keeps what was made', async () => {
    const storage = new MemoryStorage();
    const first = await runBuyerBatch({ ...request, buyers: buyers.slice(0, 1) }, {
      files: fakeFolder().files, storage, now, makePdf: async () => new Uint8Array([1]), stopped: () => false,
    });
    expect(first.kind).toBe('finished');
    const folder = fakeFolder();
    let writes = 0;
    const failing: BatchFiles = { ...folder.files, writeExportInFolder: async (...args) => { if (++writes === 3) throw new Error('disk full'); return folder.files.writeExportInFolder(...args); } };
    const second = await runBuyerBatch(request, { files: failing, storage, now, makePdf: async () => new Uint8Array([1]), stopped: () => false });
    expect(second.kind).toBe('failed');
    const log = await readCopiesLog(storage);
    expect(log).toHaveLength(3);
    expect(new Set(log.map((r) => r.copyId)).size).toBe(3);
    expect(folder.released()).toBe(1);
  });

  it('no folder chosen: nothing happens', async () => {
    const storage = new MemoryStorage();
    const files = { ...fakeFolder().files, pickExportFolder: async () => null };
    expect(await runBuyerBatch(request, { files, storage, makePdf: async () => new Uint8Array(), stopped: () => false })).toEqual({ kind: 'cancelled' });
    expect(storage.writes).toEqual([]);
  });

  it('titles: the chart title, for a garment the file name, else the untitled word', () => {
    expect(batchTitle('Harbour', 'h.quillora', false, 'Untitled')).toBe('Harbour');
    expect(batchTitle('Harbour', 'Hoodie.quillora', true, 'Untitled')).toBe('Hoodie');
    expect(batchTitle(' ', 'h.quillora', false, 'Untitled')).toBe('h');
    expect(batchTitle('', '', false, 'Untitled')).toBe('Untitled');
  });
});
