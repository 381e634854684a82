// Which web font catalogue the editor browses, and the one store of
// downloaded families both write, read through the browsed catalogue so
// downloaded fonts keep working offline and with either switch off.
import type { FontsService } from '../services/fonts';
import type { PublicKeyMap } from '../remote-config/keys';
import { createFontCatalogue, type FontCatalogue } from './catalogueSigned';
import type { CatalogueLog, DownloadedFamily, WebFontCatalogue } from './catalogueTypes';
import type { LetteringFontSources } from './letteringFonts';
import { createDownloadedFontStore, type DownloadedFontStore, type DownloadStorage } from './downloadedFonts';
import { createFontsourceList, type FontsourceList } from './fontsourceList';

export interface CatalogueSwitches {
  /** `lettering.moreFonts`: the signed catalogue is offered. */
  signedCatalogue: boolean;
  /** `lettering.fontsource`: the family list is offered (unless false). */
  webFonts: boolean;
}

/** The signed catalogue when switched on and present; else the family list unless switched off; else none. */
export function browsedCatalogue(
  switches: CatalogueSwitches,
  catalogue: FontCatalogue | null,
  fontsource: FontsourceList | null,
): WebFontCatalogue | null {
  if (switches.signedCatalogue && catalogue) return catalogue;
  if (switches.webFonts && fontsource) return fontsource;
  return null;
}

/** The downloaded families as the font loader asks for them. */
export interface DownloadedFonts {
  browsed(): WebFontCatalogue | null;
  read(familyId: string): Promise<DownloadedFamily | null>;
  /** The loader's source: the faces and name of a downloaded family, or null. */
  faces: LetteringFontSources['downloaded'];
}

export function createDownloadedFonts(
  switches: () => CatalogueSwitches,
  catalogue: FontCatalogue | null,
  fontsource: FontsourceList | null,
  store: DownloadedFontStore,
): DownloadedFonts {
  const browsed = () => browsedCatalogue(switches(), catalogue, fontsource);
  const reader = () => browsed() ?? fontsource ?? catalogue;
  // Without any catalogue (no relay) the store itself still answers.
  const read = async (familyId: string) => (await (reader() ?? store).readDownloaded(familyId)) ?? null;
  return {
    browsed,
    read,
    async faces(familyId) {
      const family = await read(familyId);
      if (!family) return null;
      const { regular, bold, italic, boldItalic } = family;
      return { regular, bold, italic, boldItalic, name: family.record.name };
    },
  };
}

export interface WebFontCataloguesDeps {
  /** The web fonts relay; without it there is no signed catalogue and no family list. */
  fonts: Pick<FontsService, 'get'> | null;
  storage: DownloadStorage;
  publicKeys: PublicKeyMap;
  log: CatalogueLog;
  switches: () => CatalogueSwitches;
  now?: () => number;
}

export interface WebFontCatalogues {
  catalogue: FontCatalogue | null;
  fontsource: FontsourceList | null;
  downloads: DownloadedFonts;
}

/** Both catalogues over one downloaded store, as the lettering services hold them. */
export function createWebFontCatalogues(deps: WebFontCataloguesDeps): WebFontCatalogues {
  const store = createDownloadedFontStore(deps.storage);
  const common = { storage: deps.storage, store, log: deps.log, now: deps.now };
  const catalogue = deps.fonts
    ? createFontCatalogue({ ...common, fonts: deps.fonts, publicKeys: deps.publicKeys, enabled: () => deps.switches().signedCatalogue })
    : null;
  const fontsource = deps.fonts ? createFontsourceList({ ...common, fonts: deps.fonts, enabled: () => deps.switches().webFonts }) : null;
  return { catalogue, fontsource, downloads: createDownloadedFonts(deps.switches, catalogue, fontsource, store) };
}
