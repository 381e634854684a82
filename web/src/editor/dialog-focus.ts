/** What the editor's own modal dialogs share: focus in on opening and back on closing, and Tab kept inside. */
import { useEffect, type KeyboardEvent, type RefObject } from 'react';
import { restoreFocus, tabbables } from '../overlays/focus';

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
  const controls = tabbables(dialog);
  ev.preventDefault();
  if (!controls.length) return;
  const at = controls.indexOf(document.activeElement as HTMLElement);
  const next = ev.shiftKey ? (at <= 0 ? controls.length - 1 : at - 1) : at < 0 || at === controls.length - 1 ? 0 : at + 1;
  controls[next]!.focus();
}
