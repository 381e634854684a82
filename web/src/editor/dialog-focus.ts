/** What the editor's own modal dialogs share: focus in on opening and back on closing, and Tab kept inside. */
import { useEffect, type KeyboardEvent, type RefObject } from 'react';
import { cycleTab, restoreFocus } from '../overlays/focus';

/** Focuses the dialog's `[data-autofocus]` control (else the dialog) on opening; gives focus back on closing. */
export function useDialogFocus(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const had = document.activeElement;
    const dialog = ref.current;
    (dialog?.querySelector<HTMLElement>('[data-autofocus]') ?? dialog)?.focus({ preventScroll: true });
    return () => restoreFocus(had);
  }, []);
}

/** Tab and Shift+Tab cycle through the dialog's controls and never leave it. */
export function keepTabInside(ev: KeyboardEvent, dialog: HTMLElement): void {
  cycleTab(ev, dialog);
}
