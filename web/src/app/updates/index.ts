// Updates in the page: the controller, the restart around an install, the
// banner and the command that opens the dialog (the dialog itself, in
// UpdateDialog.tsx, is loaded when first opened).
export { UpdateController, type UpdateState, type UpdatePhase } from './controller';
export { classifyUpdateFailure } from './classify';
export { reopenCharts, recoverAfterFailedInstall } from './restart';

export { updateControllerFor, type UpdateServices } from './for-context';

export { UpdateBanner } from './UpdateBanner';
export { updateCommands } from './commands';
export { UPDATE_DIALOG } from './views';
