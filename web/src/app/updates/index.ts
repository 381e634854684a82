// Updates in the page: the controller, the restart around an install, the
// banner, the dialog and the command that opens it.
export { UpdateController, type UpdateState, type UpdatePhase } from './controller';
export { classifyUpdateFailure } from './classify';
export { reopenCharts, recoverAfterFailedInstall } from './restart';

export { updateControllerFor, type UpdateServices } from './for-context';

export { UpdateBanner } from './UpdateBanner';
export { UpdateDialog } from './UpdateDialog';
export { updateCommands } from './commands';
export { UPDATE_DIALOG } from './views';
