// The PDF layer in the browser: a drawn A4 chart page rendered for the chart
// reader, and the page list of a 400-page document. The runner hands in the
// documents' bytes and reads the figures back; it measures memory itself.
import { closePdf, listPages, openPdfDocument, pageKind, renderPageForReading } from '../src/pdf';

declare global {
  interface Window {
    __renderReady?: boolean;
    __renderError?: string;
    __readPage?: (base64: string, runs: number) => Promise<{ ms: number[]; width: number; height: number; kind: string }>;
    __listPages?: (base64: string) => Promise<{ ms: number; pages: number; drawn: number }>;
  }
}

const bytesOf = (base64: string): Uint8Array => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));

window.__readPage = async (base64, runs) => {
  const opened = await openPdfDocument(bytesOf(base64));
  try {
    const ms: number[] = [];
    let size = { width: 0, height: 0 };
    let kind = '';
    for (let i = 0; i < runs; i++) {
      const page = await opened.doc.getPage(1);
      const t0 = performance.now();
      kind = await pageKind(page, opened.ops);
      const pixels = await renderPageForReading(page, kind as 'drawn' | 'scanned');
      ms.push(performance.now() - t0);
      size = { width: pixels.width, height: pixels.height };
    }
    return { ms, ...size, kind };
  } finally {
    closePdf(opened);
  }
};

window.__listPages = async (base64) => {
  const opened = await openPdfDocument(bytesOf(base64));
  try {
    const t0 = performance.now();
    const list = await listPages(opened);
    return { ms: performance.now() - t0, pages: list.length, drawn: list.filter((p) => p.thumb.width > 1).length };
  } finally {
    closePdf(opened);
  }
};

window.__renderReady = true;
