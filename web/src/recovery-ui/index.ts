// The interface of crash recovery: the boot step that joins the keepers to
// the open charts, the recovery dialog with its offer, the start screen's
// "Recovered work" entry, and the question when quitting hangs.
export { startRecovery, type RecoveryParts, type RecoveryStorage } from './start';
export { RecoveryDialog, RECOVERY_DIALOG, ROWS_PER_PAGE, type RecoveryDialogRecord } from './RecoveryDialog';
export { offerRecovery, openRecoveredList, useRecoveredWork, useRecoveryOffer } from './offer';
export { askQuitAnyway, QuitAnywayDialog, QUIT_ANYWAY_DIALOG } from './QuitAnywayDialog';
export { clockTime, relativeAge } from './format';
export { RecoveryUiProvider, useRecoveryUi, type RecoveryUiHost } from './context';
