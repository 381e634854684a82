/**
 * The display font of symbols' letters, ruler numbers and frame labels ships
 * with the interface (IBM Plex Mono, SIL Open Font License, from
 * @fontsource/ibm-plex-mono), so charts look the same whatever fonts the
 * machine has. It is monospaced: a square's letters are sized for 0.6 em per
 * letter, which a proportional face overruns ("WWW" would not fit).
 */
import mono500 from '@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-500-normal.woff2?url';
import mono600 from '@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-600-normal.woff2?url';
import mono700 from '@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-700-normal.woff2?url';
import { DISPLAY_FONT_FAMILY } from './types';

export const DISPLAY_FONT_FILES: Readonly<Record<'500' | '600' | '700', string>> = Object.freeze({ 500: mono500, 600: mono600, 700: mono700 });

interface FontHost { fonts: { add(f: FontFace): unknown } }

let loading: Promise<void> | null = null;

/**
 * Registers the bundled display font with the page (or a worker) once and
 * resolves when its faces are ready. A face that fails to load is left out;
 * canvases then fall back to the next family of the font list.
 */
export function loadDisplayFont(host: FontHost | undefined = typeof document !== 'undefined' ? document : (globalThis as unknown as FontHost)): Promise<void> {
  if (loading) return loading;
  if (typeof FontFace === 'undefined' || !host?.fonts) return Promise.resolve();
  loading = Promise.all(Object.entries(DISPLAY_FONT_FILES).map(async ([weight, url]) => {
    const face = new FontFace(DISPLAY_FONT_FAMILY, `url(${JSON.stringify(url)})`, { weight, style: 'normal' });
    try { await face.load(); host.fonts.add(face); } catch { /* the font list falls back */ }
  })).then(() => undefined);
  return loading;
}
