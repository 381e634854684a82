// Saving a PDF: the picker's question, a file qpdf accepts that carries the
// time of saving, the same bytes at the same time, and nothing written after
// a cancelled or refused picker.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { ExportExtensionError } from '../../../src/services/errors';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { savePdf } from '../../../src/print/output';
import { documentFor, stripedChart } from './print-fixtures';

const t = createLookup([editorStrings, shellStrings]);

describe('saving a PDF', () => {
  const document = documentFor(stripedChart('graphghan', 30, 30));
  const request = { documents: [document], fileName: 'Harbour Lights', folder: '/charts', lang: 'en-US' };

  it('asks where with the chart name, writes a file qpdf accepts with the time of saving, and gives the same bytes at the same time', async () => {
    const written: Uint8Array[] = [];
    const pick = vi.fn(async () => '/charts/Harbour Lights.pdf');
    const files = { pickExportLocation: pick, writeExport: async (_: string, bytes: Uint8Array) => { written.push(bytes); } };
    const progress: number[] = [];
    const now = () => new Date(Date.UTC(2026, 11, 17, 10, 15, 0));
    const outcome = await savePdf(request, { files, t, now, onProgress: (done) => progress.push(done) });
    expect(outcome).toEqual({ kind: 'saved', path: '/charts/Harbour Lights.pdf', name: 'Harbour Lights.pdf', pages: document.pages.length });
    expect(pick).toHaveBeenCalledWith({ kind: 'pdf', title: 'Save as PDF', suggestedName: 'Harbour Lights.pdf', filterName: 'PDF document', defaultFolder: '/charts' });
    expect(progress).toEqual(document.pages.map((_, i) => i + 1));
    await savePdf(request, { files, t, now });
    expect(Buffer.from(written[0]!).equals(Buffer.from(written[1]!))).toBe(true);
    expect(Buffer.from(written[0]!).toString('latin1')).toContain('/CreationDate (D:20261217101500');
    const file = join(mkdtempSync(join(tmpdir(), 'quillora-save-')), 'a.pdf');
    writeFileSync(file, written[0]!);
    execFileSync('qpdf', ['--check', file], { stdio: 'pipe' });
    expect(execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' })).toContain('Page 1 of');
  });

  it.each([
    ['a cancelled picker', async () => null, { kind: 'cancelled' }],
    ['a refused extension', async () => { throw new ExportExtensionError('pdf'); }, { kind: 'extension', ext: 'pdf' }],
  ])('writes nothing after %s', async (_, pickExportLocation, expected) => {
    const writeExport = vi.fn();
    await expect(savePdf(request, { files: { pickExportLocation, writeExport }, t, now: () => new Date(0) })).resolves.toEqual(expected);
    expect(writeExport).not.toHaveBeenCalled();
  });
});
