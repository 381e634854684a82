// The full texts of the published font licences travel with the page's
// assets; each is read on first need and kept.
import type { FetchFile } from './bundledFontSource';
import type { LicenceId } from './fontFile';

export const LICENCE_IDS: readonly LicenceId[] = ['OFL-1.1', 'Apache-2.0', 'UFL-1.0'];

export function licenceTextUrl(id: LicenceId): string {
  return `fonts/licences/${id}.txt`;
}

export function createLicenceTexts(fetchFile: FetchFile): (id: LicenceId) => Promise<string> {
  const texts = new Map<LicenceId, Promise<string>>();
  return (id) => {
    // Only the three known names reach the asset folder.
    if (!LICENCE_IDS.includes(id)) return Promise.reject(new Error(`no licence text for ${String(id)}`));
    let text = texts.get(id);
    if (!text) {
      text = (async () => {
        const answer = await fetchFile(licenceTextUrl(id));
        if (!answer.ok) throw new Error(`licence ${id}: HTTP ${answer.status}`);
        return new TextDecoder().decode(await answer.arrayBuffer());
      })();
      // A failed read is tried again next time rather than remembered.
      text.catch(() => texts.delete(id));
      texts.set(id, text);
    }
    return text;
  };
}
