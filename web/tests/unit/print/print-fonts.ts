// The four print fonts read straight from their npm packages, for tests.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { PrintFont } from '../../../src/print/print-font';
import type { PrintFonts } from '../../../src/print/pdf-page';

const expo = (pkg: string, file: string) =>
  join(__dirname, '../../../node_modules/@expo-google-fonts', pkg, file.replace(/^[A-Za-z]+_/, '').replace(/\.ttf$/, ''), file);

export const PRINT_FONT_FILES = {
  sans: expo('schibsted-grotesk', 'SchibstedGrotesk_400Regular.ttf'),
  sansBold: expo('schibsted-grotesk', 'SchibstedGrotesk_600SemiBold.ttf'),
  mono: expo('ibm-plex-mono', 'IBMPlexMono_400Regular.ttf'),
  monoBold: expo('ibm-plex-mono', 'IBMPlexMono_700Bold.ttf'),
} as const;

export const fontBytes = (key: keyof typeof PRINT_FONT_FILES) => new Uint8Array(readFileSync(PRINT_FONT_FILES[key]));

let loaded: PrintFonts | null = null;
export function printFonts(): PrintFonts {
  loaded ??= {
    sans: new PrintFont(fontBytes('sans')),
    sansBold: new PrintFont(fontBytes('sansBold')),
    mono: new PrintFont(fontBytes('mono')),
    monoBold: new PrintFont(fontBytes('monoBold')),
  };
  return loaded;
}
