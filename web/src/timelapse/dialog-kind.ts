// The time-lapse dialog's kind, apart from the dialog so that naming it does not load the video code.
export const TIMELAPSE_DIALOG = 'timelapse';
