/** Yarn: the library of real yarn lines and shades, its lookups, search and nearest-shade matching; yarn amounts, sizing and cost; the user's own yarn. */
export {
  buildYarnLibrary, yarnLibrary, normalizeShadeCode, shadeMatchesQuery, linesByWeight, searchShades, nearestShades, nearestShadesInLine,
  searchYarn, yarnPaletteFor, formatCheckedDate, yarnSourceLine,
  type YarnLibrary, type YarnLine, type YarnShade, type ShadeHit, type YarnSearch, type YarnPalette, type YarnPaletteColor, type SourceWords,
} from './library';
export * from './amounts';
export * from './sizing';
export * from './cost';
export * from './dye-lots';
export * from './stash-entries';
export * from './stash-store';
export * from './materials-plan';
export * from './money';
export * from './price-book';
