/** The page list of a document: each page's kind and a small picture, the first 400 drawn, yielding as it goes. */
import { PAGE_BACKGROUND, THUMBNAILS_RENDERED, thumbnailScale, YIELD_EVERY } from './limits';
import { domCanvas, freeCanvas, pageKind, renderPage, type CanvasMaker } from './render';
import type { OpenedPdf, PageListEntry, PagePixels } from './types';

export const LIST_CANCELLED = 'The PDF import was cancelled.';

const whitePixel = (): PagePixels => ({ width: 1, height: 1, data: new Uint8ClampedArray([255, 255, 255, 255]) });
const emptyPixel = (): PagePixels => ({ width: 1, height: 1, data: new Uint8ClampedArray(4) });

function aborted(): Error {
  const e = new Error(LIST_CANCELLED);
  e.name = 'AbortError';
  return e;
}

const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export async function listPages(
  document: Pick<OpenedPdf, 'doc' | 'pages' | 'ops'>,
  onProgress?: (page: number, total: number) => void,
  signal?: AbortSignal,
  makeCanvas: CanvasMaker = domCanvas,
): Promise<PageListEntry[]> {
  const list: PageListEntry[] = [];
  for (let n = 1; n <= document.pages; n++) {
    if (signal?.aborted) throw aborted();
    if (n > THUMBNAILS_RENDERED) {
      list.push({ index: n - 1, kind: 'drawn', thumb: whitePixel() });
      continue;
    }
    const page = await document.doc.getPage(n);
    const canvas = makeCanvas();
    try {
      const kind = await pageKind(page, document.ops);
      const size = page.getViewport({ scale: 1 });
      const context = canvas.getContext('2d');
      let thumb = emptyPixel();
      if (context) {
        await renderPage(page, canvas, { scale: thumbnailScale(size.width, size.height), background: PAGE_BACKGROUND }).done;
        const image = context.getImageData(0, 0, canvas.width, canvas.height);
        thumb = { width: image.width, height: image.height, data: image.data };
      }
      list.push({ index: n - 1, kind, thumb });
    } finally {
      freeCanvas(canvas);
      try { page.cleanup(); } catch { /* nothing held */ }
    }
    onProgress?.(n, document.pages);
    if (n % YIELD_EVERY === 0) await turn();
  }
  return list;
}
