import { describe, expect, it } from 'vitest';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import type { CheckResult, MarkFinding } from '../../../src/print/buyers/find-in-pdf';
import { checkLeakedFile, leakDate, leakReport, type LeakCheck } from '../../../src/print/buyers/leak-check';
import type { CopyRecord } from '../../../src/print/buyers/copies-log';
import type { DecodedMark } from '../../../src/print/buyers/mark';

const t = createLookup([editorStrings, shellStrings], { locale: 'en-GB' });
const mark = (extra: Partial<DecodedMark> = {}): DecodedMark => ({ name: 'Bo Dahl', order: '#1234', copyId: '8badf00d', madeOn: '2026-12-17', title: 'Harbour', carriers: ['metadata', 'text', 'grid'], ...extra });
const finding = (carrier: MarkFinding['carrier'], m: DecodedMark | null, copyId = '8badf00d'): MarkFinding => ({ carrier, mark: m, copyId, placed: m?.carriers ?? [] });
const result = (status: CheckResult['status'], findings: MarkFinding[] = []): CheckResult => ({
  status, findings, mark: findings.find((f) => f.mark)?.mark ?? null, copyId: findings[0]?.copyId ?? null, placedCount: 3, grid: null,
});
const logged: CopyRecord = { copyId: '8badf00d', patternId: 'p', title: 'Harbour', name: 'Bo Dahl', order: '', madeOn: '2026-11-02', file: 'Harbour – Bo Dahl.pdf' };
const report = (check: LeakCheck, log: CopyRecord[] = []) => leakReport(check, log, t, 'en-GB').lines;

describe('the leaked-copy report', () => {
  it.each<[string, LeakCheck, CopyRecord[], string[]]>([
    ['found and logged', { source: 'pdf', result: result('found', [finding('metadata', mark()), finding('grid', null)]) }, [logged],
      ['This copy was made for Bo Dahl (order #1234) on 17 Dec 2026.', 'Your copies log lists it as “Harbour – Bo Dahl.pdf”.', 'Marks found: 2 of 3.']],
    ['found without an order, not logged', { source: 'pdf', result: result('found', [finding('text', mark({ order: '', madeOn: 'someday' }))]) }, [],
      ['This copy was made for Bo Dahl on someday.', 'Copy 8badf00d is not in the copies log on this computer.', 'Marks found: 1 of 3.']],
    ['only the grid, logged', { source: 'picture', result: result('found', [finding('grid', null)]) }, [logged],
      ['Only the mark in the chart\'s grid lines was found: copy 8badf00d.', 'Your copies log says this copy went to Bo Dahl (order —) on 2 Nov 2026.', 'Marks found: 1 of 3.']],
    ['only the grid, not logged', { source: 'picture', result: result('found', [finding('grid', null)]) }, [],
      ['Only the mark in the chart\'s grid lines was found: copy 8badf00d.', 'Copy 8badf00d is not in the copies log on this computer.', 'Marks found: 1 of 3.']],
    ['conflicting', { source: 'pdf', result: result('conflicting', [finding('metadata', mark()), finding('grid', null, '0badc0de')]) }, [],
      ['The marks in this file disagree, so it may have been put together from more than one copy:', 'File details: Bo Dahl · order #1234 · copy 8badf00d',
        'Chart grid lines: copy 0badc0de', 'Marks found: 2 of 3.']],
    ['nothing in a PDF', { source: 'pdf', result: result('notFound') }, [], ['No buyer mark was found in this PDF.']],
    ['nothing in a picture', { source: 'picture', result: result('notFound') }, [], [expect.stringContaining('No buyer mark was found in this picture.') as unknown as string]],
    ['encrypted', { source: 'pdf', result: result('encrypted') }, [], [expect.stringContaining('can\'t be checked') as unknown as string]],
  ])('%s', (_, check, log, lines) => {
    expect(report(check, log)).toEqual(lines);
  });

  it('the clipboard text carries the copy id and the places line', () => {
    const text = leakReport({ source: 'picture', result: result('found', [finding('grid', null)]) }, [], t, 'en-GB').copyText;
    expect(text.split('\n')).toEqual(expect.arrayContaining(['copy 8badf00d', 'Marks found: 1 of 3.']));
  });

  it('dates read in the interface locale; anything else as written', () => {
    expect(leakDate('2026-02-30', 'en-GB')).toBe('2026-02-30');
    expect(leakDate('2026-02-03', 'en-US')).toBe('Feb 3, 2026');
  });

  it('a file is read as a PDF when it starts like one, else as a picture; an undecodable picture is unreadable', async () => {
    let decoded = 0;
    const decoder = async () => { decoded++; return null; };
    expect((await checkLeakedFile(new TextEncoder().encode('%PDF-1.7\n% nothing\n'), decoder)).source).toBe('pdf');
    expect(decoded).toBe(0);
    expect(await checkLeakedFile(new Uint8Array([0x89, 0x50, 0x4e, 0x47]), decoder)).toMatchObject({ source: 'picture', result: { status: 'unreadable' } });
  });
});
