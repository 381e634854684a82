// The overlay layer: the overlays store, the dialog frame and the shell's
// small dialogs, toasts, the tooltip, canvas focus and picture intake.
export { OverlaysStore, MAX_TOASTS } from './store';
export type {
  Overlays, Toast, ToastInput, ToastAction, DialogRecord, ContextMenuRequest, OpenContextMenu,
  CloseUnsavedAnswer, SaveChangesAnswer, ChartOrPictureAnswer, SaveChangesItem,
} from './store';
export { DialogFrame } from './DialogFrame';
export type { DialogFrameProps } from './DialogFrame';
export type { DialogViewProps, DialogViews } from './dialog-views';
export { CloseUnsavedDialog, SaveChangesDialog, ChartPhotoQuestionDialog, ComingSoonDialog } from './QuestionDialogs';
export { YesNoDialog } from './YesNoDialog';
export { ToastView, Announcer, TOAST_FLOOR_SELECTOR } from './Toasts';
export { toastDuration, TOAST_PLAIN_MS, TOAST_WITH_ACTION_MS } from './toast-timing';
export { Tooltip } from './Tooltip';
export { placeTooltip, tooltipDelay } from './tooltip-rules';
export { useCanvasFocus, nothingModalOpen } from './canvas-focus';
export { PictureIntake, MAX_PICTURE_BYTES, pictureExtension, readClipboardPicture } from './picture-intake';
export type { PictureClaimant } from './picture-intake';
export { tabbables, restoreFocus } from './focus';
export { OverlayLayer } from './OverlayLayer';
export { OverlayProvider, useOverlayContext, type OverlayContext } from './context';
