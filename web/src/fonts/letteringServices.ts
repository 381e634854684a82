// The lettering services of the application core, built once at boot after
// the remote configuration has started and handed to every editor as its
// `lettering`.
import type { RemoteConfigPayload } from '../remote-config';
import { NO_KEYS, type PublicKeyMap } from '../remote-config/keys';
import type { FontsService, SystemFontsService } from '../services/fonts';
import type { StorageService } from '../services/storage';
import { createBundledFontSource, type FetchFile } from './bundledFontSource';
import { createWebFontCatalogues, type DownloadedFonts } from './catalogueChoice';
import type { FontCatalogue } from './catalogueSigned';
import type { FontsourceList } from './fontsourceList';
import type { LicenceId } from './fontFile';
import { createFontPrefs, type FontPrefs } from './fontPrefs';
import type { LetteringFontSources } from './letteringFonts';
import { createLicenceTexts } from './licenceTexts';
import { createFontMeasureCache, type FontMeasureCache } from './measureCache';
import { createFontMeasurer } from './measureClient';
import { buildShippedFonts, SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION, type ShippedFont } from './shippedFonts';
import { createSystemFontLibrary, type SystemFontLibrary } from './systemFontLibrary';
import { loadBrotliDecode } from './brotli';
import { createUserFonts, type UserFonts, type UserFontsDeps } from './userFontLibrary';

export type LetteringFlags = RemoteConfigPayload['flags']['lettering'];

export interface LetteringServices {
  /** The remote configuration's lettering switches, read at each use. */
  config(): LetteringFlags;
  /** The maker's signed font catalogue, or null. */
  catalogue: FontCatalogue | null;
  /** Web fonts downloaded for offline use. */
  downloads: DownloadedFonts;
  /** The full text of a published font licence, loaded on first need, once each. */
  openLicences(id: LicenceId): Promise<string>;
  /** The web font family list, or null. */
  fontsource: FontsourceList | null;
  /** The user's own font files and the picker that adds one. */
  userFonts: UserFonts;
  /** The installed fonts, or null where the shell cannot list them. */
  systemFonts: SystemFontLibrary | null;
  prefs: FontPrefs;
  /** Measured readable sizes of outline fonts. */
  measures: FontMeasureCache;
  /** The fonts that come with the program, by id (frozen at start). */
  shipped: ReadonlyMap<string, ShippedFont>;
  /** Where the font loader of an editor takes the bytes of each kind of font. */
  sources: LetteringFontSources;
}

export interface LetteringServicesDeps {
  config(): LetteringFlags;
  storage: Pick<StorageService, 'readText' | 'writeText' | 'readBytes' | 'writeBytes' | 'remove'>;
  /** The web fonts relay, or null (no web font catalogues then; downloaded fonts still load). */
  fonts?: Pick<FontsService, 'get'> | null;
  /** The keys signed documents verify against; none refuses every signed catalogue. */
  publicKeys?: PublicKeyMap;
  /** The shell's file picker and reader, for adding font files; absent where it has none. */
  files?: UserFontsDeps['files'];
  /** The native installed-fonts commands, or null where the shell has none. */
  systemFonts: SystemFontsService | null;
  /** Reads a file of the page's own assets (shipped fonts and licence texts). */
  fetchAsset: FetchFile;
  log: { warn(event: string, fields?: Record<string, unknown>): void };
}

/** Built in this order; a shipped font that was never measured stops the start. */
export function createLetteringServices(deps: LetteringServicesDeps): LetteringServices {
  const config = () => deps.config();
  const shipped = buildShippedFonts(SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION);
  const web = createWebFontCatalogues({
    fonts: deps.fonts ?? null,
    storage: deps.storage,
    publicKeys: deps.publicKeys ?? NO_KEYS,
    log: deps.log,
    switches: () => ({ signedCatalogue: config().moreFonts === true, webFonts: config().fontsource !== false }),
  });
  const { catalogue, downloads } = web;
  const openLicences = createLicenceTexts(deps.fetchAsset);
  const fontsource = web.fontsource;
  const userFonts = createUserFonts({ storage: deps.storage, files: deps.files ?? null, maxBytes: () => config().userFontMaxBytes, brotli: loadBrotliDecode, log: deps.log });
  const systemFonts = deps.systemFonts
    ? createSystemFontLibrary({ service: deps.systemFonts, enabled: () => config().systemFonts !== false, log: deps.log })
    : null;
  const prefs = createFontPrefs({ storage: deps.storage, log: deps.log });
  const measures = createFontMeasureCache({ storage: deps.storage, log: deps.log, measurer: createFontMeasurer() });
  const sources: LetteringFontSources = {
    bundled: createBundledFontSource(deps.fetchAsset),
    downloaded: (familyId) => downloads.faces(familyId),
    system: async (family, italic) => (systemFonts ? systemFonts.files(family, italic) : null),
    // The library's copy; an editor puts the open chart's carried copies behind it.
    user: async (id) => {
      const stored = await userFonts.library.read(id);
      return stored && { bytes: stored.bytes, name: stored.record.family };
    },
  };
  return { config, catalogue, downloads, openLicences, fontsource, userFonts, systemFonts, prefs, measures, shipped, sources };
}
