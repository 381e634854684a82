// The open charts: tabs, opening and creating charts, autosave, saving and
// conflicts, closing and quitting, and the recent charts list.
export { AutosaveScheduler, AUTOSAVE_DEFAULTS, type AutosaveCallbacks, type AutosaveOptions } from './autosave';
export { Chain } from './chain';
export { activeChart, documentCommands, type DocumentCommand, type DocumentCommandDeps } from './commands';
export { exportToChosenFile, type ExportFileOptions, type ExportFiles } from './export-to-file';
export { pictureCellSize, pictureShowsGrid, saveChartPicture, type PictureDeps, type PictureLook } from './picture';
export { chartPaletteEntries, PALETTE_RECENTS, type ChartPaletteEntry } from './palette-entries';
export { DocumentManager } from './closing';
export {
  chartFileName,
  cleanName,
  cutToBytes,
  displayNameOf,
  extensionOf,
  fileNameOf,
  folderOf,
  followOnName,
  numberedName,
  plainName,
  safeNamePart,
} from './file-names';
export { fileKeyOf, lexicalPath, samePath } from './file-key';
export type {
  ChartRuntime,
  DocumentManagerOptions,
  DocumentsLog,
  DocumentsUi,
  RecoveryKeeper,
  SaveChangesItem,
  Serializer,
  ToastRequest,
} from './manager-base';
export { isBlankPattern, type ChartRequest, type OpenOptions } from './opening';
export { refusedByApp, scrubbedDetail, type FolderBlocked, type SaveOptions, type SaveOutcome } from './saving';
export { RecentsStore, RECENTS_FILE, MAX_RECENTS, checkedEntry, isPngDataUrl, type RecentEntry, type RecentTouch } from './recents';
export { leavingHandlers, type LeavingHandlers } from './leaving';
export { startDocuments, type DocumentsServices } from './start';
export * from './tabs';
export { DocumentNotice, type DocumentNoticeProps } from './DocumentNotice';
export { noticeView, type NoticeAction, type NoticeView } from './notice-view';
export { ChartImportFlow, CHART_IMPORT_EXTENSIONS, chartImportWiring, refusalText, reportLines } from './chart-import';
// The import dialogs (ChartImportDialogs.tsx) are loaded when first opened.
// The other sizes' making (the chart core's rescaling) and their dialog load with the command's first use.
export type { ChosenSize, SaveSizesDeps, SizeChoice, SizedChart, SizesFiles } from './other-sizes';
export { jpegWithinBudget, saveShopPictures, shopPictureList, shopSavedText, shopSlug, ShopPicturesError, type DrawnShopPicture, type ShopFiles, type ShopFormat, type ShopKind, type ShopPicture, type ShopSaveDeps, type ShopSaved, type ShopSize } from './shop-pictures';
export { OTHER_SIZES_DIALOG, type OtherSizesDeps } from './other-sizes-kind';
