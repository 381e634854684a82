// The dialog kinds of the buyer copies, apart from their views so the window can name them
// (menus, commands) without loading the views.
export const BUYER_COPIES_DIALOG = 'buyerCopies';
export const LEAK_CHECK_DIALOG = 'leakCheck';
