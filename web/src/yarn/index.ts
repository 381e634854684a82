/** Yarn: the library of real yarn lines and shades, its lookups, search and nearest-shade matching. */
export {
  buildYarnLibrary, yarnLibrary, normalizeShadeCode, shadeMatchesQuery, linesByWeight, searchShades, nearestShades,
  type YarnLibrary, type YarnLine, type YarnShade, type ShadeHit,
} from './library';
