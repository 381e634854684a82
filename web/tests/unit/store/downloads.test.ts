import { PDFDocument } from 'pdf-lib';
import { describe, expect, it, vi } from 'vitest';
import { writeChartArchive } from '../../../src/format/chart-archive';
import { StoreDownloadError } from '../../../src/store/errors';
import { recordName, packRef } from '../../../src/store/file-ref';
import { validateStorePdf } from '../../../src/store/pdf-check';
import { messageKeyOf, reasonOf } from '../../../src/store/reasons';
import { DownloadRecords, RECORDS_FOLDER } from '../../../src/store/records';
import { writeGarmentArchive } from '../../../src/format';
import { makeChart } from '../format/fixtures';
import { breakChecksum, threePieceGarment } from '../format/garment-files';
import { makePdf, nodePdfLibrary, PDFJS_BASE } from '../pdf/pdf-fixtures';
import { otherKey } from './catalogue-fixtures';
import { fakeStore, patternRef, reasonOfFailure } from './download-fixtures';
import { packBytes, validPack } from './pack-fixtures';

const chartBytes = () => writeChartArchive(makeChart(6, 4));
const nodePdfCheck = (bytes: Uint8Array) => validateStorePdf(bytes, nodePdfLibrary, PDFJS_BASE);

async function pdfWithScript(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.addPage([100, 100]);
  doc.addJavaScript('hello', 'app.alert("hi")');
  return doc.save();
}

