// The screens of sharing: the two dialogs, the phone button and the window's wiring.
export { SendToTestersDialog } from './SendToTestersDialog';
export { FollowPhoneDialog } from './FollowPhoneDialog';
export { PhoneLinkedButton } from './PhoneLinkedButton';
export { QrPicture } from './QrPicture';
export { FOLLOW_PHONE_DIALOG, SEND_TO_TESTERS_DIALOG, shareCommands } from './commands';
export { startSharing } from './start';
export { editorShareRecordFor, shareStoreFor } from './sharing';
export { RowNotesBadge, TesterNotesPill, TesterNotesView } from './TesterNotesView';
