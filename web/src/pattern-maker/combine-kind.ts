/** The kind of the combine dialog among the overlay's dialogs, apart from the combine itself so the window and its commands can name it without loading it. */
export const COMBINE_DIALOG = 'combineGarment';
