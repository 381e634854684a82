// Written instructions: a chart's rows planned, checked and written out. Pure
// TypeScript with no DOM, so the print-preparation worker imports it unchanged.
export * from './plan';
export * from './errors';
export * from './message';
export * from './language-table';
export * from './language-check';
export * from './languages';
export { EN_TABLE } from './en-table';
export * from './wording';
export * from './runs';
export * from './color-key';
export {
  foundationChain,
  filetFoundation,
  tunisianFoundation,
  rowDirection,
  rowSide,
  planCrochetRows,
  planSideToSideRows,
  planC2CDiagonals,
  planFiletRows,
  generateKnit,
  planTunisianRows,
  planGrannyRows,
  planBeadLoomRows,
  planPeyoteRows,
  planBrickRows,
  planWeavingPicks,
  type BareGrid,
  type PlannerOptions,
} from './planners';
export * from './shaped';
export * from './orientation';
export * from './generate';
export * from './format-reader';
export * from './row-format';
export * from './header-lines';
export * from './text';
export * from './spoken';
export * from './garment-texts';
export * from './garment-mode';
export { edgeMoves, garmentRowWords, stitchWords, type RowWords, type StitchWords } from './garment-rows';
export * from './garment-text';
