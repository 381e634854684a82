// The command palette: candidates, ranking with usage memory, and its view.
export { Palette } from './Palette';
export type { PaletteProps } from './Palette';
export { normalize, tierOf, usageWeight, rankEntries, emptyView, GROUP_ORDER, SUGGESTED_IDS } from './rank';
export type { PaletteEntry, PaletteGroup, RankedEntry, Usage } from './rank';
export { buildCandidates, helpSearchEntry, recordUse, SYNONYMS, UI_SCALES } from './candidates';
export type { CandidateInputs } from './candidates';
