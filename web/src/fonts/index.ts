// Fonts for lettering in the page: ids, the shipped catalogue, the outline
// font adapter, WOFF2 conversion, the font loader and the installed fonts.
export { faceCacheKey, parseOutlineFontId, type OutlineFontRef } from './fontIds';
export {
  buildShippedFonts,
  MEASURED_RANGE,
  SHIPPED_FONT_CATALOGUE,
  SHIPPED_FONT_PRESENTATION,
  type FontPresentation,
  type ShippedFont,
  type ShippedFontRecord,
} from './shippedFonts';
export {
  FontFileError,
  openOutlineFont,
  type LayoutOptions,
  type OpenOutlineOptions,
  type OutlineCommand,
  type OutlineFace,
  type OutlineLine,
  type PixelGrid,
} from './outlineFont';
export { isWoff2, woff2ToSfnt, Woff2Error, type BrotliDecode } from './woff2';
export { loadBrotliDecode } from './brotli';
export { createLetteringFonts, type FaceStatus, type LetteringFonts, type LetteringFontSources } from './letteringFonts';
export {
  chooseFace,
  createSystemFontLibrary,
  offersItalic,
  type SystemFontFamily,
  type SystemFontFiles,
  type SystemFontLibrary,
  type SystemFontState,
} from './systemFontLibrary';
export { createFontPrefs, type FontPrefs, type FontPrefsState } from './fontPrefs';
export { bundledFontUrl, createBundledFontSource, type FetchFile } from './bundledFontSource';
export {
  alphabetAllowed,
  fontEmbedding,
  fontNameRecord,
  mayShareInCharts,
  mayTravelInChart,
  parseFontFile,
  readFontFacts,
  recogniseLicence,
  sanitizeLicence,
  sharingClass,
  sniffFontFormat,
  type FontEmbedding,
  type FontFacts,
  type FontFormat,
  type LicenceFacts,
  type LicenceId,
  type SharingClass,
} from './fontFile';
export {
  CARRIED_FONTS_EXTENSION,
  isUserFontId,
  readCarriedFonts,
  readUserFontIndex,
  USER_FONT_INDEX,
  userFontId,
  userFontPath,
  type CarriedFont,
  type UserFontRecord,
} from './userFontRecords';
export {
  LetteringError,
  naturalLeading,
  PLAIN_LETTERING,
  renderLettering,
  outlineCaretLines,
  type OutlineCaretLine,
  type LetteringAlign,
  type LetteringEffects,
  type LetteringGrid,
  type LetteringResult,
  type LetteringSettings,
  type LetteringSource,
  type StitchLetteringSource,
} from './renderLettering';
export { AUTO_THRESHOLDS, fixedThreshold, type EdgesSetting } from './letteringEdges';
export { fineReference, fineScale } from './fineReference';
export { measureFace, type FontMeasure } from './measureFont';
export { createFontMeasurer, type FontMeasurer } from './measureClient';
export { createFontMeasureCache, MEASURES_FILE, type FontBytesProducer, type FontMeasureCache } from './measureCache';
export {
  configuredReadableRows,
  measureKeys,
  measuredBlocky,
  measureTargetFor,
  readableRows,
  sizeBadge,
  type ReadableFont,
  type SizeBadge,
} from './measureAdvice';
export {
  createUserFontLibrary,
  createUserFonts,
  DEFAULT_USER_FONT_MAX_BYTES,
  type AddAnswer,
  type AddRefusal,
  type UserFontLibrary,
} from './userFontLibrary';
export { carriedFont, listCarriedFonts, type CarriedFontListing } from './userFontRecords';
export { createUserFontFlows, FONT_FILE_EXTENSIONS, type DroppedFontFile, type PickedFontFile, type UserFontFlows, type UserFontFlowDeps } from './userFontFlows';
export { FontFilePanel, type FontFilePanelProps, type PanelFont } from './FontFilePanel';
export { createLetteringServices, type LetteringFlags, type LetteringServices, type LetteringServicesDeps } from './letteringServices';
export { createLicenceTexts, LICENCE_IDS, licenceTextUrl } from './licenceTexts';
export {
  type CatalogueState,
  type CatalogueStatus,
  type DownloadedFamily,
  type DownloadRecord,
  type FamilyRecord,
  type WebFontCatalogue,
} from './catalogueTypes';
export { createDownloadedFontStore, DOWNLOADED_INDEX, type DownloadedFontStore } from './downloadedFonts';
export { createFontsourceList, FontFileHttpError, type FontsourceList } from './fontsourceList';
export { previewName, sampleText, type FontsourceEntry } from './fontsourceEntries';
export { createFontCatalogue, type FontCatalogue } from './catalogueSigned';
export { verifyCatalogueDocument, gitBlobSha1 } from './catalogueDocument';
export {
  browsedCatalogue,
  createWebFontCatalogues,
  type CatalogueSwitches,
  type DownloadedFonts,
  type WebFontCatalogues,
} from './catalogueChoice';
