import { describe, expect, it, vi } from 'vitest';
import {
  canvasScale, kindFromCounts, listPages, LIST_CANCELLED, openPdfDocument, pageKind, renderPage, renderPageForReading, type PdfPage,
} from '../../../src/pdf';
import { makePdf, nodePdfLibrary, PDFJS_BASE } from './pdf-fixtures';

/** A canvas that records its sizes and answers pixels of its current size. */
function fakeCanvas(withContext = true) {
  const canvas = {
    width: 300, height: 150, style: {} as Record<string, string>, sizes: [] as [number, number][],
    getContext: () => (withContext ? context : null),
  };
  const context = {
    getImageData: (_x: number, _y: number, w: number, h: number) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
  };
  return canvas;
}

function fakePage(widthPt: number, heightPt: number, fnArray: number[] = []) {
  const page = {
    getViewport: ({ scale }: { scale: number }) => ({ width: widthPt * scale, height: heightPt * scale }),
    render: vi.fn((_o: unknown) => ({ promise: Promise.resolve(), cancel: vi.fn() })),
    getOperatorList: async () => ({ fnArray }),
    cleanup: vi.fn(),
  };
  return page;
}

describe('canvas limits', () => {
  it.each([
    [4096, 4096, 1],
    [16384, 1024, 1],
    [16385, 10, 16384 / 16385 * 0.999],
    [8192, 8192, 0.5 * 0.999],
    [20000, 20000, Math.min(Math.sqrt(16_777_216 / 4e8), 16384 / 20000) * 0.999],
  ])('%i × %i draws at %f', (w, h, s) => {
    expect(canvasScale(w, h)).toBeCloseTo(s, 9);
  });
});

describe('page kinds', () => {
  it.each([
    [{ images: 1, paths: 19, texts: 9 }, 'scanned'],
    [{ images: 1, paths: 20, texts: 9 }, 'drawn'],
    [{ images: 1, paths: 19, texts: 10 }, 'drawn'],
    [{ images: 0, paths: 0, texts: 0 }, 'drawn'],
  ])('%o is %s', (counts, kind) => {
    expect(kindFromCounts(counts)).toBe(kind);
  });

  it('reads the operators of generated pages: a picture with 19 paths is a scan, with 20 it is drawn', async () => {
    const opened = await openPdfDocument(await makePdf([{ images: 1, rects: 19 }, { images: 1, rects: 20 }, { rects: 0 }]), nodePdfLibrary, PDFJS_BASE);
    const kinds = [];
    for (let n = 1; n <= 3; n++) kinds.push(await pageKind(await opened.doc.getPage(n), opened.ops));
    expect(kinds).toEqual(['scanned', 'drawn', 'drawn']);
  });
});

