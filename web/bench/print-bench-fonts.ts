// The four print fonts read from their npm packages, for the print benchmarks.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { PrintFont } from '../src/print/print-font';

const font = (pkg: string, dir: string, file: string) =>
  new PrintFont(new Uint8Array(readFileSync(join(__dirname, '../node_modules/@expo-google-fonts', pkg, dir, file))));

export const benchPrintFonts = () => ({
  sans: font('schibsted-grotesk', '400Regular', 'SchibstedGrotesk_400Regular.ttf'),
  sansBold: font('schibsted-grotesk', '600SemiBold', 'SchibstedGrotesk_600SemiBold.ttf'),
  mono: font('ibm-plex-mono', '400Regular', 'IBMPlexMono_400Regular.ttf'),
  monoBold: font('ibm-plex-mono', '700Bold', 'IBMPlexMono_700Bold.ttf'),
});
