// A build step that puts PDF.js's data folders (character maps, standard
// fonts, colour profiles, its WebAssembly) into the bundle's pdfjs/ folder,
// where the PDF layer asks for them. The files come unchanged from the pinned
// pdfjs-dist package.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

export const PDFJS_DATA_FOLDERS = ['cmaps', 'standard_fonts', 'iccs', 'wasm'] as const;

export function pdfjsDataFiles(root: string): { fileName: string; source: Uint8Array }[] {
  const files: { fileName: string; source: Uint8Array }[] = [];
  for (const folder of PDFJS_DATA_FOLDERS) {
    const dir = join(root, 'node_modules', 'pdfjs-dist', folder);
    if (!existsSync(dir)) throw new Error(`the PDF.js data folder ${folder} is missing (run npm ci in web/)`);
    for (const name of readdirSync(dir).sort()) {
      if (name.startsWith('.')) continue;
      files.push({ fileName: `pdfjs/${folder}/${name}`, source: new Uint8Array(readFileSync(join(dir, name))) });
    }
  }
  return files;
}

export function pdfjsData(root: string): Plugin {
  return {
    name: 'quillora-pdfjs-data',
    apply: 'build',
    buildStart() {
      let files: ReturnType<typeof pdfjsDataFiles>;
      try {
        files = pdfjsDataFiles(root);
      } catch (failure) {
        this.error(`PDF.js data: ${failure instanceof Error ? failure.message : String(failure)}`);
      }
      for (const file of files) this.emitFile({ type: 'asset', fileName: file.fileName, source: file.source });
    },
  };
}
