/**
 * The display font of symbols' letters, ruler numbers and frame labels ships
 * with the interface (Inter, SIL Open Font License, from @fontsource/inter),
 * so charts look the same whatever fonts the machine has.
 */
import inter500 from '@fontsource/inter/files/inter-latin-500-normal.woff2?url';
import inter600 from '@fontsource/inter/files/inter-latin-600-normal.woff2?url';
import inter700 from '@fontsource/inter/files/inter-latin-700-normal.woff2?url';
import { DISPLAY_FONT_FAMILY } from './types';

export const DISPLAY_FONT_FILES: Readonly<Record<'500' | '600' | '700', string>> = Object.freeze({ 500: inter500, 600: inter600, 700: inter700 });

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
