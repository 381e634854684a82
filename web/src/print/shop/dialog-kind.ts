/** The shop pictures dialog's kind, apart from the dialog so the window can name it without loading it. */
export const SHOP_PICTURES_DIALOG = 'shopPictures';