describe('the store download manager', () => {
  it('downloads, checks, promotes and records a chart, then opens it from the cache', async () => {
    const s = fakeStore();
    const ref = patternRef();
    s.serve({ ref, bytes: chartBytes() });
    const seen: number[] = [];
    await s.manager.download(ref, { progress: (r) => seen.push(r) });
    expect(s.calls).toEqual(['download', 'promote']);
    expect(seen.length).toBe(1);
    expect(await s.storage.list('local', RECORDS_FOLDER)).toEqual([await recordName(ref)]);
    expect(JSON.parse(s.api.request.mock.calls[0]![0].body!)).toEqual({ listingId: 'rose', version: 2, shapeId: 'square', sizeId: 'large', role: 'native_pattern' });
    expect(await s.manager.downloaded()).toEqual([ref]);
    expect(await s.manager.open(ref)).toBe('tab-1');
    expect(s.openChart).toHaveBeenCalledTimes(1);
  });

  it('an abort before the start is cancelled without a native call', async () => {
    const s = fakeStore();
    s.serve({ ref: patternRef(), bytes: chartBytes() });
    const controller = new AbortController();
    controller.abort();
    expect(await reasonOfFailure(s.manager.download(patternRef(), { signal: controller.signal }))).toBe('cancelled');
    expect(s.bridge.download).not.toHaveBeenCalled();
    expect(await s.manager.downloadAndOpen(patternRef(), {}).catch(() => 'failed')).toBe('tab-1');
  });

  it.each<[string, () => Promise<Parameters<ReturnType<typeof fakeStore>['serve']>[0]>, string, typeof validateStorePdf | undefined]>([
    ['a chart whose format version is not the file schema', async () => ({ ref: patternRef(), bytes: chartBytes(), fileSchema: 2 }), 'integrity', undefined],
    ['a garment read whole', async () => ({ ref: patternRef(), bytes: writeGarmentArchive(threePieceGarment()) }), 'ok', undefined],
    ['a garment with a damaged piece', async () => ({ ref: patternRef(), bytes: breakChecksum(writeGarmentArchive(threePieceGarment()), 'pieces/sleeve/pattern.json') }), 'content', undefined],
    ['a chart that does not read', async () => ({ ref: patternRef(), bytes: new Uint8Array([80, 75, 3, 4, 1, 2, 3]) }), 'content', undefined],
    ['bytes that are not the promised ones', async () => ({ ref: patternRef(), bytes: chartBytes(), sha256: 'f'.repeat(64) }), 'integrity', undefined],
    ['a PDF with a script', async () => ({ ref: patternRef('rose', 'pdf'), bytes: await pdfWithScript() }), 'content', nodePdfCheck],
    ['a PDF of file schema 2', async () => ({ ref: patternRef('rose', 'pdf'), bytes: await makePdf([{ rects: 1 }]), fileSchema: 2 }), 'integrity', nodePdfCheck],
    ['a plain PDF', async () => ({ ref: patternRef('rose', 'pdf'), bytes: await makePdf([{ rects: 1 }, { texts: 2 }]) }), 'ok', nodePdfCheck],
    ['a pack naming another listing', async () => ({ ref: packRef('rose', 1), bytes: packBytes(validPack('lily')) }), 'content', undefined],
    ['a pack of its listing', async () => ({ ref: packRef('rose', 1), bytes: packBytes(validPack('rose')) }), 'ok', undefined],
  ])('%s: %s', async (_name, file, expected, validatePdf) => {
    const s = fakeStore({ validatePdf });
    const served = await file();
    s.serve(served);
    expect(await reasonOfFailure(s.manager.download(served.ref))).toBe(expected);
    if (expected === 'ok') {
      expect(s.cache.size).toBe(1);
      return;
    }
    expect(s.calls).toEqual(['download', 'discard']);
    expect([s.cache.size, s.partial.size]).toEqual([0, 0]);
    expect(await s.storage.list('local', RECORDS_FOLDER)).toEqual([]);
    expect(s.log.warn).toHaveBeenCalledWith('store.download.failed', { operation: 'download', reason: expected });
  }, 30_000);

  it('a download document that fails verification is "integrity" and nothing is fetched', async () => {
    const s = fakeStore({ signer: otherKey });
    s.serve({ ref: patternRef(), bytes: chartBytes() });
    expect(await reasonOfFailure(s.manager.download(patternRef()))).toBe('integrity');
    expect(s.bridge.download).not.toHaveBeenCalled();
  });

  it('one download at a time', async () => {
    const s = fakeStore();
    s.serve({ ref: patternRef(), bytes: chartBytes() });
    const first = s.manager.download(patternRef());
    expect(await reasonOfFailure(s.manager.download(patternRef()))).toBe('busy');
    await first;
    expect(await reasonOfFailure(s.manager.download(patternRef()))).toBe('ok');
  });

  it('a failure after promoting leaves the file cached but unrecorded, so not downloaded', async () => {
    const s = fakeStore();
    s.serve({ ref: patternRef(), bytes: chartBytes() });
    s.storage.writeText = vi.fn(async () => {
      throw new Error('disk full');
    });
    expect(await reasonOfFailure(s.manager.download(patternRef()))).toBe('storage');
    expect(s.calls).toEqual(['download', 'promote', 'discard']);
    expect(await s.manager.isDownloaded(patternRef())).toBe(false);
    expect(await reasonOfFailure(s.manager.open(patternRef()))).toBe('missing');
  });

  it('an evicted file is "missing"; a cached pack of another id is "integrity" when read', async () => {
    const s = fakeStore();
    s.serve({ ref: patternRef(), bytes: chartBytes() });
    await s.manager.download(patternRef());
    s.evict();
    expect(await reasonOfFailure(s.manager.open(patternRef()))).toBe('missing');
    expect(await s.manager.downloaded()).toEqual([]);

    // A pack recorded and cached under a listing it does not name.
    const ref = packRef('rose', 1);
    s.serve({ ref, bytes: packBytes(validPack('lily')) });
    const answer = await s.api.request({ method: 'POST', path: '', body: JSON.stringify(ref) });
    const document = JSON.parse(answer.body).document as string;
    s.cache.set(document, packBytes(validPack('lily')));
    await new DownloadRecords(s.storage).write(ref, document);
    expect(await reasonOfFailure(s.manager.readGraphicPack(ref))).toBe('integrity');
    expect(await reasonOfFailure(s.manager.readGraphicPack(patternRef()))).toBe('integrity');
  });

  it('with 4,096 records a new download removes the oldest first', async () => {
    const s = fakeStore();
    for (let i = 0; i < 4_096; i++) await s.storage.writeText('local', `${RECORDS_FOLDER}/${i.toString(16).padStart(64, '0')}.jws`, 'x');
    s.serve({ ref: patternRef(), bytes: chartBytes() });
    await s.manager.download(patternRef());
    const names = await s.storage.list('local', RECORDS_FOLDER);
    expect(names.length).toBe(4_096);
    expect(names).not.toContain(`${'0'.repeat(64)}.jws`);
    expect(names).toContain(`${'1'.padStart(64, '0')}.jws`);
    expect(names).toContain(await recordName(patternRef()));
  });

  it('saves a PDF where the user chooses, and nothing when no place is chosen', async () => {
    const s = fakeStore();
    const ref = patternRef('rose', 'pdf');
    const bytes = await makePdf([{ rects: 1 }]);
    s.serve({ ref, bytes });
    await s.manager.download(ref);
    expect(await s.manager.savePdf(ref, 'Download PDF', 'rose.pdf')).toBe(true);
    expect(s.files.pickExportLocation).toHaveBeenCalledWith({ kind: 'pdf', title: 'Download PDF', suggestedName: 'rose.pdf', filterName: 'PDF' });
    expect(s.files.writeExport).toHaveBeenCalledWith('/exports/pattern.pdf', bytes);
    s.files.pickExportLocation.mockResolvedValueOnce(null);
    expect(await s.manager.savePdf(ref, 'Download PDF', 'rose.pdf')).toBe(false);
    expect(s.files.writeExport).toHaveBeenCalledTimes(1);
  });

  it('turns any failure into a reason word and its message key', () => {
    const cases: [unknown, string, string][] = [
      [new StoreDownloadError('busy'), 'busy', 'downloadBusy'],
      ['store_download:rate_limited', 'rate_limited', 'downloadRateLimited'],
      [new Error('store_download:content'), 'content', 'downloadOpen'],
      ['store_download:open', 'open', 'downloadOpen'],
      ['store_download:invalid', 'unknown', 'failed'],
      ['store_download:__proto__', 'unknown', 'failed'],
      ['network', 'unknown', 'failed'],
      [{ message: 'store_download:paused' }, 'paused', 'downloadPaused'],
      [null, 'unknown', 'failed'],
    ];
    for (const [error, reason, key] of cases) expect([reasonOf(error), messageKeyOf(error)]).toEqual([reason, key]);
  });
});
