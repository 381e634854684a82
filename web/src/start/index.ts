// The start tab: home page, recent charts and the new-chart form.
export { StartScreen, type StartScreenProps } from './StartScreen';
export { StartSteps, type StartStep, type HomeSection } from './steps';
export { startCommands, newProjectEntries, type NewProjectEntry } from './commands';
export type { HomeExtras } from './HomePage';
export * from './new-chart';
export type { BlankChartRequest } from './blank-chart';
export { loadBlankChart, loadBlankChartModuleAhead } from './blank-chart-later';
export { blankStart, blankName, formMemory, craftShortKey } from './start-blank';
export { removeRecent, clearRecents, UNDO_TOAST_MS } from './recent-actions';
export { NewFromTemplateDialog, TemplatePicker, useTemplatePaletteEntries } from './templates/TemplatesUi';
export { TemplatesStore, type TemplatesSnapshot } from './templates/store';
export { templateProblems, isSizeTemplate, templateFromListing, type SizeTemplate } from './templates/definition';
export { startFromTemplate, readSizeRecipe } from './templates/start-template';
