import { describe, expect, it, vi } from 'vitest';
import { createStoreActions } from '../../../src/store/actions';
import { StoreDownloadError } from '../../../src/store/errors';
import type { StoreDownloads } from '../../../src/store/downloads';
import type { StoreFileRef } from '../../../src/store/file-ref';

const native = { listingId: 'rose', version: 2, shapeId: 'square', sizeId: 'large', role: 'native' as const };
const pdf = { ...native, role: 'pdf' as const };
const t = (key: string) => `[${key}]`;

function fakeManager(downloaded: StoreFileRef[] = []) {
  return {
    download: vi.fn(async (_r: StoreFileRef, _o?: unknown) => undefined),
    open: vi.fn(async (_r: StoreFileRef) => 'tab-1'),
    savePdf: vi.fn(async (_r: StoreFileRef, _t: string, _n: string) => true),
    downloaded: vi.fn(async () => downloaded),
  };
}

describe('the store download actions', () => {
  it('a pattern download refreshes the list of downloaded patterns and does not open the chart', async () => {
    const m = fakeManager([
      { ...native, role: 'native_pattern' },
      { listingId: 'pack', version: 1, shapeId: 'pack', sizeId: 'pack', role: 'graphic_pack' },
    ]);
    const actions = createStoreActions(m as unknown as StoreDownloads, t);
    expect(await actions.downloadPattern(native)).toBe('complete');
    expect(m.download.mock.calls[0]![0]).toEqual({ ...native, role: 'native_pattern' });
    expect(m.open).not.toHaveBeenCalled();
    expect(actions.patterns.get()).toEqual([native]);
  });

  it('a PDF download goes on to saving it, and a closed dialog is "cancelled"', async () => {
    const m = fakeManager();
    const actions = createStoreActions(m as unknown as StoreDownloads, t);
    expect(await actions.downloadPattern(pdf)).toBe('complete');
    expect(m.savePdf).toHaveBeenCalledWith({ ...pdf }, '[store.v2.downloadPdf]', 'rose-square-large-v2.pdf');
    m.savePdf.mockResolvedValueOnce(false);
    expect(await actions.openDownloaded(pdf)).toBe('cancelled');
    expect(await actions.openDownloaded(native)).toBe('complete');
  });

  it('answers the message key of a failure, "cancelled" once aborted, and "unavailable" without a manager', async () => {
    const m = fakeManager();
    const actions = createStoreActions(m as unknown as StoreDownloads, t);
    m.open.mockRejectedValueOnce(new StoreDownloadError('missing'));
    expect(await actions.openDownloaded(native)).toBe('downloadMissing');
    m.download.mockRejectedValueOnce('store_download:something_new');
    expect(await actions.downloadPattern(native)).toBe('failed');
    const controller = new AbortController();
    m.download.mockImplementationOnce(async () => {
      controller.abort();
      throw new StoreDownloadError('network');
    });
    expect(await actions.downloadPattern(native, { signal: controller.signal })).toBe('cancelled');

    const none = createStoreActions(null, t);
    expect([await none.downloadPattern(native), await none.openDownloaded(pdf)]).toEqual(['unavailable', 'unavailable']);
  });
});
