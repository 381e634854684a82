/**
 * PDF.js, loaded on first use. Its worker and data folders come from the
 * page's own assets (the page's content security policy allows nothing else),
 * and it never compiles strings to code.
 */
import type { PdfLibrary } from './types';

let loading: Promise<PdfLibrary> | null = null;

/** The library, with its worker set once. */
export function loadPdfLibrary(): Promise<PdfLibrary> {
  loading ??= (async () => {
    const [lib, worker] = await Promise.all([import('pdfjs-dist'), import('pdfjs-dist/build/pdf.worker.min.mjs?url')]);
    lib.GlobalWorkerOptions.workerSrc = worker.default;
    return lib as unknown as PdfLibrary;
  })();
  loading.catch(() => { loading = null; });
  return loading;
}

/** Where the data folders are served from: beside the page. */
export function pdfAssetBase(): string {
  const base = typeof document !== 'undefined' ? document.baseURI : 'app://main/';
  return new URL('pdfjs/', base).href;
}

/** The options every document is opened with. */
export function documentOptions(bytes: Uint8Array, base: string = pdfAssetBase()): Record<string, unknown> {
  return {
    data: bytes.slice(),
    cMapUrl: `${base}cmaps/`,
    cMapPacked: true,
    standardFontDataUrl: `${base}standard_fonts/`,
    iccUrl: `${base}iccs/`,
    wasmUrl: `${base}wasm/`,
    useWasm: false,
    isEvalSupported: false,
    enableXfa: false,
    disableAutoFetch: true,
    verbosity: 0,
  };
}
