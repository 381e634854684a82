// The store pages: the store dialog with its browsing, listing pages and pack
// wall, the command that opens it, and the chart previews its tiles draw.
export { StoreDialog, StorePages, updateAvailable } from './StoreDialog';
export { STORE_DIALOG, type StoreOpening, type StorePagesDeps, type StartOutcome } from './deps';
export { storeCommands, openingOf } from './commands';
export { drawChartPreview, previewGeometry, DEFAULT_PREVIEW_COLOURS, type PreviewGeometry } from './preview';
export { PackDrawing } from './PackWall';
