/** The status bar at the foot of a chart view. */
export { StatusBar, type StatusBarProps } from './StatusBar';
export { finishedSize, type FinishedSize } from './finished-size';
export { statusSave, SAVING_SHOWN_AFTER_MS, SAVING_CHECK_MS, type SaveFacts, type StatusSave } from './save-state';