describe('drawing pages', () => {
  it('sizes the canvas by scale and device pixel ratio, shrinking a canvas past the limits', async () => {
    const canvas = fakeCanvas();
    const page = fakePage(600, 800);
    const small = await renderPage(page as unknown as PdfPage, canvas as unknown as HTMLCanvasElement, { scale: 1.5, dpr: 2 }).done;
    expect([canvas.width, canvas.height, canvas.style.width]).toEqual([1800, 2400, '900px']);
    expect(small).toEqual({ width: 900, height: 1200, pixelsPerPoint: 3 });
    expect(page.render.mock.calls[0]![0]).toMatchObject({ background: '#ffffff' });

    const big = await renderPage(fakePage(5000, 5000) as unknown as PdfPage, canvas as unknown as HTMLCanvasElement, { scale: 4 }).done;
    expect(canvas.width * canvas.height).toBeLessThanOrEqual(16_777_216);
    expect(big.width).toBe(20000);
    expect(big.pixelsPerPoint).toBeCloseTo(4 * canvasScale(20000, 20000), 9);
  });

  it.each([
    ['drawn', 600, 800, 2400, 3200],
    ['scanned', 600, 800, 1500, 2000],
    ['drawn', 5000, 5000, 4091, 4091],
  ] as const)('reads a %s page of %i × %i points as %i × %i pixels and frees its canvas', async (kind, w, h, pw, ph) => {
    const canvases: ReturnType<typeof fakeCanvas>[] = [];
    const page = fakePage(w, h);
    const pixels = await renderPageForReading(page as unknown as PdfPage, kind, () => {
      const c = fakeCanvas();
      canvases.push(c);
      return c as unknown as HTMLCanvasElement;
    });
    expect([pixels.width, pixels.height]).toEqual([pw, ph]);
    expect(canvases.map((c) => [c.width, c.height])).toEqual([[0, 0]]);
    expect(page.cleanup).toHaveBeenCalled();
  });

  it.each(['drawn', 'scanned'] as const)('refuses a %s page of 6000 × 6000 points as too large', async (kind) => {
    const page = fakePage(6000, 6000);
    await expect(renderPageForReading(page as unknown as PdfPage, kind, () => fakeCanvas() as unknown as HTMLCanvasElement)).rejects.toMatchObject({ reason: 'tooLarge' });
    expect(page.render).not.toHaveBeenCalled();
  });

  it('answers unexpected when there is no drawing context or the render fails', async () => {
    const noContext = () => fakeCanvas(false) as unknown as HTMLCanvasElement;
    await expect(renderPageForReading(fakePage(100, 100) as unknown as PdfPage, 'drawn', noContext)).rejects.toMatchObject({ reason: 'unexpected' });
    const failing = fakePage(100, 100);
    failing.render.mockReturnValue({ promise: Promise.reject(new Error('bad stream')), cancel: vi.fn() });
    const canvas = fakeCanvas();
    await expect(renderPageForReading(failing as unknown as PdfPage, 'drawn', () => canvas as unknown as HTMLCanvasElement)).rejects.toMatchObject({ reason: 'unexpected' });
    expect([canvas.width, canvas.height]).toEqual([0, 0]);
  });
});

describe('listing pages', () => {
  function fakeDocument(pages: number) {
    const rendered: number[] = [];
    const doc = {
      numPages: pages,
      getPage: async (n: number) => {
        rendered.push(n);
        return fakePage(200, 400, [1]);
      },
      getMetadata: async () => ({}),
    };
    return { document: { doc, pages, ops: { paintImageXObject: 1 } }, rendered };
  }

  it('draws thumbnails of the first 400 pages only; later pages are white, drawn and silent', async () => {
    const { document, rendered } = fakeDocument(450);
    const progress: number[] = [];
    const canvases: ReturnType<typeof fakeCanvas>[] = [];
    const list = await listPages(document as never, (n) => progress.push(n), undefined, () => {
      const c = fakeCanvas();
      canvases.push(c);
      return c as unknown as HTMLCanvasElement;
    });
    expect(list).toHaveLength(450);
    expect(rendered).toHaveLength(400);
    expect(progress).toHaveLength(400);
    expect(list[0]).toMatchObject({ index: 0, kind: 'scanned', thumb: { width: 70, height: 140 } });
    expect(list[400]).toEqual({ index: 400, kind: 'drawn', thumb: { width: 1, height: 1, data: new Uint8ClampedArray([255, 255, 255, 255]) } });
    expect(list[449]!.kind).toBe('drawn');
    expect(canvases.every((c) => c.width === 0 && c.height === 0)).toBe(true);
  });

  it('stops between pages once cancelled', async () => {
    const { document, rendered } = fakeDocument(40);
    const controller = new AbortController();
    const listing = listPages(document as never, (n) => { if (n === 3) controller.abort(); }, controller.signal, () => fakeCanvas() as unknown as HTMLCanvasElement);
    await expect(listing).rejects.toThrow(LIST_CANCELLED);
    expect(rendered).toEqual([1, 2, 3]);
  });

  it('gives an empty 1 × 1 thumbnail when the canvas has no context', async () => {
    const { document } = fakeDocument(1);
    const [entry] = await listPages(document as never, undefined, undefined, () => fakeCanvas(false) as unknown as HTMLCanvasElement);
    expect(entry!.thumb).toEqual({ width: 1, height: 1, data: new Uint8ClampedArray(4) });
  });
});
