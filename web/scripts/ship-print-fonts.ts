// A build step that puts the four print fonts into the bundle's fonts/print
// folder under the names the print code asks for, each family's licence
// beside them. The files come unchanged from their pinned npm packages.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

interface PrintFontOrigin { package: string; file: string }

/** Shipped name → the file inside its package. */
export const PRINT_FONT_ORIGINS: Readonly<Record<string, PrintFontOrigin>> = {
  'SchibstedGrotesk-Regular.ttf': { package: '@expo-google-fonts/schibsted-grotesk', file: '400Regular/SchibstedGrotesk_400Regular.ttf' },
  'SchibstedGrotesk-SemiBold.ttf': { package: '@expo-google-fonts/schibsted-grotesk', file: '600SemiBold/SchibstedGrotesk_600SemiBold.ttf' },
  'IBMPlexMono-Regular.ttf': { package: '@expo-google-fonts/ibm-plex-mono', file: '400Regular/IBMPlexMono_400Regular.ttf' },
  'IBMPlexMono-Bold.ttf': { package: '@expo-google-fonts/ibm-plex-mono', file: '700Bold/IBMPlexMono_700Bold.ttf' },
};

const LICENCES: Readonly<Record<string, string>> = {
  'OFL-SchibstedGrotesk.txt': '@expo-google-fonts/schibsted-grotesk',
  'OFL-IBMPlexMono.txt': '@expo-google-fonts/ibm-plex-mono',
};

export function printFontFiles(root: string): { fileName: string; source: Uint8Array }[] {
  const read = (pkg: string, file: string) => {
    const path = join(root, 'node_modules', pkg, file);
    if (!existsSync(path)) throw new Error(`the print font file ${pkg}/${file} is missing (run npm ci in web/)`);
    return new Uint8Array(readFileSync(path));
  };
  return [
    ...Object.entries(PRINT_FONT_ORIGINS).map(([name, origin]) => ({ fileName: `fonts/print/${name}`, source: read(origin.package, origin.file) })),
    ...Object.entries(LICENCES).map(([name, pkg]) => ({ fileName: `fonts/print/${name}`, source: read(pkg, 'LICENSE_FONT') })),
  ];
}

export function printFonts(root: string): Plugin {
  return {
    name: 'quillora-print-fonts',
    apply: 'build',
    buildStart() {
      let files: ReturnType<typeof printFontFiles>;
      try {
        files = printFontFiles(root);
      } catch (failure) {
        this.error(`Print fonts: ${failure instanceof Error ? failure.message : String(failure)}`);
      }
      for (const file of files) this.emitFile({ type: 'asset', fileName: file.fileName, source: file.source });
    },
  };
}
