import { describe, expect, it, vi } from 'vitest';
import { copiesCsvText, csvCell, saveCopiesCsv, type CopiesCsvDeps } from '../../../src/print/output';
import type { CopyRecord } from '../../../src/print/buyers';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';

const t = createLookup([editorStrings, shellStrings]);
const entry = (o: Partial<CopyRecord> = {}): CopyRecord => ({
  copyId: 'Q1', patternId: 'p', title: 'Rose', name: 'Ann', order: '7', madeOn: '2026-12-17', file: 'rose-ann.pdf', ...o,
});

describe('the copies log as CSV', () => {
  it.each([
    ['plain', 'plain'],
    ['=SUM(A1)', "'=SUM(A1)"],
    ['+1', "'+1"],
    ['-1', "'-1"],
    ['@me', "'@me"],
    ['\tx', "'\tx"],
    ['\rx', '"\'\rx"'],
    ['Smith, Ann', '"Smith, Ann"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['=a,b', '"\'=a,b"'],
    ['a=b', 'a=b'],
    ['', ''],
  ])('writes %j as %j', (value, cell) => {
    expect(csvCell(value)).toBe(cell);
  });

  it('starts with the byte-order mark and a translated header, ends every row in CR LF', () => {
    const text = copiesCsvText([entry({ name: '=HYPERLINK("x")' }), entry({ name: 'Lee, Jo', title: 'Noël' })], t);
    expect(text).toBe(
      '\uFEFFPattern,Name,Order number,Made on,Copy id,File\r\n'
      + 'Rose,"\'=HYPERLINK(""x"")",7,2026-12-17,Q1,rose-ann.pdf\r\n'
      + 'Noël,"Lee, Jo",7,2026-12-17,Q1,rose-ann.pdf\r\n',
    );
  });

  function deps(files: CopiesCsvDeps['files']) {
    const toasts: string[] = [];
    const warned: string[] = [];
    const d: CopiesCsvDeps = {
      files, t, readLog: async () => [entry()],
      toast: (x) => toasts.push(x.message), log: { warn: (e) => warned.push(e) },
    };
    return { d, toasts, warned };
  }

  it('writes the table to the picked path without a notice', async () => {
    const writeExport = vi.fn(async () => {});
    const s = deps({ pickExportLocation: async (o) => (expect(o).toMatchObject({ kind: 'csv', suggestedName: 'buyer-copies.csv', title: 'Save the copies log', filterName: 'Spreadsheet (CSV)' }), '/d/b.csv'), writeExport });
    expect(await saveCopiesCsv(s.d)).toBe('/d/b.csv');
    const bytes = (writeExport.mock.calls[0] as unknown as [string, Uint8Array])[1];
    expect(new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes).startsWith('\uFEFFPattern,')).toBe(true);
    expect(s.toasts).toEqual([]);
  });

  it('says so when the write or the pick fails, and not when the dialog is cancelled', async () => {
    const failedWrite = deps({ pickExportLocation: async () => '/d/b.csv', writeExport: async () => { throw new Error('disk full'); } });
    expect(await saveCopiesCsv(failedWrite.d)).toBeNull();
    expect(failedWrite.toasts).toEqual(["Couldn't save the copies log. Try another place."]);
    expect(failedWrite.warned).toEqual(['copies.csv.failed']);
    const failedPick = deps({ pickExportLocation: async () => { throw new Error('no dialog'); }, writeExport: async () => {} });
    await saveCopiesCsv(failedPick.d);
    expect(failedPick.toasts).toHaveLength(1);
    const cancelled = deps({ pickExportLocation: async () => null, writeExport: async () => {} });
    expect(await saveCopiesCsv(cancelled.d)).toBeNull();
    expect(cancelled.toasts).toEqual([]);
  });
});
