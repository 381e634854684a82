// The Print / Export dialog: its packages, its working state and its view.
export {
  anySection, EXPORT_PACKAGES, openingSettings, packageOf, packageSections, settingsDiffer, toggleSection,
  type ExportPackage, type PackageChoice, type Sections,
} from './export-packages';
export {
  cellName, NAMED_CELLS, PREPARE_DELAY_MS, PrintSession, sizesReasonText, writingLanguages,
  type BrandPlacement, type CellName, type CoverLook, type ChartOptions, type PageOptions, type PrintChart, type PrintDialogDeps, type PrintDialogState, type Scope, type SizeMode, type WritingLanguage,
} from './print-session';
export { PRINT_DIALOG, printCommands, type PrintCommandDeps } from './print-command';
export { PrintDialog } from './PrintDialog';
export { SMALL_CELL_MM, symbolsFix, symbolsTooSmall } from './symbols-fix';
export { exportChoiceReason, writtenCraft } from './export-choice';
export { chartSizingEdit, familiesOf, openingTable, partBackgrounds, sizingRecord, tableSizes, type OwnTable, type PartBackground } from './own-size-table';
