import { describe, expect, it, vi } from 'vitest';
import { asChartPdfError, closePdf, LARGEST_PDF_BYTES, openPdfDocument, PdfOpenError, type PdfLibrary } from '../../../src/pdf';
import { blankPages, locked, makePdf, nodePdfLibrary, PDFJS_BASE } from './pdf-fixtures';

const open = (bytes: Uint8Array) => openPdfDocument(bytes, nodePdfLibrary, PDFJS_BASE);

function fakeLibrary(numPages: number) {
  const destroy = vi.fn();
  const getDocument = vi.fn((_options: Record<string, unknown>) => ({
    promise: Promise.resolve({ numPages, getPage: vi.fn(), getMetadata: async () => ({ info: { Title: 7 } }) }),
    destroy,
  }));
  const library: PdfLibrary = { getDocument, OPS: {} } as unknown as PdfLibrary;
  return { library: async () => library, getDocument, destroy };
}

async function reason(p: Promise<unknown>): Promise<string> {
  try {
    await p;
  } catch (e) {
    expect(e).toBeInstanceOf(PdfOpenError);
    return (e as PdfOpenError).reason;
  }
  return 'opened';
}

describe('opening a PDF', () => {
  it('refuses more than 256 MiB before PDF.js sees it, and hands PDF.js a copy at exactly 256 MiB', async () => {
    // Stand-ins of that length: only the length is looked at before PDF.js, and PDF.js is handed a copy.
    const sized = (byteLength: number) => ({ byteLength, slice: () => ({ copyOf: byteLength }) }) as unknown as Uint8Array;
    const over = fakeLibrary(1);
    expect(await reason(openPdfDocument(sized(LARGEST_PDF_BYTES + 1), over.library))).toBe('tooLarge');
    expect(over.getDocument).not.toHaveBeenCalled();

    const exact = fakeLibrary(1);
    const opened = await openPdfDocument(sized(LARGEST_PDF_BYTES), exact.library, 'app://main/pdfjs/');
    expect(opened.pages).toBe(1);
    const { data, ...options } = exact.getDocument.mock.calls[0]![0];
    expect(data).toEqual({ copyOf: LARGEST_PDF_BYTES });
    expect(options).toMatchObject({ isEvalSupported: false, useWasm: false, enableXfa: false, disableAutoFetch: true, cMapPacked: true, cMapUrl: 'app://main/pdfjs/cmaps/' });
  });

  it.each([
    [0, 'tooLarge'],
    [1, 'opened'],
    [5000, 'opened'],
    [5001, 'tooLarge'],
  ])('a document of %i pages: %s', async (pages, expected) => {
    const fake = fakeLibrary(pages);
    expect(await reason(openPdfDocument(new Uint8Array(10), fake.library))).toBe(expected);
    expect(fake.destroy).toHaveBeenCalledTimes(expected === 'tooLarge' ? 1 : 0);
  });

  it('opens generated documents of 5000 pages and refuses 5001', async () => {
    expect((await open(await blankPages(5000))).pages).toBe(5000);
    expect(await reason(open(await blankPages(5001)))).toBe('tooLarge');
  }, 60_000);

  it('names locked, damaged and failed documents by their reason', async () => {
    const plain = await makePdf([{}]);
    expect(await reason(open(locked(plain)))).toBe('password');
    expect(await reason(open(new TextEncoder().encode('not a pdf at all')))).toBe('damaged');
    expect(await reason(openPdfDocument(plain, async () => { throw new Error('no library'); }))).toBe('unexpected');
  });

  it('reads the title trimmed to 120 characters, and none when it is not text', async () => {
    expect((await open(await makePdf([{}], '  Roses  '))).title).toBe('Roses');
    expect((await open(await makePdf([{}], 'x'.repeat(300)))).title).toHaveLength(120);
    expect((await openPdfDocument(new Uint8Array(1), fakeLibrary(1).library)).title).toBe('');
  });

  it('closes without throwing, even twice', async () => {
    const opened = await open(await makePdf([{}]));
    closePdf(opened);
    expect(() => closePdf(opened)).not.toThrow();
    expect(() => closePdf({ task: { promise: new Promise(() => undefined), destroy: () => { throw new Error('gone'); } } })).not.toThrow();
  });

  it('maps open failures to the bring-in reasons', () => {
    const table: [unknown, string][] = [
      [new PdfOpenError('password'), 'locked'],
      [new PdfOpenError('tooLarge'), 'tooLarge'],
      [new PdfOpenError('damaged'), 'damaged'],
      [new PdfOpenError('unexpected'), 'unexpected'],
      [new TypeError('boom'), 'unexpected'],
    ];
    for (const [error, expected] of table) expect(asChartPdfError(error).reason).toBe(expected);
    expect(asChartPdfError(new PdfOpenError('password')).message).toBe('PDF could not be brought in: locked');
    expect(new PdfOpenError('damaged').message).toBe('PDF could not be opened: damaged');
  });
});
