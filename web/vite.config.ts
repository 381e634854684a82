import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { homePictures } from './scripts/home-pictures';
import { shippedFonts } from './scripts/ship-fonts';
import { printFonts } from './scripts/ship-print-fonts';
import { pdfjsData } from './scripts/ship-pdfjs';

// The maker's web host: one build setting for both halves (the Makefile passes
// the same value to CMake). Help links, remote configuration and the API use it.
const webHost = process.env.QUILLORA_WEB_HOST?.trim() ?? '';

/**
 * The page's style sheets ahead of its script in the built page's head. The first frame waits
 * for the sheets and the script runs only once they are in, so they are asked for first rather
 * than behind the script, the largest file of the start.
 */
export function stylesFirst(): Plugin {
  return {
    name: 'quillora-styles-first',
    transformIndexHtml: {
      order: 'post',
      handler(html) {
        const sheets = html.match(/[ \t]*<link rel="stylesheet"[^>]*>\n?/g) ?? [];
        const script = /[ \t]*<script type="module"[^>]*><\/script>\n?/.exec(html);
        if (sheets.length === 0 || !script) return html;
        const without = sheets.reduce((text, sheet) => text.replace(sheet, ''), html);
        const at = without.indexOf(script[0]);
        return at < 0 ? html : without.slice(0, at) + sheets.join('') + without.slice(at);
      },
    },
  };
}

export default defineConfig({
  base: './',
  define: { __QUILLORA_WEB_HOST__: JSON.stringify(webHost) },
  plugins: [
    react(),
    stylesFirst(),
    homePictures(fileURLToPath(new URL('./src/start/pictures', import.meta.url))),
    shippedFonts({ root: fileURLToPath(new URL('.', import.meta.url)), factsFile: fileURLToPath(new URL('./src/fonts/shippedFontFiles.json', import.meta.url)) }),
    printFonts(fileURLToPath(new URL('.', import.meta.url))),
    pdfjsData(fileURLToPath(new URL('.', import.meta.url))),
  ],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 4096,
  },
  worker: { format: 'es' },
  // The page runs under app://main in development too; live reloading talks to localhost.
  server: { port: 1420, strictPort: true, hmr: { protocol: 'ws', host: 'localhost', port: 1420 } },
  test: {
    include: ['tests/unit/**/*.test.ts', 'tests/unit/**/*.test.tsx', 'src/**/*.test.ts'],
    environment: 'node',
    testTimeout: 30000,
  },
});
