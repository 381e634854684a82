/**
 * The four print fonts, fetched from the page's own assets once while the
 * program runs. Callers asking at the same time share one load; a load that
 * failed is forgotten, so the next request tries again.
 */
import type { FetchFile } from '../fonts/bundledFontSource';
import type { PrintFontKey } from './page-surface';
import type { PrintFonts } from './pdf-page';
import { PrintFont } from './print-font';

export const PRINT_FONT_FILES: Readonly<Record<PrintFontKey, string>> = {
  sans: 'SchibstedGrotesk-Regular.ttf',
  sansBold: 'SchibstedGrotesk-SemiBold.ttf',
  mono: 'IBMPlexMono-Regular.ttf',
  monoBold: 'IBMPlexMono-Bold.ttf',
};

export const printFontUrl = (file: string) => `fonts/print/${encodeURIComponent(file)}`;

export interface PrintFontSet {
  /** The four fonts; fails with "print font {url}: HTTP {status}" or a `FontError`. */
  load(): Promise<PrintFonts>;
}

export function createPrintFontSet(fetchFile: FetchFile): PrintFontSet {
  let loaded: Promise<PrintFonts> | null = null;
  const readOne = async (file: string) => {
    const url = printFontUrl(file);
    const answer = await fetchFile(url);
    if (!answer.ok) throw new Error(`print font ${url}: HTTP ${answer.status}`);
    return new PrintFont(new Uint8Array(await answer.arrayBuffer()));
  };
  const loadAll = async (): Promise<PrintFonts> => {
    const keys = Object.keys(PRINT_FONT_FILES) as PrintFontKey[];
    const fonts = await Promise.all(keys.map((key) => readOne(PRINT_FONT_FILES[key])));
    return Object.fromEntries(keys.map((key, i) => [key, fonts[i]])) as Record<PrintFontKey, PrintFont>;
  };
  return {
    load() {
      if (!loaded) {
        const pending = loadAll();
        loaded = pending;
        pending.catch(() => { if (loaded === pending) loaded = null; });
      }
      return loaded;
    },
  };
}
