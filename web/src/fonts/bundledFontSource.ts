// Shipped font files travel with the page's assets and come from its own
// origin, under fonts/{dir}/.
import type { LetteringFontSources } from './letteringFonts';
import type { ShippedFont } from './shippedFonts';

export type FetchFile = (url: string) => Promise<{ ok: boolean; status: number; arrayBuffer(): Promise<ArrayBuffer> }>;

export function bundledFontUrl(record: ShippedFont, file: string): string {
  return `fonts/${encodeURIComponent(record.dir)}/${encodeURIComponent(file)}`;
}

export function createBundledFontSource(fetchFile: FetchFile): LetteringFontSources['bundled'] {
  const get = async (record: ShippedFont, file: string) => {
    const answer = await fetchFile(bundledFontUrl(record, file));
    if (!answer.ok) throw new Error(`font ${record.id}: HTTP ${answer.status}`);
    return new Uint8Array(await answer.arrayBuffer());
  };
  return async (record) => {
    // A font whose file could not be shipped is missing, not broken.
    if (!record.files.regular) return null;
    const [regular, bold] = await Promise.all([get(record, record.files.regular), record.files.bold ? get(record, record.files.bold) : null]);
    return { regular, bold };
  };
}
