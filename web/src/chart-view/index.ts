/** The chart view of a chart tab and the editor host inside it. */
export { ChartView, clockTime, type ChartViewProps } from './ChartView';
export { Workspace, type WorkspaceDocuments, type WorkspaceProps } from './Workspace';
export { EditorHost, EditorCrashed, type EditorHostProps } from './EditorHost';
export type { ChartReadOnlyReason, ChartViewDocuments, ChartViewTab } from './contract';
export { loadChartViewModules } from './view-module';
export { loadEditorModule, loadedEditorModule, type EditorModule } from './editor-module';
export { editorHostInputs, readOnlyMessageKey, type HostInputContext } from './host-inputs';
export { claimFirstChartTips, claimNotesHint, firstChartTipsDue, tipsMentionMore, FIRST_CHART_TIPS_HINT } from './hints';
export { ViewReporter, VIEW_NOTE_INTERVAL_MS, type ViewReporterDeps } from './view-reporter';
