// The print dialog's texts named before it loads (its commands); the rest come with the
// editor's table.

export const printDialogEarlyStrings: Readonly<Record<string, string>> = Object.freeze({
  "print.settingsEdit": "Print settings",
  "print.sizes.rememberTable": "Remember size table",
});
