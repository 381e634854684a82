import { describe, expect, it, vi } from 'vitest';
import { exportToChosenFile } from '../../../src/documents';

const options = { title: 'Save', suggestedName: 'a.csv', filterName: 'Spreadsheet (CSV)' };

describe('exporting to a chosen file', () => {
  it('picks, then builds, then writes the picked path', async () => {
    const order: string[] = [];
    const files = {
      pickExportLocation: vi.fn(async () => (order.push('pick'), '/out/a.csv')),
      writeExport: vi.fn(async () => void order.push('write')),
    };
    const path = await exportToChosenFile(files, options, 'csv', () => (order.push('build'), new Uint8Array([1])));
    expect(path).toBe('/out/a.csv');
    expect(order).toEqual(['pick', 'build', 'write']);
    expect(files.pickExportLocation).toHaveBeenCalledWith({ kind: 'csv', ...options, defaultFolder: null });
    expect(files.writeExport).toHaveBeenCalledWith('/out/a.csv', new Uint8Array([1]));
  });

  it('builds nothing for a cancelled dialog', async () => {
    const build = vi.fn(() => new Uint8Array());
    const files = { pickExportLocation: async () => null, writeExport: vi.fn(async () => {}) };
    expect(await exportToChosenFile(files, options, 'csv', build)).toBeNull();
    expect(build).not.toHaveBeenCalled();
    expect(files.writeExport).not.toHaveBeenCalled();
  });

  it.each([
    ['/out/copies', '/out/copies.csv'],
    ['/out/copies.csv', '/out/copies.csv'],
    ['/out/.hidden', '/out/.hidden'],
    ['/out/copies.', '/out/copies..csv'],
    ['/out.d/copies', '/out.d/copies.csv'],
  ])('without the export picker, the plain dialog answer %s is written as %s', async (answer, written) => {
    const write = vi.fn(async () => {});
    const pickSaveLocation = vi.fn(async () => answer);
    expect(await exportToChosenFile({ pickSaveLocation, write }, options, 'csv', () => new Uint8Array())).toBe(written);
    expect(pickSaveLocation).toHaveBeenCalledWith(expect.objectContaining({ filters: [{ name: 'Spreadsheet (CSV)', extensions: ['csv'] }] }));
    expect(write).toHaveBeenCalledWith(written, new Uint8Array());
  });
});

describe('the preview export picker', () => {
  it.each([
    ['jpg', '/p/photo.JPEG', '/p/photo.JPEG'],
    ['jpg', '/p/photo', '/p/photo.jpg'],
    ['csv', '/p/.hidden', '/p/.hidden.csv'],
    ['jpg', '/p/photo.png', 'jpg'],
    ['pdf', '/p/book.tar.gz', 'pdf'],
    ['pdf', '/p/book.', 'pdf'],
  ])('for kind %s answers %s with %s', async (kind, answer, outcome) => {
    const { createFakeServices } = await import('../../../src/services/fake/fakeServices');
    const services = createFakeServices();
    services.control.dialogAnswers.push(answer);
    const picked = services.files.pickExportLocation({ kind, title: '', suggestedName: '', filterName: '' });
    if (outcome.startsWith('/')) expect(await picked).toBe(outcome);
    else await expect(picked).rejects.toEqual(expect.objectContaining({ name: 'ExportExtensionError', expected: outcome }));
  });
});
