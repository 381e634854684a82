// writePdf in the browser with its built-in compressor: 10, 20 and 40 chart
// sheets, with time, JavaScript heap after writing and file size.
import { PrintFont } from '../src/print/print-font';
import { writePdf } from '../src/print/write-pdf';
import { PAGE_COUNTS, workloadPages } from './print-pdf-work';

declare global {
  interface Window { __renderReady?: boolean; __renderError?: string; __bench?: unknown }
  interface Performance { memory?: { usedJSHeapSize: number } }
}

const font = async (pkg: string, dir: string, file: string) => {
  const answer = await fetch(`/node_modules/@expo-google-fonts/${pkg}/${dir}/${file}`);
  if (!answer.ok) throw new Error(`${file}: HTTP ${answer.status}`);
  return new PrintFont(new Uint8Array(await answer.arrayBuffer()));
};

async function run() {
  const fonts = {
    sans: await font('schibsted-grotesk', '400Regular', 'SchibstedGrotesk_400Regular.ttf'),
    sansBold: await font('schibsted-grotesk', '600SemiBold', 'SchibstedGrotesk_600SemiBold.ttf'),
    mono: await font('ibm-plex-mono', '400Regular', 'IBMPlexMono_400Regular.ttf'),
    monoBold: await font('ibm-plex-mono', '700Bold', 'IBMPlexMono_700Bold.ttf'),
  };
  const results: { pages: number; ms: number; heapMiB: number | null; bytes: number }[] = [];
  await writePdf(workloadPages(2), fonts, { info: { creationDate: new Date(0) } });
  for (const pages of PAGE_COUNTS) {
    const work = workloadPages(pages);
    const t0 = performance.now();
    const bytes = await writePdf(work, fonts, { info: { creationDate: new Date(0) } });
    const ms = performance.now() - t0;
    const heap = performance.memory ? performance.memory.usedJSHeapSize / 2 ** 20 : null;
    results.push({ pages, ms, heapMiB: heap, bytes: bytes.length });
  }
  window.__bench = results;
}

run().then(() => { window.__renderReady = true; }, (e) => { window.__renderError = String(e); });
